#pragma once
// The shared font panel (the stand-in for NSFontPanel and the font manager's selection): one non-modal GTK
// font chooser for the whole program, reporting every font set in it, with the file of its face, to one
// target. Main thread only.

#include <string>

#include "kits/appkit/PanelTarget.h"

typedef struct _GtkWidget GtkWidget;

namespace appkit {

struct FontSelection {
  std::string family;
  int weight = 400;    // OpenType scale: 400 regular, 700 bold
  bool slanted = false;  // italic or oblique
  double size = 0;     // points
  std::string path;    // the face's font file, as fontconfig finds it
  int faceIndex = 0;   // the face inside a collection file
};

class FontPanel {
 public:
  static FontPanel& shared();
  FontPanel(const FontPanel&) = delete;
  FontPanel& operator=(const FontPanel&) = delete;

  // The target hears each font from now on, in place of any earlier target. A font whose face has no file
  // is not reported.
  void setTarget(const void* owner, PanelTarget<FontSelection>::Action action) {
    target_.set(owner, std::move(action));
  }
  void removeTarget(const void* owner) { target_.remove(owner); }
  const void* target() const { return target_.owner(); }

  // Shows the panel and brings it to the front; with no font selected yet it selects the desktop's default
  // font at 72 points (showing reports nothing). Nothing without a display.
  void makeKeyAndOrderFront();
  bool isVisible() const;
  bool hasSelection() const { return selected_; }
  // The chooser dialog, null until the panel was first shown.
  GtkWidget* dialog() const { return dialog_; }

 private:
  FontPanel() = default;
  static void onFontChanged(void* chooser, void* pspec, void* self);

  GtkWidget* dialog_ = nullptr;
  bool quiet_ = false;  // while the panel itself shows or sets the chooser
  bool selected_ = false;
  PanelTarget<FontSelection> target_;
};

}  // namespace appkit
