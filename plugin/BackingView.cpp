/*
 * Fills the view with its grey, rounding the two lower corners and painting the backdrop behind
 * them first if one was set.
 */
#include "plugin/BackingView.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace plugin {

BackingView::BackingView(const appkit::Rect& frame, int grey, double lowerCornerRadius)
    : appkit::View(frame), grey_(std::clamp(grey, 0, 255) / 255.0), radius_(std::max(0.0, lowerCornerRadius)) {}

void BackingView::setCornerBackdrop(int red, int green, int blue) {
  backdrop_[0] = std::clamp(red, 0, 255) / 255.0;
  backdrop_[1] = std::clamp(green, 0, 255) / 255.0;
  backdrop_[2] = std::clamp(blue, 0, 255) / 255.0;
  hasBackdrop_ = true;
  setNeedsDisplay();
}

void BackingView::drawRect(cairo_t* cr) {
  const appkit::Rect b = bounds();
  const double w = b.size.width, h = b.size.height;
  // Half of each side caps the radius so that the arcs cannot overlap: radius 10 in a view 100 by
  // 12 gives 6.
  const double r = std::min({radius_, w / 2, h / 2});
  if (r > 0 && hasBackdrop_) {
    cairo_rectangle(cr, 0, h - r, r, r);
    cairo_rectangle(cr, w - r, h - r, r, r);
    cairo_set_source_rgb(cr, backdrop_[0], backdrop_[1], backdrop_[2]);
    cairo_fill(cr);
  }
  // Cairo's y grows downwards: the lower corners are at y = h.
  cairo_new_path(cr);
  cairo_move_to(cr, 0, 0);
  cairo_line_to(cr, w, 0);
  if (r > 0) {
    // cairo_arc first draws a line from the current point to the arc's start, which gives the
    // right and bottom edges; closing the path adds the left one.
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
