#pragma once
// The real program as a child process, seen and worked from outside as a user does: its shown windows on the X
// server (found by their _NET_WM_PID), keys and mouse drags through XTEST, and its working copy read with
// SQLite while it runs.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <glib.h>
#include <sys/types.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/app/WorkingCopyQuery.h"
#include "tests/support/WaitFor.h"

namespace apptest {

inline Display* xDisplay() { return gdk_x11_get_default_xdisplay(); }

// Whether a box read off the screen again and again has kept its place for half a second: a photo first shows
// while the window still takes its size, and a drag aimed at that first place misses.
class SettledPlace {
 public:
  bool settled(const GdkRectangle& box) {
    const gint64 now = g_get_monotonic_time();
    if (box.x != last_.x || box.y != last_.y || box.width != last_.width || box.height != last_.height)
      last_ = box, since_ = now;
    return box.width > 0 && now - since_ > 500000;
  }

 private:
  GdkRectangle last_{0, 0, 0, 0};
  gint64 since_ = 0;
};

// One integer-list property of a window (CARDINAL, or the type given); empty when the window has none.
inline std::vector<long> propertyOf(Window w, const char* name, Atom type = XA_CARDINAL, Display* d = xDisplay()) {
  std::vector<long> values;
  const Atom atom = XInternAtom(d, name, True);
  Atom got;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  if (atom != None && XGetWindowProperty(d, w, atom, 0, 16, False, type, &got, &format, &n, &after, &data) == Success &&
      data && format == 32)
    values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + n);
  if (data) XFree(data);
  return values;
}

// The top-level windows of a process (found by their _NET_WM_PID), in stacking order: children of the root,
// or, under a window manager, of the frames it put them in. A window of it may go between the listing and the
// look at it (a panel closing): the X errors that brings are ignored.
inline std::vector<Window> windowsOf(pid_t pid, bool shownOnly) {
  Display* d = xDisplay();
  GdkDisplay* gdk = gdk_display_get_default();
  gdk_x11_display_error_trap_push(gdk);
  std::vector<Window> found;
  std::function<void(Window, int)> look = [&](Window w, int depth) {
    Window rootWin, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &rootWin, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) {
      const std::vector<long> owner = propertyOf(children[i], "_NET_WM_PID");
      XWindowAttributes attrs;
      if (owner.size() == 1 && static_cast<pid_t>(owner[0]) == pid) {
        if (!shownOnly || (XGetWindowAttributes(d, children[i], &attrs) && attrs.map_state == IsViewable))
          found.push_back(children[i]);
      } else if (depth < 2) {
        look(children[i], depth + 1);
      }
    }
    if (children) XFree(children);
  };
  look(DefaultRootWindow(d), 0);
  XSync(d, False);
  gdk_x11_display_error_trap_pop_ignored(gdk);
  return found;
}

// The shown top-level windows of a process.
inline std::vector<Window> shownWindowsOf(pid_t pid) { return windowsOf(pid, true); }

// The WM_STATE (NormalState, IconicState...) of each top-level window of a process that a window manager
// manages.
inline std::vector<long> windowStatesOf(pid_t pid) {
  std::vector<long> states;
  const Atom wmState = XInternAtom(xDisplay(), "WM_STATE", False);
  for (Window w : windowsOf(pid, false)) {
    const std::vector<long> state = propertyOf(w, "WM_STATE", wmState);
    if (!state.empty()) states.push_back(state[0]);
  }
  return states;
}

// Whether a window manager runs on the display (it names its check window on the root).
inline bool windowManagerRuns(Display* d = xDisplay()) {
  return !propertyOf(DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, d).empty();
}

// The keyboard goes to the top-most shown window of the process, as to the window the user clicked.
inline void focusWindowOf(pid_t pid) {
  Display* d = xDisplay();
  GdkDisplay* gdk = gdk_display_get_default();
  const std::vector<Window> shown = shownWindowsOf(pid);
  if (shown.empty()) return;
  gdk_x11_display_error_trap_push(gdk);
  XSetInputFocus(d, shown.back(), RevertToParent, CurrentTime);
  XSync(d, False);
  gdk_x11_display_error_trap_pop_ignored(gdk);
}

// Whether a shown top-level window of the process has this title (a panel it opened).
inline bool shownWindowTitled(pid_t pid, const std::string& title) {
  Display* d = xDisplay();
  GdkDisplay* gdk = gdk_display_get_default();
  bool found = false;
  for (Window w : shownWindowsOf(pid)) {
    gdk_x11_display_error_trap_push(gdk);
    char* name = nullptr;
    found = found || (XFetchName(d, w, &name) && name && title == name);
    if (name) XFree(name);
    gdk_x11_display_error_trap_pop_ignored(gdk);
  }
  return found;
}

// Whether a shown top-level window of the process is a dialog (an alert, a question or a panel).
inline bool shownDialogOf(pid_t pid) {
  Display* d = xDisplay();
  GdkDisplay* gdk = gdk_display_get_default();
  const Atom typeAtom = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
  const Atom dialogAtom = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  bool found = false;
  for (Window w : shownWindowsOf(pid)) {
    gdk_x11_display_error_trap_push(gdk);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, typeAtom, 0, 16, False, XA_ATOM, &type, &format, &n, &after, &data) == Success &&
        data) {
      const Atom* types = reinterpret_cast<const Atom*>(data);
      for (unsigned long i = 0; i < n; ++i) found = found || types[i] == dialogAtom;
    }
    if (data) XFree(data);
    gdk_x11_display_error_trap_pop_ignored(gdk);
  }
  return found;
}

// A key pressed or released on the X server.
inline void key(KeySym sym, bool down) {
  XTestFakeKeyEvent(xDisplay(), XKeysymToKeycode(xDisplay(), sym), down, 0);
}

// A key with modifiers, as one chord.
inline void chord(std::initializer_list<KeySym> modifiers, KeySym sym) {
  for (KeySym m : modifiers) key(m, true);
  key(sym, true);
  key(sym, false);
  for (KeySym m : modifiers) key(m, false);
  XFlush(xDisplay());
}

// A left-button press, drag and release on the X server, as a user draws with the mouse.
inline void dragOnScreen(int x0, int y0, int x1, int y1) {
  Display* d = xDisplay();
  XTestFakeMotionEvent(d, -1, x0, y0, 0);
  XTestFakeButtonEvent(d, 1, True, 30);
  for (int i = 1; i <= 20; ++i) XTestFakeMotionEvent(d, -1, x0 + (x1 - x0) * i / 20, y0 + (y1 - y0) * i / 20, 15);
  XTestFakeButtonEvent(d, 1, False, 30);
  XFlush(d);
}

// Polls what another process shows or writes (this process's main loop does not run meanwhile); the bound is
// stretched as the test support's are (QUELLANE_WAIT_SCALE).
inline bool pollFor(const std::function<bool()>& done, double seconds) {
  const gint64 end = g_get_monotonic_time() + static_cast<gint64>(seconds * testsupport::waitScale() * 1e6);
  while (!done()) {
    if (g_get_monotonic_time() > end) return false;
    g_usleep(50000);
  }
  return true;
}

}  // namespace apptest
