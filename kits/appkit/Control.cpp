#include "kits/appkit/Control.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "kits/appkit/Container.h"

namespace appkit {

Control::Control(GtkWidget* widget, const Rect& frame) : widget_(widget), frame_(frame) {
  g_object_ref_sink(widget_);
  gtk_widget_set_size_request(widget_, std::max(0, static_cast<int>(frame.size.width)),
                              std::max(0, static_cast<int>(frame.size.height)));
  gtk_widget_show(widget_);
}

Control::~Control() {
  removeFromSuperview();
  gtk_widget_destroy(widget_);
  g_object_unref(widget_);
}

void Control::setEnabled(bool enabled) { gtk_widget_set_sensitive(widget_, enabled); }
bool Control::isEnabled() const { return gtk_widget_get_sensitive(widget_); }
void Control::setHidden(bool hidden) { gtk_widget_set_visible(widget_, !hidden); }
bool Control::isHidden() const { return !gtk_widget_get_visible(widget_); }

void Control::setFrame(const Rect& frame) {
  frame_ = frame;
  gtk_widget_set_size_request(widget_, std::max(0, static_cast<int>(frame.size.width)),
                              std::max(0, static_cast<int>(frame.size.height)));
  if (superview_) superview_->layoutChild(this);
}

void Control::removeFromSuperview() {
  if (superview_) superview_->removeSubview(this);
}

}  // namespace appkit
