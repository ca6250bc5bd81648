/*
 * Shows one GTK colour chooser shared by the whole program and passes each changed colour to
 * target_. The dialog is made on the first showing and reused afterwards; quiet_ holds back
 * notifications raised while it is being made or presented.
 */
#include "kits/appkit/ColorPanel.h"

#include "kits/appkit/SharedPanelDialog.h"

namespace appkit {

ColorPanel& ColorPanel::shared() {
  static ColorPanel panel;
  return panel;
}

void ColorPanel::onColorChanged(void* chooser, void*, void* self) {
  auto* panel = static_cast<ColorPanel*>(self);
  if (panel->quiet_) return;
  GdkRGBA rgba;
  gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(chooser), &rgba);
  const ColorRGBA colour{rgba.red, rgba.green, rgba.blue, rgba.alpha};
  const ColorRGBA& last = panel->sent_;
  // hasSent_ lets the first colour through even if it equals sent_'s starting value; after that, a
  // notification repeating the last colour is dropped.
  if (panel->hasSent_ && last.red == colour.red && last.green == colour.green && last.blue == colour.blue &&
      last.alpha == colour.alpha) {
    return;
  }
  panel->sent_ = colour;
  panel->hasSent_ = true;
  panel->target_.send(colour);
}

void ColorPanel::makeKeyAndOrderFront() {
  if (!canShowPanels()) return;
  quiet_ = true;
  if (dialog_ == nullptr) {
    dialog_ = gtk_color_chooser_dialog_new("Colors", nullptr);
    gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(dialog_), TRUE);
    keepAsSharedPanel(dialog_, "notify::rgba", G_CALLBACK(onColorChanged), this);
  }
  gtk_window_present(GTK_WINDOW(dialog_));
  quiet_ = false;
}

bool ColorPanel::isVisible() const { return dialog_ != nullptr && gtk_widget_get_visible(dialog_); }

}  // namespace appkit
