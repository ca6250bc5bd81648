#pragma once
// A user's keyboard and pointer on the X server (XTEST), for a window of this process or of another: keys go
// through the server's focus and the toolkit's whole event handling, as a person's do.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <unistd.h>

#include <initializer_list>
#include <string>

namespace testsupport {

inline Display* xDisplay() { return gdk_x11_get_default_xdisplay(); }

// The keyboard goes to the top-level window, as to the one a user clicked (no window manager gives it).
inline void giveKeyboardTo(GtkWidget* toplevel) {
  XSetInputFocus(xDisplay(), gdk_x11_window_get_xid(gtk_widget_get_window(toplevel)), RevertToParent, CurrentTime);
}

// A click of the left button at a point of the screen, the pointer moved there first.
inline void clickOnScreen(int x, int y) {
  Display* d = xDisplay();
  XTestFakeMotionEvent(d, -1, x, y, 0);
  XTestFakeButtonEvent(d, 1, True, 30);
  XTestFakeButtonEvent(d, 1, False, 60);
  XFlush(d);
}

// A click in the middle of a widget of this process that is on screen.
inline void clickOnWidget(GtkWidget* widget) {
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  if (!gtk_widget_get_has_window(widget)) x += a.x, y += a.y;
  clickOnScreen(x + a.width / 2, y + a.height / 2);
}

// A key pressed and let go with these modifiers held (none: the key alone), on this process's display or
// another.
inline void chordOnKeyboard(std::initializer_list<KeySym> modifiers, KeySym sym, Display* d = xDisplay()) {
  for (KeySym m : modifiers) XTestFakeKeyEvent(d, XKeysymToKeycode(d, m), True, 0);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), True, 0);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), False, 0);
  for (KeySym m : modifiers) XTestFakeKeyEvent(d, XKeysymToKeycode(d, m), False, 0);
  XFlush(d);
}

// Steps of the wheel towards the user (button 5) at a point of the screen, 10 ms apart as a hand turns it, on
// this process's display or another.
inline void wheelDownAt(int x, int y, int steps, Display* d = xDisplay()) {
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  for (int i = 0; i < steps; ++i) {
    XTestFakeButtonEvent(d, 5, True, CurrentTime);
    XTestFakeButtonEvent(d, 5, False, CurrentTime);
    XSync(d, False);
    usleep(10000);
  }
}

// Printable ASCII typed as on a US keyboard (Shift where the key's plain symbol is another), each key let go
// `gapMs` after it was pressed and the next pressed as long after that. Without a gap the keys arrive at once,
// as from a quick typist while the program is busy, or from a tool that types.
inline void typeOnKeyboard(const std::string& text, unsigned long gapMs = 0) {
  Display* d = xDisplay();
  const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
  for (char ch : text) {
    const KeySym sym = static_cast<unsigned char>(ch);
    const KeyCode code = XKeysymToKeycode(d, sym);
    const bool shifted = XkbKeycodeToKeysym(d, code, 0, 0) != sym;
    if (shifted) XTestFakeKeyEvent(d, shift, True, gapMs);
    XTestFakeKeyEvent(d, code, True, gapMs);
    XTestFakeKeyEvent(d, code, False, gapMs);
    if (shifted) XTestFakeKeyEvent(d, shift, False, 0);
  }
  XFlush(d);
}

}  // namespace testsupport
