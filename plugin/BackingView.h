#pragma once
// A plain view painted in one opaque grey: the plug-in's dark tool panels and its light status line (whose two
// lower corners are rounded). Its subviews draw over it.

#include "kits/appkit/View.h"

namespace plugin {

class BackingView : public appkit::View {
 public:
  // grey: 0-255 in each channel; lowerCornerRadius 0 for square corners.
  BackingView(const appkit::Rect& frame, int grey, double lowerCornerRadius = 0);
  void drawRect(cairo_t* cr) override;

 private:
  double grey_;
  double radius_;
};

}  // namespace plugin
