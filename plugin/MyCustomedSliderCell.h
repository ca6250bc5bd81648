#pragma once
// The plug-in's slider bars: a thin grey bar, rounded, whose part up to the value is blue; the knob is the
// slider's own.

#include "kits/appkit/SliderCell.h"

namespace plugin {

class MyCustomedSliderCell : public appkit::SliderCell {
 public:
  static constexpr double kBarHeight = 5.0;
  static constexpr double kCornerRadius = 2.5;

  void drawBarInside(cairo_t* cr, const appkit::Rect& bar, bool flipped) override;

  // The bar for the given bar rectangle, and its filled part for the value's fraction of the range on a
  // slider whose frame is controlWidth wide.
  static appkit::Rect barRect(const appkit::Rect& bar);
  static appkit::Rect filledRect(const appkit::Rect& bar, double value, double minimum, double maximum,
                                 double controlWidth);
};

}  // namespace plugin
