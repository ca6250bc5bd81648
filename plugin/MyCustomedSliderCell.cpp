#include "plugin/MyCustomedSliderCell.h"

#include <cairo.h>

#include <cmath>

#include "kits/appkit/Slider.h"

namespace plugin {

namespace {

void roundedRect(cairo_t* cr, const appkit::Rect& r, double radius) {
  const double x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
  radius = std::min(radius, std::min(w, h) / 2);
  if (radius <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

}  // namespace

appkit::Rect MyCustomedSliderCell::barRect(const appkit::Rect& bar) {
  return appkit::Rect(bar.origin.x, bar.origin.y, bar.size.width, kBarHeight);
}

appkit::Rect MyCustomedSliderCell::filledRect(const appkit::Rect& bar, double value, double minimum, double maximum,
                                              double controlWidth) {
  const appkit::Rect b = barRect(bar);
  // An empty range fills nothing rather than dividing by zero.
  const float f = maximum > minimum ? static_cast<float>((value - minimum) / (maximum - minimum)) : 0.0f;
  return appkit::Rect(b.origin.x, b.origin.y, std::max(0.0, f * (controlWidth - 8)), kBarHeight);
}

void MyCustomedSliderCell::drawBarInside(cairo_t* cr, const appkit::Rect& bar, bool) {
  const double width = controlView() ? controlView()->frame().size.width : bar.size.width + 8;
  const appkit::Rect b = barRect(bar);
  const appkit::Rect filled = filledRect(bar, doubleValue(), minValue(), maxValue(), width);
  roundedRect(cr, b, kCornerRadius);
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);  // the system grey
  cairo_fill(cr);
  if (filled.size.width > 0) {
    roundedRect(cr, filled, kCornerRadius);
    cairo_set_source_rgb(cr, 73 / 255.0, 148 / 255.0, 253 / 255.0);
    cairo_fill(cr);
  }
}

}  // namespace plugin
