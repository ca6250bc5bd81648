/*
 * Wraps a GTK spinner whose colour comes from a style provider of its own, attached to that one
 * widget's context, so inverting one indicator leaves others alone.
 */
#include "kits/appkit/ProgressIndicator.h"

#include <gtk/gtk.h>

namespace appkit {

ProgressIndicator::ProgressIndicator(const Rect& frame)
    : Control(gtk_spinner_new(), frame), style_(gtk_css_provider_new()) {
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget()), GTK_STYLE_PROVIDER(style_),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Drops the reference from the constructor; the style context holds its own.
ProgressIndicator::~ProgressIndicator() { g_object_unref(style_); }

void ProgressIndicator::startAnimation() { gtk_spinner_start(GTK_SPINNER(widget())); }
void ProgressIndicator::stopAnimation() { gtk_spinner_stop(GTK_SPINNER(widget())); }

bool ProgressIndicator::isAnimating() const {
  gboolean active = FALSE;
  g_object_get(widget(), "active", &active, nullptr);
  return active;
}

void ProgressIndicator::setInverted(bool inverted) {
  inverted_ = inverted;
  // Each load replaces the provider's earlier rules, so repeated calls do not pile up.
  gtk_css_provider_load_from_data(style_, inverted ? "spinner { color: #ffffff; }" : "", -1, nullptr);
}

}  // namespace appkit
