#pragma once
// A slider (the stand-in for NSSlider): a value between a minimum and a maximum. The action runs while the
// user moves it (continuous), not when the program sets the value. With an increment, values snap to
// multiples of it from the minimum (an integer slider has increment 1).

#include <functional>
#include <memory>

#include "kits/appkit/Control.h"
#include "kits/appkit/SliderCell.h"

typedef struct _GtkCssProvider GtkCssProvider;

namespace appkit {

class Slider : public Control {
 public:
  explicit Slider(const Rect& frame = Rect(), bool vertical = false);
  ~Slider() override;

  double minValue() const;
  double maxValue() const;
  void setMinValue(double v);
  void setMaxValue(double v);
  // The value, held within [minValue, maxValue].
  double doubleValue() const;
  float floatValue() const { return static_cast<float>(doubleValue()); }
  int intValue() const;
  void setDoubleValue(double v);
  void setIntValue(int v) { setDoubleValue(v); }
  // 0: any value.
  void setIncrement(double step);

  void setAction(std::function<void(Slider&)> action) { action_ = std::move(action); }
  // Moves the slider as the user would (the action runs).
  void performSetValue(double v);

  // The cell that draws the bar (a horizontal slider's; null: the theme's bar). Owned.
  void setCell(std::unique_ptr<SliderCell> cell);
  SliderCell* cell() const { return cell_.get(); }

 private:
  static void onValueChanged(GtkWidget*, void* self);
  static int onDraw(GtkWidget*, cairo_t* cr, void* self);
  std::unique_ptr<SliderCell> cell_;
  unsigned long drawHandler_ = 0;
  GtkCssProvider* barStyle_ = nullptr;
  double snapped(double v) const;
  std::function<void(Slider&)> action_;
  double increment_ = 0;
  bool programmatic_ = false;
};

}  // namespace appkit
