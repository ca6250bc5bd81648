#ifndef QUELLANE_KITS_GL_HEADLESSCONTEXT_H
#define QUELLANE_KITS_GL_HEADLESSCONTEXT_H

#include <epoxy/egl.h>

#include <string>

namespace glkit {

// An off-screen OpenGL context without any window or surface: Mesa's surfaceless EGL platform, desktop
// OpenGL in the compatibility profile (client-side arrays and the extension string work as in the window's
// context). Code that uses one draws into framebuffer objects it makes itself; the context has no default
// framebuffer.
//
// Ownership: a context is current on at most one thread at a time. The thread that creates it normally owns
// it for its whole life: it makes it current, draws, and destroys it. Handing it to another thread means
// releaseCurrent() on the first thread before makeCurrent() on the second. Tests use one per test; worker
// threads (image filters, matting previews) each create their own.
//
// The EGL display is shared by the whole process and is set up once; it is never terminated, since other
// threads may still hold contexts on it.
class HeadlessContext {
public:
    HeadlessContext() = default;
    ~HeadlessContext();

    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

    // Creates the context (not yet current). False, with error() telling why, when EGL or the driver refuses.
    bool create();
    // Makes the context current on the calling thread, with no surface.
    bool makeCurrent();
    // Releases the context from the calling thread if it is current there.
    void releaseCurrent();
    // Releases (when current on this thread) and destroys the context. Safe to call twice.
    void destroy();

    bool isCreated() const { return context_ != EGL_NO_CONTEXT; }
    bool isCurrent() const;
    const std::string& error() const { return error_; }

    // Frees EGL's per-thread state of the calling thread; a worker thread calls it last, after destroying
    // (or releasing) its context.
    static void releaseThread();

private:
    EGLContext context_ = EGL_NO_CONTEXT;
    std::string error_;
};

}  // namespace glkit

#endif
