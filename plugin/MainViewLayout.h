#pragma once
// Where the main plug-in view puts its parts for a given size, in its own coordinates (origin bottom left):
// the tool column on the left, the status line along the bottom, and between them the scribble view over the
// photo on the canvas with, beside it and of the same size, the preview; under each a bar of its controls.

#include "kits/appkit/Geometry.h"

namespace plugin {

struct MainViewLayout {
  static constexpr double kToolColumnWidth = 56;
  static constexpr double kStatusHeight = 24;
  static constexpr double kBarHeight = 72;

  appkit::Rect toolColumn;
  appkit::Rect statusBar;
  appkit::Rect scribbleBar;  // brush size and clearing, under the scribble view
  appkit::Rect previewBar;   // blur types, strength and subject filters, under the preview
  appkit::Rect scribble;
  appkit::Rect preview;
  // Both views together: the drop target.
  appkit::Rect workArea;
};

// Sizes too small for the parts give empty rectangles, never negative ones.
MainViewLayout mainViewLayout(double width, double height);

}  // namespace plugin
