/*
 * Reads the values live from the attached slider, and gives 0 while no slider is attached.
 */
#include "kits/appkit/SliderCell.h"

#include "kits/appkit/Slider.h"

namespace appkit {

double SliderCell::doubleValue() const { return control_ ? control_->doubleValue() : 0.0; }
double SliderCell::minValue() const { return control_ ? control_->minValue() : 0.0; }
double SliderCell::maxValue() const { return control_ ? control_->maxValue() : 0.0; }

}  // namespace appkit
