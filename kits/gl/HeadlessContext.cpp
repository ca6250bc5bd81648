#include "kits/gl/HeadlessContext.h"

#include <cstdio>
#include <mutex>

namespace glkit {

namespace {

struct SharedDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    std::string error;
};

std::string eglErrorText(const char* what)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04x)", what, static_cast<unsigned>(eglGetError()));
    return buf;
}

// The one surfaceless display of the process, initialised on first use from whichever thread gets there.
const SharedDisplay& sharedDisplay()
{
    static SharedDisplay shared;
    static std::once_flag once;
    std::call_once(once, [] {
        if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
            shared.error = "EGL_MESA_platform_surfaceless is not available";
            return;
        }
        // A display of our own. Mesa gives everyone who asks with the same platform, native display and
        // attributes one and the same display, and a library in this process asks for the surfaceless one too
        // (the web view's, probing the GPU) and terminates it when done, taking every context on it along.
        // An attribute list, even an empty one, sets ours apart from the one asked for without a list.
        const EGLint ownDisplay[] = {EGL_NONE};
        EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, ownDisplay);
        if (display == EGL_NO_DISPLAY) {
            shared.error = eglErrorText("eglGetPlatformDisplayEXT");
            return;
        }
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display, &major, &minor)) {
            shared.error = eglErrorText("eglInitialize");
            return;
        }
        shared.display = display;
    });
    return shared;
}

EGLConfig chooseConfig(EGLDisplay display)
{
    const EGLint attribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                              EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_SURFACE_TYPE, EGL_DONT_CARE, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(display, attribs, &config, 1, &count) && count > 0)
        return config;
    return nullptr;
}

}  // namespace

HeadlessContext::~HeadlessContext() { destroy(); }

bool HeadlessContext::create()
{
    if (isCreated())
        return true;
    const SharedDisplay& shared = sharedDisplay();
    if (shared.display == EGL_NO_DISPLAY) {
        error_ = shared.error;
        return false;
    }
    if (!epoxy_has_egl_extension(shared.display, "EGL_KHR_surfaceless_context")) {
        error_ = "EGL_KHR_surfaceless_context is not available";
        return false;
    }
    // The bound API is per thread, so every creating thread binds it.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error_ = eglErrorText("eglBindAPI(EGL_OPENGL_API)");
        return false;
    }
    EGLConfig config = chooseConfig(shared.display);
    if (!config) {
        if (!epoxy_has_egl_extension(shared.display, "EGL_KHR_no_config_context")) {
            error_ = "no EGL config for desktop OpenGL";
            return false;
        }
        config = EGL_NO_CONFIG_KHR;
    }
    const EGLint attribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                              EGL_NONE};
    context_ = eglCreateContext(shared.display, config, EGL_NO_CONTEXT, attribs);
    if (context_ == EGL_NO_CONTEXT) {
        error_ = eglErrorText("eglCreateContext");
        return false;
    }
    error_.clear();
    return true;
}

bool HeadlessContext::makeCurrent()
{
    if (!isCreated()) {
        error_ = "makeCurrent on a context that was not created";
        return false;
    }
    eglBindAPI(EGL_OPENGL_API);
    if (!eglMakeCurrent(sharedDisplay().display, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
        error_ = eglErrorText("eglMakeCurrent");
        return false;
    }
    return true;
}

bool HeadlessContext::isCurrent() const
{
    return isCreated() && eglGetCurrentContext() == context_;
}

void HeadlessContext::releaseCurrent()
{
    if (isCurrent())
        eglMakeCurrent(sharedDisplay().display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void HeadlessContext::destroy()
{
    if (!isCreated())
        return;
    releaseCurrent();
    eglDestroyContext(sharedDisplay().display, context_);
    context_ = EGL_NO_CONTEXT;
}

void HeadlessContext::releaseThread() { eglReleaseThread(); }

}  // namespace glkit
