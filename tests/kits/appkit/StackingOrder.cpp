/*
 * Decides which of two toplevel windows is in front by finding both in the X server's
 * bottom-to-top list of the root window's children and comparing their positions.
 */
#include "tests/kits/appkit/StackingOrder.h"

#include <gdk/gdkx.h>

namespace synth {

bool stackedAbove(GtkWidget* upper, GtkWidget* lower) {
  GdkWindow* up = gtk_widget_get_window(gtk_widget_get_toplevel(upper));
  GdkWindow* low = gtk_widget_get_window(gtk_widget_get_toplevel(lower));
  // A widget has no GdkWindow until it is realized.
  if (!up || !low) return false;
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(up));
  // Waits until the server has handled the requests already sent, so that a raise or map just made
  // counts in the query.
  XSync(display, False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return false;
  // Bottom first. A window manager's frame stands in for its client: the frame's child is then looked for.
  const auto holds = [&](Window candidate, Window wanted) {
    if (candidate == wanted) return true;
    Window r = 0, p = 0, *inner = nullptr;
    unsigned n = 0;
    bool found = false;
    if (XQueryTree(display, candidate, &r, &p, &inner, &n)) {
      for (unsigned i = 0; i < n && !found; ++i) found = inner[i] == wanted;
      if (inner) XFree(inner);
    }
    return found;
  };
  const Window upId = GDK_WINDOW_XID(up), lowId = GDK_WINDOW_XID(low);
  // -1 means not found, which makes the answer false; so does an equal position, as when both
  // widgets share one toplevel.
  int upAt = -1, lowAt = -1;
  for (unsigned i = 0; i < count; ++i) {
    if (holds(children[i], upId)) upAt = static_cast<int>(i);
    if (holds(children[i], lowId)) lowAt = static_cast<int>(i);
  }
  if (children) XFree(children);
  return upAt >= 0 && lowAt >= 0 && upAt > lowAt;
}

}  // namespace synth
