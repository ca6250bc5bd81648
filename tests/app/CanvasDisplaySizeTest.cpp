#include "app/CanvasDisplaySize.h"

#include <gtest/gtest.h>

namespace {

// The display textures' side for a view side: never below the first size nor the view, an even difference to
// the view (its pixels on texture pixels), within GL's limit.
TEST(CanvasDisplaySize, CoversTheViewWithAnEvenMarginWithinGLsLimit) {
  struct Case {
    int view, least, largest, side;
  };
  const Case cases[] = {
      {1600, 2048, 16384, 2048},  // a window below the first size keeps it
      {1601, 2048, 16384, 2049},  // an odd view: the margin stays even
      {2048, 2048, 16384, 2048},
      {2600, 2048, 16384, 2600},  // full screen on wide screens: the view's own size
      {3840, 2048, 16384, 3840},
      {7680, 2048, 16384, 7680},
      {4320, 2048, 16384, 4320},
      {7680, 2048, 8192, 7680},
      {9000, 2048, 8192, 8192},   // beyond GL's limit: the largest side, the margin even
      {9001, 2048, 8192, 8191},
      {0, 2048, 16384, 2048},
      {-5, 2048, 16384, 2048},
      {100, 2048, 0, 0},          // no GL limit known: nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.side, app::displaySideForView(c.view, c.least, c.largest))
        << "view " << c.view << ", least " << c.least << ", largest " << c.largest;
  }
}

}  // namespace
