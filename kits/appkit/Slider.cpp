#include "kits/appkit/Slider.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace appkit {

Slider::Slider(const Rect& frame, bool vertical)
    : Control(gtk_scale_new_with_range(vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, 0, 1,
                                       0.01),
              frame) {
  gtk_scale_set_draw_value(GTK_SCALE(widget()), FALSE);
  if (vertical) gtk_range_set_inverted(GTK_RANGE(widget()), TRUE);  // AppKit's vertical slider grows upwards
  g_signal_connect(widget(), "value-changed", G_CALLBACK(onValueChanged), this);
}

double Slider::minValue() const { return gtk_adjustment_get_lower(gtk_range_get_adjustment(GTK_RANGE(widget()))); }
double Slider::maxValue() const { return gtk_adjustment_get_upper(gtk_range_get_adjustment(GTK_RANGE(widget()))); }

void Slider::setMinValue(double v) {
  programmatic_ = true;
  gtk_range_set_range(GTK_RANGE(widget()), v, std::max(v, maxValue()));
  programmatic_ = false;
}

void Slider::setMaxValue(double v) {
  programmatic_ = true;
  gtk_range_set_range(GTK_RANGE(widget()), std::min(v, minValue()), v);
  programmatic_ = false;
}

double Slider::doubleValue() const { return gtk_range_get_value(GTK_RANGE(widget())); }
int Slider::intValue() const { return static_cast<int>(doubleValue()); }

double Slider::snapped(double v) const {
  v = std::clamp(v, minValue(), maxValue());
  if (increment_ > 0) v = std::clamp(minValue() + std::round((v - minValue()) / increment_) * increment_, minValue(), maxValue());
  return v;
}

void Slider::setDoubleValue(double v) {
  programmatic_ = true;
  gtk_range_set_value(GTK_RANGE(widget()), snapped(v));
  programmatic_ = false;
}

void Slider::setIncrement(double step) {
  increment_ = step > 0 ? step : 0;
  if (increment_ > 0) {
    gtk_range_set_increments(GTK_RANGE(widget()), increment_, increment_);
    gtk_range_set_round_digits(GTK_RANGE(widget()), step >= 1 ? 0 : -1);
  } else {
    gtk_range_set_round_digits(GTK_RANGE(widget()), -1);
  }
  setDoubleValue(doubleValue());
}

void Slider::performSetValue(double v) {
  if (!isEnabled()) return;
  gtk_range_set_value(GTK_RANGE(widget()), snapped(v));
}

void Slider::onValueChanged(GtkWidget* w, void* self) {
  auto* s = static_cast<Slider*>(self);
  if (s->programmatic_) return;
  // A drag lands between steps; the slider keeps to its increment.
  const double v = gtk_range_get_value(GTK_RANGE(w));
  const double snappedValue = s->snapped(v);
  if (snappedValue != v) {
    s->programmatic_ = true;
    gtk_range_set_value(GTK_RANGE(w), snappedValue);
    s->programmatic_ = false;
  }
  if (s->action_) {
    auto action = s->action_;
    action(*s);
  }
}

}  // namespace appkit
