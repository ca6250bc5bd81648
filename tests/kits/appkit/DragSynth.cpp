/*
 * Sends fake pointer input over GDK's own X connection, flushing each request at once so that it
 * does not sit in Xlib's buffer.
 */
#include "tests/kits/appkit/DragSynth.h"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace synth {

void xtestMoveTo(int rootX, int rootY) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  // Screen -1 means the one the pointer is on.
  XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
  XFlush(display);
}

void xtestLeftButton(bool press) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  XTestFakeButtonEvent(display, 1, press ? True : False, CurrentTime);
  XFlush(display);
}

}  // namespace synth
