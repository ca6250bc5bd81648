/*
 * Saves the GL state it will touch, sends many small clears to a framebuffer of its own, then
 * deletes that and puts the state back.
 */
#include "kits/gl/RetiredStorage.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace glkit {

namespace {

// Batches sent per round and rounds: more than the renderer keeps after any burst the program makes, so that
// a round walks past the idle ones. Each round ends when all of it is drawn.
constexpr int kBatches = 32;
// 4 rounds of 32 make 128 flushed clears.
constexpr int kRounds = 4;

}  // namespace

void releaseRetiredStorage() {
    // Comes before the first GL call, which needs a current context.
    if (eglGetCurrentContext() == EGL_NO_CONTEXT) return;
    GLint drawFramebuffer = 0, readFramebuffer = 0, renderbuffer = 0;
    GLfloat clearColor[4] = {};
    GLboolean colorMask[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);

    GLuint framebuffer = 0, color = 0;
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    // A private 64 x 64 target keeps the clears off the caller's picture.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 64, 64);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    // The caller's scissor or colour mask could otherwise narrow the clears or leave them nothing
    // to draw.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    for (int round = 0; round < kRounds; ++round) {
        for (int batch = 0; batch < kBatches; ++batch) {
            glClear(GL_COLOR_BUFFER_BIT);
            // Each clear is flushed by itself; without this, several could be gathered into one
            // batch.
            glFlush();
        }
        // Waits for the whole round, so that its batches are idle when the next one starts.
        glFinish();
    }
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &color);

    // Binding GL_FRAMEBUFFER replaced both the draw and the read binding, and these may have
    // differed, so each is restored on its own. This follows the deletions, which reset the
    // bindings of deleted objects to 0.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

}  // namespace glkit
