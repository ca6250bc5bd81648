// What the engine benchmarks share: a current headless GL context with the director over an off-screen target
// of the given size, 2-D projection, as the program's view has it.
#ifndef QUELLANE_BENCH_ENGINE_ENGINEBENCHSUPPORT_H
#define QUELLANE_BENCH_ENGINE_ENGINEBENCHSUPPORT_H

#include <epoxy/gl.h>

#include "kits/gl/HeadlessContext.h"

namespace enginebench {

class GLStage {
public:
    GLStage(int width, int height);
    ~GLStage();
    GLStage(const GLStage&) = delete;
    GLStage& operator=(const GLStage&) = delete;

private:
    glkit::HeadlessContext context_;
    GLuint framebuffer_ = 0;
    GLuint colour_ = 0;
};

}  // namespace enginebench

#endif
