/*
 * Runs a GTK scale that both the user and the program can move, and calls the action only for the
 * user's moves. The scale emits value-changed for both, so the value and range setters raise
 * programmatic_ around their GTK calls and onValueChanged returns at once while it is up.
 * performSetValue leaves the flag down and so passes for a user's move. Values set or dragged go
 * through snapped. On a horizontal slider a cell paints the bar from the draw signal, before the
 * scale paints its knob.
 */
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

Slider::~Slider() {
  if (drawHandler_) g_signal_handler_disconnect(widget(), drawHandler_);
  if (cell_) cell_->control_ = nullptr;
  if (barStyle_) g_object_unref(barStyle_);
}

double Slider::minValue() const { return gtk_adjustment_get_lower(gtk_range_get_adjustment(GTK_RANGE(widget()))); }
double Slider::maxValue() const { return gtk_adjustment_get_upper(gtk_range_get_adjustment(GTK_RANGE(widget()))); }

// Raising the minimum above the maximum takes the maximum along: 5 on a range of 0 to 1 gives 5 to
// 5. The flag is needed because GTK moves a value left outside the new range, which emits
// value-changed.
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
  // Steps count from the minimum, not from 0. The outer clamp is for a range that is no whole
  // number of steps: with 0 to 10 and step 4, the value 10 rounds to 3 steps, 12, and is held to
  // 10.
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
  // Setting the present value again moves it onto the new steps without running the action.
  setDoubleValue(doubleValue());
}

// GTK emits value-changed only when the value differs, so setting the present value runs no
// action.
void Slider::performSetValue(double v) {
  if (!isEnabled()) return;
  gtk_range_set_value(GTK_RANGE(widget()), snapped(v));
}

void Slider::setCell(std::unique_ptr<SliderCell> cell) {
  // The old cell must let go of this slider before it is replaced.
  if (cell_) cell_->control_ = nullptr;
  cell_ = std::move(cell);
  GtkWidget* w = widget();
  GtkStyleContext* style = gtk_widget_get_style_context(w);
  // The cell's bar takes the place of the theme's trough and its filled part; the theme's knob stays.
  if (cell_ && gtk_orientable_get_orientation(GTK_ORIENTABLE(w)) == GTK_ORIENTATION_HORIZONTAL) {
    cell_->control_ = this;
    if (!barStyle_) {
      barStyle_ = gtk_css_provider_new();
      gtk_css_provider_load_from_data(barStyle_,
                                      "scale.cell-bar trough, scale.cell-bar highlight, scale.cell-bar fill {"
                                      " background: none; border-color: transparent; box-shadow: none; }",
                                      -1, nullptr);
      gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(barStyle_), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    gtk_style_context_add_class(style, "cell-bar");
    // One handler serves successive cells, since onDraw looks up the current one. It runs ahead of
    // the scale's own drawing, which puts the knob on top.
    if (!drawHandler_) drawHandler_ = g_signal_connect(w, "draw", G_CALLBACK(onDraw), this);
  } else {
    gtk_style_context_remove_class(style, "cell-bar");
    if (drawHandler_) g_signal_handler_disconnect(w, drawHandler_);
    drawHandler_ = 0;
  }
  gtk_widget_queue_draw(w);
}

int Slider::onDraw(GtkWidget* w, cairo_t* cr, void* self) {
  auto* s = static_cast<Slider*>(self);
  if (!s->cell_) return FALSE;
  // The knob travels along the range's contents; the bar lies on the knob's middle line.
  GdkRectangle range;
  gtk_range_get_range_rect(GTK_RANGE(w), &range);
  // For a range at y 10 and 20 high the middle is 20, and the 4-pixel bar spans 18 to 22.
  const int middle = range.y + range.height / 2;
  const Rect bar(range.x, middle - 2, range.width, 4);
  cairo_save(cr);
  s->cell_->drawBarInside(cr, bar, true);
  cairo_restore(cr);
  return FALSE;  // the toolkit draws the knob over the bar
}

void Slider::onValueChanged(GtkWidget* w, void* self) {
  auto* s = static_cast<Slider*>(self);
  if (s->programmatic_) return;
  // A drag lands between steps; the slider keeps to its increment.
  const double v = gtk_range_get_value(GTK_RANGE(w));
  const double snappedValue = s->snapped(v);
  if (snappedValue != v) {
    // Writing the snapped value emits value-changed again; the flag makes that nested call return,
    // so the action runs once.
    s->programmatic_ = true;
    gtk_range_set_value(GTK_RANGE(w), snappedValue);
    s->programmatic_ = false;
  }
  if (s->action_) {
    // The action may call setAction; the copy keeps the running function alive until it returns.
    auto action = s->action_;
    action(*s);
  }
}

}  // namespace appkit
