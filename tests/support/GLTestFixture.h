#ifndef QUELLANE_TESTS_SUPPORT_GLTESTFIXTURE_H
#define QUELLANE_TESTS_SUPPORT_GLTESTFIXTURE_H

#include "kits/gl/HeadlessContext.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace testgl {

// An off-screen RGBA8 render target: a framebuffer object with a colour texture (and a depth/stencil
// renderbuffer for code that clips or tests depth). Needs a current context for its whole life.
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool isComplete() const { return complete_; }
    // Binds the framebuffer and sets the viewport to cover it.
    void bind() const;
    GLuint framebuffer() const { return fbo_; }
    GLuint colorTexture() const { return color_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // The whole target as RGBA bytes, 4 per pixel. Rows come in GL order: the FIRST row returned is the
    // BOTTOM row of the image (window y = 0), the last is the top.
    std::vector<std::uint8_t> readPixels() const;
    // One pixel in GL window coordinates (origin bottom-left), as {r, g, b, a}.
    std::vector<std::uint8_t> pixel(int x, int y) const;

private:
    int width_;
    int height_;
    GLuint fbo_ = 0;
    GLuint color_ = 0;
    GLuint depthStencil_ = 0;
    bool complete_ = false;
};

// A test with a current headless context and a bound off-screen target of targetWidth() x targetHeight()
// (override to choose another size). The viewport covers the target. Everything is torn down after the test.
class GLTestFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    virtual int targetWidth() const { return 64; }
    virtual int targetHeight() const { return 64; }

    OffscreenTarget& target() { return *target_; }
    glkit::HeadlessContext& context() { return context_; }

    // Shortcuts to the target's read-back (same row order: bottom row first).
    std::vector<std::uint8_t> readPixels() const { return target_->readPixels(); }
    std::vector<std::uint8_t> pixel(int x, int y) const { return target_->pixel(x, y); }

private:
    glkit::HeadlessContext context_;
    OffscreenTarget* target_ = nullptr;
};

}  // namespace testgl

#endif
