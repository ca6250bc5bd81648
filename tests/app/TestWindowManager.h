#pragma once
// A window manager (openbox) on the test's own X server, for the window tests that need one: full screen is the
// window manager's to give. Include after OpenCV's headers: Xlib's macros would clash with its names.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <signal.h>

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include "tests/support/WaitFor.h"

namespace programtest {

// Starts openbox and waits until it has taken the screen; *pid is 0 when it could not be started.
inline void startWindowManager(GPid* pid) {
  *pid = 0;
  Display* d = gdk_x11_get_default_xdisplay();
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  // A window manager that ran before may have left its mark on the root window: the new one sets it again.
  XDeleteProperty(d, DefaultRootWindow(d), check);
  XSync(d, False);
  const gchar* argv[] = {"openbox", nullptr};
  GError* error = nullptr;
  ASSERT_TRUE(g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr,
                            GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr, pid,
                            &error))
      << (error ? error->message : "");
  ASSERT_TRUE(testsupport::waitFor("the window manager", [&] {
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    const bool running = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type,
                                            &format, &n, &after, &data) == Success && n == 1;
    if (data) XFree(data);
    return running;
  }));
}

inline void stopWindowManager(GPid* pid) {
  if (!*pid) return;
  kill(*pid, SIGTERM);
  g_spawn_close_pid(*pid);
  *pid = 0;
}

}  // namespace programtest
