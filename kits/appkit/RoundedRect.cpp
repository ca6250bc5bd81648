/*
 * Builds the outline from four quarter arcs, which cairo joins with straight edges, or from a
 * plain rectangle when no radius is left.
 */
#include "kits/appkit/RoundedRect.h"

#include <algorithm>
#include <cmath>

namespace appkit {

void addRoundedRect(cairo_t* cr, const Rect& rect, double radius) {
  const double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
  radius = std::min(radius, std::min(w, h) / 2);
  if (radius <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  // Without this, cairo_arc would first draw a line from the caller's current point.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

}  // namespace appkit
