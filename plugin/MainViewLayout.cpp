/*
 * Cuts a width and height into the view's rectangles, giving the status line its height first,
 * then the bars, and leaving the rest to the two equal work views.
 */
#include "plugin/MainViewLayout.h"

#include <algorithm>
#include <cmath>

namespace plugin {

MainViewLayout mainViewLayout(double width, double height) {
  using L = MainViewLayout;
  width = std::max(0.0, width);
  height = std::max(0.0, height);
  MainViewLayout l;
  const double column = std::min(width, L::kToolColumnWidth);
  const double status = std::min(height, L::kStatusHeight);
  const double bar = std::min(height - status, L::kBarHeight);
  l.statusBar = appkit::Rect(0, 0, width, status);
  l.toolColumn = appkit::Rect(0, status, column, height - status);
  // Whole points, so that the two views are of one size to the pixel.
  const double side = std::floor((width - column) / 2);
  // Never negative, since bar is capped at what the status line leaves. At 1001 by 600 the column
  // takes 56, each side floor(472.5) = 472 and top 504, so one point stays unused at the right.
  const double top = height - status - bar;
  l.scribbleBar = appkit::Rect(column, status, side, bar);
  l.previewBar = appkit::Rect(column + side, status, side, bar);
  l.scribble = appkit::Rect(column, status + bar, side, top);
  l.preview = appkit::Rect(column + side, status + bar, side, top);
  l.workArea = appkit::Rect(column, status + bar, 2 * side, top);
  return l;
}

}  // namespace plugin
