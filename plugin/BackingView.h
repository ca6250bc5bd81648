#pragma once
// A plain view painted in one opaque grey: the plug-in's dark tool panels and its light status line (whose two
// lower corners are rounded). Its subviews draw over it.

#include "kits/appkit/View.h"

namespace plugin {

class BackingView : public appkit::View {
 public:
  // grey: 0-255 in each channel; lowerCornerRadius 0 for square corners.
  BackingView(const appkit::Rect& frame, int grey, double lowerCornerRadius = 0);
  // What shows outside the rounded corners (0-255 in each channel). Without it they are left undrawn, and the
  // view below shows through.
  void setCornerBackdrop(int red, int green, int blue);
  void drawRect(cairo_t* cr) override;

 private:
  double grey_;
  double radius_;
  bool hasBackdrop_ = false;
  double backdrop_[3] = {0, 0, 0};
};

}  // namespace plugin
