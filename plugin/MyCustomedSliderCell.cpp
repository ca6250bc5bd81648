/*
 * Paints a slider's track in two layers: the whole bar in grey, then the part up to the value in
 * blue over it. The geometry is worked out in static functions from plain numbers, so it can be
 * had without a control or a drawing context.
 */
#include "plugin/MyCustomedSliderCell.h"

#include <cairo.h>

#include <algorithm>

#include "kits/appkit/RoundedRect.h"
#include "kits/appkit/Slider.h"

namespace plugin {

appkit::Rect MyCustomedSliderCell::barRect(const appkit::Rect& bar) {
  return appkit::Rect(bar.origin.x, bar.origin.y, bar.size.width, kBarHeight);
}

appkit::Rect MyCustomedSliderCell::filledRect(const appkit::Rect& bar, double value, double minimum, double maximum,
                                              double controlWidth) {
  const appkit::Rect b = barRect(bar);
  // An empty range fills nothing rather than dividing by zero.
  const float f = maximum > minimum ? static_cast<float>((value - minimum) / (maximum - minimum)) : 0.0f;
  // The width comes from the control, not from bar: at 25 in a range of 0 to 100, a control 108
  // wide fills 0.25 * (108 - 8) = 25. A value below the minimum would give a negative width and is
  // held at 0.
  return appkit::Rect(b.origin.x, b.origin.y, std::max(0.0, f * (controlWidth - 8)), kBarHeight);
}

void MyCustomedSliderCell::drawBarInside(cairo_t* cr, const appkit::Rect& bar, bool) {
  // Without a control, the 8 added here cancels the 8 filledRect takes off, so a full value fills
  // the bar's own width.
  const double width = controlView() ? controlView()->frame().size.width : bar.size.width + 8;
  const appkit::Rect b = barRect(bar);
  const appkit::Rect filled = filledRect(bar, doubleValue(), minValue(), maxValue(), width);
  appkit::addRoundedRect(cr, b, kCornerRadius);
  cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);  // the system grey
  cairo_fill(cr);
  if (filled.size.width > 0) {
    appkit::addRoundedRect(cr, filled, kCornerRadius);
    cairo_set_source_rgb(cr, 73 / 255.0, 148 / 255.0, 253 / 255.0);
    cairo_fill(cr);
  }
}

}  // namespace plugin
