/*
 * Gives each rendering test a fresh GL state and lets tests count the GL calls the engine makes.
 * Setup starts the context and then invalidates the engine's state cache; teardown runs the other
 * way, shutting down the director and the shared GL objects before the context goes. Counting
 * works by swapping libepoxy's dispatch pointers for hooks that add to one shared map and forward
 * the call. The hooks, saved pointers and map are file-wide, so one counter can exist at a time.
 */
#include "RenderTestSupport.h"

#include <epoxy/egl.h>

#include <cstdio>
#include <cstdlib>

#include "engine/foundation/CCAutoreleasePool.h"
#include "engine/render/CCDrawingPrimitives.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCDirector.h"
#include "kits/km/km.h"

namespace rendertest {

namespace {

// Ends the whole process instead of failing one test, so callers such as realFunction may rely on
// it not returning.
void fail(const char* what) {
    std::fprintf(stderr, "headless GL: %s\n", what);
    std::abort();
}

std::map<std::string, int> s_counts;
bool s_counting = false;

template <typename Fn>
Fn realFunction(const char* name) {
    // Asks EGL for the entry point instead of reusing the epoxy pointer, which may still be a
    // resolver that overwrites the dispatch pointer on its first call and would thereby remove the
    // hook.
    Fn fn = reinterpret_cast<Fn>(eglGetProcAddress(name));
    if (fn == nullptr) {
        fail(name);
    }
    return fn;
}

// Each hook counts its call and forwards to the driver's own entry point.
#define COUNTED_GL(name, params, args)                                                   \
    decltype(epoxy_##name) s_real_##name = nullptr;                                      \
    decltype(epoxy_##name) s_saved_##name = nullptr;                                     \
    void EPOXY_CALLSPEC counted_##name params {                                          \
        ++s_counts[#name];                                                               \
        s_real_##name args;                                                              \
    }

// The macro's hooks return nothing, so only void GL functions fit here. A new entry must also be
// added to FOR_EACH_COUNTED; without that its hook is never installed and its count stays 0.
COUNTED_GL(glUseProgram, (GLuint p), (p))
COUNTED_GL(glDeleteProgram, (GLuint p), (p))
COUNTED_GL(glBlendFunc, (GLenum s, GLenum d), (s, d))
COUNTED_GL(glEnable, (GLenum c), (c))
COUNTED_GL(glDisable, (GLenum c), (c))
COUNTED_GL(glActiveTexture, (GLenum t), (t))
COUNTED_GL(glBindTexture, (GLenum t, GLuint n), (t, n))
COUNTED_GL(glDeleteTextures, (GLsizei n, const GLuint* t), (n, t))
COUNTED_GL(glBindVertexArray, (GLuint a), (a))
COUNTED_GL(glEnableVertexAttribArray, (GLuint i), (i))
COUNTED_GL(glDisableVertexAttribArray, (GLuint i), (i))
COUNTED_GL(glUniform1i, (GLint l, GLint v), (l, v))
COUNTED_GL(glUniform1f, (GLint l, GLfloat v), (l, v))
COUNTED_GL(glUniform4f, (GLint l, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (l, x, y, z, w))
COUNTED_GL(glUniform4fv, (GLint l, GLsizei n, const GLfloat* v), (l, n, v))
COUNTED_GL(glUniformMatrix4fv, (GLint l, GLsizei n, GLboolean t, const GLfloat* v), (l, n, t, v))
COUNTED_GL(glDrawArrays, (GLenum m, GLint f, GLsizei n), (m, f, n))
COUNTED_GL(glDrawElements, (GLenum m, GLsizei n, GLenum t, const void* i), (m, n, t, i))
COUNTED_GL(glPixelStorei, (GLenum p, GLint v), (p, v))

#define FOR_EACH_COUNTED(X)                                                                               \
    X(glUseProgram) X(glDeleteProgram) X(glBlendFunc) X(glEnable) X(glDisable) X(glActiveTexture)         \
    X(glBindTexture) X(glDeleteTextures) X(glBindVertexArray) X(glEnableVertexAttribArray)               \
    X(glDisableVertexAttribArray) X(glUniform1i) X(glUniform1f) X(glUniform4f) X(glUniform4fv)            \
    X(glUniformMatrix4fv) X(glDrawArrays) X(glDrawElements) X(glPixelStorei)

}  // namespace

std::ostream& operator<<(std::ostream& out, const RGBA& c) {
    // The casts make the channels print as numbers; a uint8_t would be streamed as a character.
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

// Lets go of every GL object the engine keeps across draws while the context that owns them is current.
void releaseEngineGLState() {
    // Autoreleased nodes and textures go first; they may hold programs.
    stage2d::CCPoolManager::sharedPoolManager()->pop();
    stage2d::ccDrawFree();
    stage2d::CCShaderCache::purgeSharedShaderCache();
    stage2d::ccGLBindVAO(0);
    stage2d::ccGLUseProgram(0);
}

void RenderTest::SetUp() {
    testgl::GLTestFixture::SetUp();
    // A new context: nothing the cache remembers is true of it.
    stage2d::ccGLInvalidateStateCache();
    clearTarget();
}

void RenderTest::TearDown() {
    // The director keeps GL objects (its statistics labels) made in this test's context: it must not outlive
    // the context, or a later test would delete names that by then belong to other objects.
    stage2d::CCDirector::sharedDirector()->end();
    // The turn of the main loop carries out the shutdown that end() requests, so it has to run
    // while the context is still current.
    stage2d::CCDirector::sharedDirector()->mainLoop();
    releaseEngineGLState();
    testgl::GLTestFixture::TearDown();
}

RGBA RenderTest::pixelFromTop(int x, int y) {
    // The fixture counts rows from the bottom. In a target 64 high, row 0 from the top is row 63
    // there, and row 48 is row 15. The row must lie within 0..height - 1, as nothing here clamps
    // it.
    const std::vector<std::uint8_t> p = pixel(x, target().height() - 1 - y);
    return RGBA{p[0], p[1], p[2], p[3]};
}

void RenderTest::clearTarget() {
    // glClear acts on whichever framebuffer is bound, so the target is bound first. It stays bound
    // afterwards for the drawing that follows.
    target().bind();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

GLCallCounter::GLCallCounter() {
    // Each function has a single slot for its saved pointer. A second counter would store the
    // first one's hook there, and the original pointer would be lost when both are gone.
    if (s_counting) {
        fail("one call counter at a time");
    }
    s_counting = true;
    s_counts.clear();
// The real entry point is filled in before the hook goes live, because the hook calls through it.
// The name is used only with # and ##, which keeps epoxy's own macro of that name from expanding,
// so the map keys are plain GL names.
#define INSTALL(name)                                                         \
    s_real_##name = realFunction<decltype(epoxy_##name)>(#name);              \
    s_saved_##name = epoxy_##name;                                            \
    epoxy_##name = counted_##name;
    FOR_EACH_COUNTED(INSTALL)
#undef INSTALL
}

GLCallCounter::~GLCallCounter() {
#define RESTORE(name) epoxy_##name = s_saved_##name;
    FOR_EACH_COUNTED(RESTORE)
#undef RESTORE
    s_counting = false;
}

int GLCallCounter::count(const std::string& function) const {
    // A function outside the hooked list also yields 0: glClear, for instance, reads 0 however
    // often clearTarget runs. Looking up with find leaves the map unchanged.
    auto found = s_counts.find(function);
    return found == s_counts.end() ? 0 : found->second;
}

// The hooks stay in place, so a test can drop the calls of a first draw and count those of the
// next alone.
void GLCallCounter::clear() { s_counts.clear(); }

void loadPixelProjection(int width, int height) {
    kmMat4 ortho;
    kmMat4OrthographicProjection(&ortho, 0, static_cast<float>(width), 0, static_cast<float>(height), -1024, 1024);
    kmGLMatrixMode(KM_GL_PROJECTION);
    // kmGLMultMatrix multiplies onto the current matrix, so without this reset a second call would
    // compound with the projection already there. The function ends in model-view mode, where node
    // transforms are applied. One unit equals one pixel if the size given is the target's, with y
    // running upwards.
    kmGLLoadIdentity();
    kmGLMultMatrix(&ortho);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
}

}  // namespace rendertest
