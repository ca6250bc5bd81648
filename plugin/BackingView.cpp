#include "plugin/BackingView.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace plugin {

BackingView::BackingView(const appkit::Rect& frame, int grey, double lowerCornerRadius)
    : appkit::View(frame), grey_(std::clamp(grey, 0, 255) / 255.0), radius_(std::max(0.0, lowerCornerRadius)) {}

void BackingView::drawRect(cairo_t* cr) {
  const appkit::Rect b = bounds();
  const double w = b.size.width, h = b.size.height;
  const double r = std::min({radius_, w / 2, h / 2});
  // Cairo's y grows downwards: the lower corners are at y = h.
  cairo_new_path(cr);
  cairo_move_to(cr, 0, 0);
  cairo_line_to(cr, w, 0);
  if (r > 0) {
    cairo_arc(cr, w - r, h - r, r, 0, M_PI / 2);
    cairo_arc(cr, r, h - r, r, M_PI / 2, M_PI);
  } else {
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
  }
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, grey_, grey_, grey_);
  cairo_fill(cr);
}

}  // namespace plugin
