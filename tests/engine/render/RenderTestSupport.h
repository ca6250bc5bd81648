// Test support for the rendering nodes: a GL fixture that resets the engine's GL state around each test, and a
// counter of GL calls hooked into libepoxy's dispatch pointers.
#ifndef QUELLANE_TESTS_ENGINE_RENDER_RENDERTESTSUPPORT_H
#define QUELLANE_TESTS_ENGINE_RENDER_RENDERTESTSUPPORT_H

#include <epoxy/gl.h>

#include "tests/support/GLTestFixture.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace rendertest {

struct RGBA {
    uint8_t r, g, b, a;
    bool operator==(const RGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
std::ostream& operator<<(std::ostream& out, const RGBA& c);

// The plain colours the pixel tests paint and expect.
constexpr RGBA kRed{255, 0, 0, 255};
constexpr RGBA kGreen{0, 255, 0, 255};
constexpr RGBA kBlue{0, 0, 255, 255};
constexpr RGBA kWhite{255, 255, 255, 255};
constexpr RGBA kClear{0, 0, 0, 0};

// A GL test whose engine-wide GL state (state cache, shared programs) starts afresh with each test's
// context and is let go before that context goes away.
class RenderTest : public testgl::GLTestFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // The pixel at (x, y) counted from the top-left corner of the target.
    RGBA pixelFromTop(int x, int y);
    // Clears the target to transparent black.
    void clearTarget();
};

// Counts calls of chosen GL functions while alive, forwarding each to GL.
class GLCallCounter {
public:
    GLCallCounter();
    ~GLCallCounter();
    GLCallCounter(const GLCallCounter&) = delete;
    GLCallCounter& operator=(const GLCallCounter&) = delete;
    int count(const std::string& function) const;
    void clear();
};

// Orthographic projection over (0..width, 0..height) in the matrix stacks, identity model-view.
void loadPixelProjection(int width, int height);

}  // namespace rendertest

#endif
