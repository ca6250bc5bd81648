#pragma once
// The shared colour panel (the stand-in for NSColorPanel): one non-modal GTK colour chooser for the whole
// program, reporting every colour set in it to one target. Main thread only.

#include "kits/appkit/PanelTarget.h"

typedef struct _GtkWidget GtkWidget;

namespace appkit {

// Components from 0 to 1.
struct ColorRGBA {
  double red = 0, green = 0, blue = 0, alpha = 1;
};

class ColorPanel {
 public:
  static ColorPanel& shared();
  ColorPanel(const ColorPanel&) = delete;
  ColorPanel& operator=(const ColorPanel&) = delete;

  // The target hears each colour from now on, in place of any earlier target.
  void setTarget(const void* owner, PanelTarget<ColorRGBA>::Action action) {
    target_.set(owner, std::move(action));
    hasSent_ = false;
  }
  void removeTarget(const void* owner) { target_.remove(owner); }
  const void* target() const { return target_.owner(); }

  // Shows the panel and brings it to the front (showing reports nothing). Nothing without a display.
  void makeKeyAndOrderFront();
  bool isVisible() const;
  // The chooser dialog, null until the panel was first shown.
  GtkWidget* dialog() const { return dialog_; }

 private:
  ColorPanel() = default;
  static void onColorChanged(void* chooser, void* pspec, void* self);

  GtkWidget* dialog_ = nullptr;
  bool quiet_ = false;  // while the panel itself shows or sets the chooser
  // The chooser announces one change more than once: a colour is sent to a target once.
  ColorRGBA sent_;
  bool hasSent_ = false;
  PanelTarget<ColorRGBA> target_;
};

}  // namespace appkit
