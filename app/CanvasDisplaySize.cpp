/*
 * Raises the side to the view's parity first, then caps it.
 */
#include "app/CanvasDisplaySize.h"

#include <algorithm>
#include <cstdlib>

namespace app {

int displaySideForView(int view, int least, int largest) {
  view = std::max(view, 0);
  int side = std::max(view, least);
  if ((side - view) % 2 != 0) ++side;
  // View 1001, least and largest 2048: 2049 is over, so 2047, below least.
  if (side > largest) side = largest - (std::abs(largest - view) % 2);
  return std::max(side, 0);
}

}  // namespace app
