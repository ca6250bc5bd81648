#pragma once
// How a slider draws its bar (the stand-in for NSSliderCell). A slider without a cell shows the theme's bar; a
// slider given a cell leaves its bar to the cell's drawBarInside and draws only the knob over it. The cell
// reads the slider's value through its control view.

#include "kits/appkit/Geometry.h"

typedef struct _cairo cairo_t;

namespace appkit {

class Slider;

class SliderCell {
 public:
  virtual ~SliderCell() = default;

  // The slider drawing with this cell (set by Slider::setCell).
  Slider* controlView() const { return control_; }
  double doubleValue() const;
  double minValue() const;
  double maxValue() const;

  // Draws the bar into bar, the rectangle the knob travels along (the slider's coordinates; flipped: y grows
  // downwards). Called before the knob is drawn, on every frame of the slider.
  virtual void drawBarInside(cairo_t* cr, const Rect& bar, bool flipped) = 0;

 private:
  friend class Slider;
  Slider* control_ = nullptr;
};

}  // namespace appkit
