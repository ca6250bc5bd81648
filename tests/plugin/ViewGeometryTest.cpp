#include <gtest/gtest.h>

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
      {1.0f, 1000.0f, {-12, -9, 25, 18}},  // clamped at 32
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

  // An 8 x 8 photo in a view of 611 x 633 display pixels is fitted no closer than the wheel's largest zoom; the
  // canvas origin (the photo's middle) lies in the middle of the display and the photo is shown whole, at no
  // more than that scale, with the same scale across and down.
  const float tiny = plugin::fitScale(8, 8, 611, 633);
  EXPECT_FLOAT_EQ(tiny, plugin::kMaxScale);
  for (const auto& [cw, ch] : std::vector<std::pair<float, float>>{{1108, 613}, {1107, 612}, {1600, 1000}}) {
    const ViewRect r = plugin::fittedViewRect(tiny, cw, ch);
    const ViewPoint middle = plugin::canvasToWindow({0, 0}, r, cw, cw, ch);
    EXPECT_FLOAT_EQ(middle.x, cw / 2) << cw;
    EXPECT_FLOAT_EQ(middle.y, ch / 2) << ch;
    EXPECT_FLOAT_EQ(r.left + r.width / 2, 0.0f);
    EXPECT_FLOAT_EQ(r.top + r.height / 2, 0.0f);
    EXPECT_LE(cw / r.width, tiny) << "shown larger than fitted: clipped";
    EXPECT_LE(ch / r.height, tiny) << "shown larger than fitted: clipped";
    EXPECT_NEAR(cw / r.width, ch / r.height, 0.06f * tiny) << "stretched";
  }

  EXPECT_FLOAT_EQ(plugin::wheelScale(1.0f, -30, 0.5f), 0.7f);
  EXPECT_FLOAT_EQ(plugin::wheelScale(0.6f, -30, 0.5f), 0.0f);  // below the smallest: ignored
  EXPECT_FLOAT_EQ(plugin::wheelScale(31.9f, 100, 0.5f), 32.0f);

  EXPECT_NEAR(plugin::eraserCursorDiameter(1.0f, 2.0f), 21.0f, 0.05f);
}

}  // namespace
