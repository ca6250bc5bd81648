/*
 * Creates GL contexts and drops them at once, for the driver screens that come into being with
 * them. The toolkit's screen is reached through GDK and a throwaway window, WebKit's through EGL
 * directly, one platform at a time. Each step that fails ends that attempt quietly, and callers
 * get no result to check.
 */
#include "kits/appkit/DriverScreens.h"

#include <epoxy/egl.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace appkit {

void makeToolkitGLScreen(GdkDisplay* display) {
  if (!display) return;
  GdkWindowAttr attributes{};
  // GDK makes contexts from a window, so a 1 by 1 one serves; it is never shown.
  attributes.width = 1;
  attributes.height = 1;
  attributes.wclass = GDK_INPUT_OUTPUT;
  attributes.window_type = GDK_WINDOW_TOPLEVEL;
  GdkWindow* window =
      gdk_window_new(gdk_screen_get_root_window(gdk_display_get_default_screen(display)), &attributes, 0);
  if (!window) return;
  GdkGLContext* context = gdk_window_create_gl_context(window, nullptr);
  if (context) {
    // Creating the GdkGLContext only prepares it; realizing it makes the driver's context.
    gdk_gl_context_realize(context, nullptr);
    g_object_unref(context);
  }
  gdk_window_destroy(window);
}

namespace {

// The EGL display of platform and native display, without attributes, initialized and given a first context.
void MakeEglScreen(EGLenum platform, void* native) {
  EGLDisplay egl = eglGetPlatformDisplayEXT(platform, native, nullptr);
  EGLint major = 0, minor = 0;
  if (egl == EGL_NO_DISPLAY || !eglInitialize(egl, &major, &minor)) return;
  // EGL asks for window support unless told otherwise, which would rule out configs that have
  // none, as on the surfaceless platform.
  const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_DONT_CARE, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // eglChooseConfig can succeed with no match, hence the check on count. The API is bound first
  // because eglCreateContext makes a context for the bound one.
  if (!eglBindAPI(EGL_OPENGL_ES_API) || !eglChooseConfig(egl, attributes, &config, 1, &count) || count < 1) return;
  const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(egl, config, EGL_NO_CONTEXT, version);
  // Only the context goes. The display stays initialized: eglTerminate here would undo what this
  // function is for.
  if (context != EGL_NO_CONTEXT) eglDestroyContext(egl, context);
}

}  // namespace

void makeWebKitGLScreens(GdkDisplay* display) {
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base")) return;
  // One GDK build can hold both backends, so the display's type is tested at run time.
  if (display && GDK_IS_X11_DISPLAY(display)) MakeEglScreen(EGL_PLATFORM_X11_KHR, gdk_x11_display_get_xdisplay(display));
#ifdef GDK_WINDOWING_WAYLAND
  if (display && GDK_IS_WAYLAND_DISPLAY(display))
    MakeEglScreen(EGL_PLATFORM_WAYLAND_KHR, gdk_wayland_display_get_wl_display(display));
#endif
  // WebKit ends its probe by terminating this display, which then has to be made again for the next web view.
  if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
    MakeEglScreen(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
}

}  // namespace appkit
