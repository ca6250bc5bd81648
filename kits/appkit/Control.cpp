#include "kits/appkit/Control.h"

#include <gtk/gtk.h>

namespace appkit {

Control::Control(GtkWidget* widget, const Rect& frame) : View(widget, ToolkitInput::Own) {
  setFrame(frame);
  gtk_widget_show(widget);
}

Control::~Control() {
  removeFromSuperview();
  // Pop-ups and the like keep toolkit windows of their own until destroyed.
  gtk_widget_destroy(widget());
}

void Control::setEnabled(bool enabled) { gtk_widget_set_sensitive(widget(), enabled); }
bool Control::isEnabled() const { return gtk_widget_get_sensitive(widget()); }

}  // namespace appkit
