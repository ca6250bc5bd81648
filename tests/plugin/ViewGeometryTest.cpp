#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "plugin/ViewGeometry.h"

namespace {

using plugin::ViewPoint;
using plugin::ViewRect;

TEST(ViewGeometry, TheContentCentreIsTheViewCentreAndBothConversionsAgreeAtTheDocumentsScale) {
  const ViewRect view{-400, -300, 800, 600};
  ViewPoint c = plugin::windowToCanvas({400, 300}, view, 800, 600, 1.0f);
  EXPECT_FLOAT_EQ(c.x, 0);
  EXPECT_FLOAT_EQ(c.y, 0);
  // Window y grows upwards, canvas y downwards; at scale 2 a window pixel is half a canvas unit.
  const ViewRect zoomed{-200, -150, 400, 300};
  ViewPoint q = plugin::windowToCanvas({600, 500}, zoomed, 800, 600, 2.0f);
  EXPECT_FLOAT_EQ(q.x, 100);
  EXPECT_FLOAT_EQ(q.y, -100);
  ViewPoint back = plugin::canvasToWindow(q, zoomed, 800, 800, 600);
  EXPECT_FLOAT_EQ(back.x, 600);
  EXPECT_FLOAT_EQ(back.y, 500);
}

TEST(ViewGeometry, BeforeAPhotoEveryWindowPointMapsToTheViewCentre) {
  ViewPoint p = plugin::windowToCanvas({13, 700}, {10, 20, 100, 60}, 800, 600, 0.0f);
  EXPECT_FLOAT_EQ(p.x, 60);
  EXPECT_FLOAT_EQ(p.y, 50);
}

TEST(ViewGeometry, ZoomKeepsTheCentreAndStopsAtTheLargestScale) {
  struct Case {
    float from, to;
    ViewRect expected;
  } cases[] = {
      {1.0f, 2.0f, {-200, -150, 400, 300}},
      {2.0f, 1.0f, {-400, -300, 800, 600}},
      {1.0f, 1000.0f, {-12.5f, -9.375f, 25, 18.75f}},  // clamped at 32, in fractions of a unit
  };
  for (const Case& c : cases) {
    const ViewRect start = c.from == 1.0f ? ViewRect{-400, -300, 800, 600} : ViewRect{-200, -150, 400, 300};
    ViewRect r = plugin::zoomedViewRect(start, {0, 0}, c.from, c.to, 800, 600);
    EXPECT_FLOAT_EQ(r.left, c.expected.left) << c.to;
    EXPECT_FLOAT_EQ(r.top, c.expected.top) << c.to;
    EXPECT_FLOAT_EQ(r.width, c.expected.width) << c.to;
    EXPECT_FLOAT_EQ(r.height, c.expected.height) << c.to;
  }
  ViewRect same = plugin::zoomedViewRect({1, 2, 3, 4}, {0, 0}, 1.0f, 0.0f, 800, 600);
  EXPECT_FLOAT_EQ(same.width, 3);
}

TEST(ViewGeometry, FitWheelAndEraserCursor) {
  EXPECT_FLOAT_EQ(plugin::fitScale(1472, 981, 800, 600), 800.0f / 1472);   // wide: the width limits
  EXPECT_FLOAT_EQ(plugin::fitScale(981, 1472, 800, 600), 600.0f / 1472);   // tall: the height limits
  EXPECT_FLOAT_EQ(plugin::fitScale(0, 10, 800, 600), 0.0f);
  ViewRect fitted = plugin::fittedViewRect(0.5f, 800, 600);
  EXPECT_FLOAT_EQ(fitted.left, -800);
  EXPECT_FLOAT_EQ(fitted.height, 1200);

  EXPECT_FLOAT_EQ(plugin::wheelScale(1.0f, -30, 0.5f), 0.7f);
  EXPECT_FLOAT_EQ(plugin::wheelScale(0.6f, -30, 0.5f), 0.0f);  // below the smallest: ignored
  EXPECT_FLOAT_EQ(plugin::wheelScale(31.9f, 100, 0.5f), 32.0f);

  EXPECT_NEAR(plugin::eraserCursorDiameter(1.0f, 2.0f), 21.0f, 0.05f);

  // The brush keeps its size on screen, e^v display pixels, until that is less than a canvas unit.
  EXPECT_NEAR(plugin::brushRadiusLogarithmic(2.5f, 0.5f), 2.5f - std::log(0.5f), 1e-5f);
  EXPECT_NEAR(plugin::brushRadiusLogarithmic(2.5f, 4.0f), 2.5f - std::log(4.0f), 1e-5f);
  EXPECT_FLOAT_EQ(plugin::brushRadiusLogarithmic(2.5f, 32.0f), 0.0f);  // a tiny photo: one unit
  EXPECT_NEAR(plugin::eraserCursorDiameter(32.0f, 2.5f), 64.0f, 0.01f);
}

// A tiny photo is shown at a scale where one canvas unit is many display pixels. Fitted into a pane that lies
// off the display's centre, it shows in the pane's middle, whole, at exactly the fit scale across and down;
// and a pointer over any of its pixels gives a corner of that pixel (where strokes are painted).
TEST(ViewGeometry, ATinyPhotoIsFittedIntoTheMiddleOfItsPaneAndThePointerFindsItsPixels) {
  struct Case {
    int w, h;
    float displayWidth, displayHeight, paneWidth, paneHeight, paneOffsetX, paneOffsetY;
    int left, top;  // where the import put the photo on the canvas
  } cases[] = {
      {8, 8, 1107, 613, 611, 633, -248, -15, -12, -4},
      {3, 5, 1108, 612, 611, 633, -248, -15, -9, -3},
      {1, 1, 1600, 1000, 740, 900, -400, 20, -13, 1},
      {16, 9, 1107, 613, 611, 633, -248, -15, -16, -5},
      {8, 8, 1107, 613, 611, 633, 0, 0, 5, 7},  // placed away from where the pane wants it
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h);
    const float s = plugin::fitScale(c.w, c.h, c.paneWidth, c.paneHeight);
    ASSERT_GT(s, 0.0f) << name;
    EXPECT_LE(s * c.w, c.paneWidth) << name;
    EXPECT_LE(s * c.h, c.paneHeight) << name;
    const ViewRect fitted = plugin::fittedViewRect(s, c.displayWidth, c.displayHeight);
    const ViewPoint shift =
        plugin::fitShift({c.left + c.w * 0.5f, c.top + c.h * 0.5f}, {c.paneOffsetX, c.paneOffsetY}, s);
    const ViewRect view{fitted.left + shift.x, fitted.top + shift.y, fitted.width, fitted.height};
    EXPECT_NEAR(c.displayWidth / view.width, s, 1e-3f) << name << ": shown at another scale than the pointer's";
    EXPECT_NEAR(c.displayHeight / view.height, s, 1e-3f) << name;

    // The photo's corners in window points (origin bottom left, y up): its box centred on the pane's centre.
    const ViewPoint topLeft =
        plugin::canvasToWindow({float(c.left), float(c.top)}, view, c.displayWidth, c.displayWidth, c.displayHeight);
    const ViewPoint bottomRight = plugin::canvasToWindow({float(c.left + c.w), float(c.top + c.h)}, view,
                                                         c.displayWidth, c.displayWidth, c.displayHeight);
    EXPECT_NEAR((topLeft.x + bottomRight.x) / 2, c.displayWidth / 2 + c.paneOffsetX, 0.5f) << name;
    EXPECT_NEAR(c.displayHeight - (topLeft.y + bottomRight.y) / 2, c.displayHeight / 2 + c.paneOffsetY, 0.5f)
        << name;
    EXPECT_NEAR(bottomRight.x - topLeft.x, s * c.w, 0.5f) << name;

    // The pointer a quarter into each pixel of the photo's top row and left column, from either side: the
    // whole point it gives (a stroke's point) is that pixel's nearest corner, on both sides of the origin.
    for (int i = 0; i < std::max(c.w, c.h); ++i) {
      const int px = c.left + std::min(i, c.w - 1), py = c.top + std::min(i, c.h - 1);
      for (const float f : {0.25f, 0.75f}) {
        const ViewPoint at = plugin::canvasToWindow({px + f, py + f}, view, c.displayWidth, c.displayWidth,
                                                    c.displayHeight);
        const ViewPoint q = plugin::windowToCanvas(at, view, c.displayWidth, c.displayHeight, s);
        const float corner = f < 0.5f ? 0.0f : 1.0f;
        EXPECT_EQ(q.x, px + corner) << name << ": pixel " << px << " + " << f;
        EXPECT_EQ(q.y, py + corner) << name << ": pixel " << py << " + " << f;
      }
    }
  }
}

}  // namespace
