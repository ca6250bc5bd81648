/*
 * Reads monitor rectangles from GDK, whose origin is top-left, and flips them against the height
 * of the whole screen area, not that of the one monitor.
 */
#include "kits/appkit/Screen.h"

#include <gtk/gtk.h>

namespace appkit {

namespace {

// Some display servers name no primary monitor; the first one then stands in. Null means no
// display or no monitor.
GdkMonitor* primaryMonitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return nullptr;
  GdkMonitor* m = gdk_display_get_primary_monitor(display);
  if (!m && gdk_display_get_n_monitors(display) > 0) m = gdk_display_get_monitor(display, 0);
  return m;
}

// In a space 1080 high, y 100 with height 200 becomes 1080 - 300 = 780.
Rect flipped(const GdkRectangle& r) {
  double h = screenSpaceHeight();
  return Rect(r.x, h - (r.y + r.height), r.width, r.height);
}

}  // namespace

double screenSpaceHeight() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return 0;
  int bottom = 0;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle g;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &g);
    if (g.y + g.height > bottom) bottom = g.y + g.height;
  }
  return bottom;
}

Rect screenFrame() {
  GdkMonitor* m = primaryMonitor();
  if (!m) return Rect();
  GdkRectangle g;
  gdk_monitor_get_geometry(m, &g);
  return flipped(g);
}

Rect screenVisibleFrame() {
  GdkMonitor* m = primaryMonitor();
  if (!m) return Rect();
  GdkRectangle g;
  gdk_monitor_get_workarea(m, &g);
  if (g.width <= 0 || g.height <= 0) gdk_monitor_get_geometry(m, &g);
  return flipped(g);
}

}  // namespace appkit
