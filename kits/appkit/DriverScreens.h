#pragma once
// GL screens made ahead, while the driver's cache switch may be in the environment (DriverShaderCache.h), for
// code that would make them where it may not: inside calls that also start processes. Mesa keeps a screen's
// cache for the screen's life, so the contexts made on these displays later find it as it was made here.

struct _GdkDisplay;

namespace appkit {

// The toolkit's GL screen on display (GLX, or EGL on Wayland): its first context, made on a window of its own
// and dropped. The GL area and WebKit's own check of GDK's GL make theirs on this screen.
void makeToolkitGLScreen(::_GdkDisplay* display);

// The EGL displays WebKit's UI process takes, each with a first context: the platform display of display's
// native display, kept for the process's life as WebKit keeps it, and the surfaceless one WebKit probes the GPU
// on and terminates. Both without attributes, as WebKit asks for them: Mesa then hands WebKit these.
void makeWebKitGLScreens(::_GdkDisplay* display);

}  // namespace appkit
