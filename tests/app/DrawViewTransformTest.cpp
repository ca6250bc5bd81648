// The transform controller: frame geometry of corner and edge drags, handle picking, drags through the
// Transform tool's touches at the document's zoom, rotation, apply and cancel on a real document.
#include <gtest/gtest.h>

#include <cmath>

#include "app/TransformGeometry.h"
#include "document/DocumentHandle.h"
#include "document/PaintCanvas.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "tests/app/DrawViewDocumentFixture.h"

namespace {

using apptest::DrawViewDocumentTest;
using stage2d::CCPoint;

struct Frame {
  qvpoint p[4];
};

void ExpectFrame(const qvpoint* got, const Frame& want, const char* what) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(got[i].x, want.p[i].x, 1e-3) << what << ", corner " << i;
    EXPECT_NEAR(got[i].y, want.p[i].y, 1e-3) << what << ", corner " << i;
  }
}

// Corners in frame order: 0 top-left, 1 bottom-left, 2 bottom-right, 3 top-right (document y grows down).
constexpr Frame kSquare{{{0, 0}, {0, 100}, {100, 100}, {100, 0}}};
constexpr Frame kSheared{{{0, 0}, {20, 100}, {120, 100}, {100, 0}}};

TEST(TransformGeometry, CornerAndEdgeDragsKeepTheEdgeDirections) {
  struct Case {
    const char* what;
    Frame from;
    int handle;
    float dx, dy;
    Frame want;
  };
  const Case cases[] = {
      {"corner 0 by (10, 10): corner 1 moves in x, corner 3 in y, corner 2 stays", kSquare, 0, 10, 10,
       {{{10, 10}, {10, 100}, {100, 100}, {100, 10}}}},
      {"corner 1 by (-5, 20)", kSquare, 2, -5, 20, {{{-5, 0}, {-5, 120}, {100, 120}, {100, 0}}}},
      {"corner 2 by (30, -40)", kSquare, 4, 30, -40, {{{0, 0}, {0, 60}, {130, 60}, {130, 0}}}},
      {"edge 0-1 by (7, 3) moves across only", kSquare, 1, 7, 3, {{{7, 0}, {7, 100}, {100, 100}, {100, 0}}}},
      {"edge 1-2 by (0, 15)", kSquare, 3, 0, 15, {{{0, 0}, {0, 115}, {100, 115}, {100, 0}}}},
      {"edge 2-3 by (-10, 0)", kSquare, 5, -10, 0, {{{0, 0}, {0, 100}, {90, 100}, {90, 0}}}},
      {"edge 3-0 by (0, -8)", kSquare, 7, 0, -8, {{{0, -8}, {0, 100}, {100, 100}, {100, -8}}}},
      {"sheared corner 0 by (10, 10)", kSheared, 0, 10, 10, {{{10, 10}, {28, 100}, {120, 100}, {102, 10}}}},
      {"sheared edge 0-1 by (10, 0)", kSheared, 1, 10, 0, {{{10, 0}, {30, 100}, {120, 100}, {100, 0}}}},
  };
  for (const Case& c : cases) {
    qvpoint q[5];
    qvpoint in[5] = {c.from.p[0], c.from.p[1], c.from.p[2], c.from.p[3], {}};
    app::DragFrame(in, c.handle, c.dx, c.dy, q);
    ExpectFrame(q, c.want, c.what);
    EXPECT_NEAR(q[4].x, (q[0].x + q[2].x) / 2, 1e-3) << c.what;
    EXPECT_NEAR(q[4].y, (q[0].y + q[2].y) / 2, 1e-3) << c.what;
  }
}

TEST(TransformGeometry, MapFromThreeCornersIsRefusedWhenSingularOrOffTheFourth) {
  struct Case {
    const char* what;
    Frame to;
    bool valid;
    float a, b, c, d, tx, ty;
  };
  const Case cases[] = {
      {"same frame", kSquare, true, 1, 0, 0, 1, 0, 0},
      {"moved by (5, -3)", {{{5, -3}, {5, 97}, {105, 97}, {105, -3}}}, true, 1, 0, 0, 1, 5, -3},
      {"stretched twice in x about corner 0", {{{0, 0}, {0, 100}, {200, 100}, {200, 0}}}, true, 2, 0, 0, 1, 0, 0},
      {"fourth corner off the parallelogram", {{{0, 0}, {0, 100}, {100, 100}, {140, 0}}}, false, 1, 0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    bool valid = !c.valid;
    const stage2d::CCAffineTransform t = app::GetTransformPoints3(kSquare.p, c.to.p, &valid);
    EXPECT_EQ(valid, c.valid) << c.what;
    if (!c.valid) continue;
    EXPECT_NEAR(t.a, c.a, 1e-5) << c.what;
    EXPECT_NEAR(t.b, c.b, 1e-5) << c.what;
    EXPECT_NEAR(t.c, c.c, 1e-5) << c.what;
    EXPECT_NEAR(t.d, c.d, 1e-5) << c.what;
    EXPECT_NEAR(t.tx, c.tx, 1e-4) << c.what;
    EXPECT_NEAR(t.ty, c.ty, 1e-4) << c.what;
  }
  // A frame collapsed to one point (an empty layer's) has no map to anything.
  const qvpoint point[4] = {{3, 3}, {3, 3}, {3, 3}, {3, 3}};
  bool valid = true;
  app::GetTransformPoints3(point, kSquare.p, &valid);
  EXPECT_FALSE(valid);
}

// The transform tool on a real document: the active layer holds a 128 x 128 picture at the origin, red in its
// top half and blue in its bottom half.
class TransformTest : public DrawViewDocumentTest {
 protected:
  // The controller is the Transform tool's: an apply or a cancel re-enters the tool in force.
  void SetUp() override {
    DrawViewDocumentTest::SetUp();
    drawView()->setDauberyState(app::kDauberyStateTransform);
  }
  void paintHalves() {
    paint(0, 0, 128, 128, [](int, int row) {
      return row < 64 ? std::array<unsigned char, 4>{255, 0, 0, 255} : std::array<unsigned char, 4>{0, 0, 255, 255};
    });
  }
  CCPoint viewOf(qvpoint p) {
    DWD_ConvertLogicalToView(doc(), &p);
    return CCPoint(p.x, p.y);
  }
  CCPoint viewOfCorner(int i) { return viewOf(drawView()->transformControllerPoints()[i]); }
  bool preview(QVAffineTransform* t) {
    QVAffineTransform unused{};
    return dwd::CanvasOf(doc())->Layer_GetPreviewMovingTransform(activeLayer(), t ? *t : unused) == 0;
  }
  void drag(CCPoint from, CCPoint by) {
    drawView()->Transform_TouchBegan(from);
    drawView()->Transform_TouchMoved(CCPoint(from.x + by.x / 2, from.y + by.y / 2));
    drawView()->Transform_TouchEnded(CCPoint(from.x + by.x, from.y + by.y));
  }
  static bool isRed(const std::array<int, 4>& p) { return p[0] > 200 && p[2] < 50 && p[3] > 200; }
  static bool isBlue(const std::array<int, 4>& p) { return p[2] > 200 && p[0] < 50 && p[3] > 200; }
};

TEST_F(TransformTest, ShowingFramesTheActiveLayerAndHidingDropsThePreview) {
  paintHalves();
  editortest::EngineRecorder bar({"notificationSetTransformBar"});
  drawView()->Transform_EnableShowController(true);
  ASSERT_TRUE(drawView()->isTransformControllerShown());
  int l, t, w, h;
  DWD_GetBoundRect(doc(), activeLayer(), &l, &t, &w, &h);
  const float L = l, T = t, R = l + w, B = t + h;
  ExpectFrame(drawView()->transformControllerPoints(), Frame{{{L, T}, {L, B}, {R, B}, {R, T}}}, "shown frame");
  drag(viewOfCorner(2), CCPoint(10, -10));
  EXPECT_TRUE(drawView()->isTransformPending());
  EXPECT_TRUE(preview(nullptr));

  drawView()->applyTransform(false);  // cancel: the tool in force (Transform) frames the unchanged layer afresh
  ExpectFrame(drawView()->transformControllerPoints(), Frame{{{L, T}, {L, B}, {R, B}, {R, T}}}, "frame after cancel");
  EXPECT_FALSE(drawView()->isTransformPending());
  EXPECT_FALSE(preview(nullptr));
  EXPECT_TRUE(isRed(layerPixel(activeLayer(), 127, 10)));
  EXPECT_TRUE(isBlue(layerPixel(activeLayer(), 127, 120)));
  EXPECT_EQ(layerPixel(activeLayer(), 135, 120)[3], 0) << "the cancelled stretch reached the layer";
  EXPECT_GE(bar.names().size(), 2u) << "the bar hears each show and hide";
}

// A switch to another tool while a stretch is pending asks first; "Apply" puts the stretch into the layer,
// takes the frame away and runs the new tool's entry (the text tool fills its bar).
TEST_F(TransformTest, ApplyOnAToolSwitchDropsTheFrameAndEntersTheNewTool) {
  paintHalves();
  drawView()->Transform_EnableShowController(true);
  drag(viewOfCorner(2), CCPoint(10, -10));
  ASSERT_TRUE(drawView()->isTransformPending());
  editortest::EngineRecorder textBar({"notificationSetTextBarEditbox"});
  drawView()->setDauberyState(app::kDauberyStateText);
  EXPECT_TRUE(drawView()->isTransformControllerShown()) << "the question comes before the switch acts";
  EXPECT_TRUE(textBar.names().empty());

  drawView()->applyTransform(true);
  EXPECT_EQ(drawView()->getDauberyState(), app::kDauberyStateText);
  EXPECT_FALSE(drawView()->isTransformControllerShown()) << "the frame stayed after the switch";
  EXPECT_FALSE(drawView()->isTransformPending());
  EXPECT_FALSE(preview(nullptr));
  EXPECT_GT(layerPixel(activeLayer(), 135, 120)[3], 0) << "the stretch did not reach the layer";
  EXPECT_EQ(textBar.names(), std::vector<std::string>{"notificationSetTextBarEditbox"})
      << "the text tool's entry did not run";
}

TEST_F(TransformTest, HandlesArePickedWithinEightViewUnitsCornersFirst) {
  paintHalves();
  drawView()->Transform_EnableShowController(true);
  const qvpoint* p = drawView()->transformControllerPoints();
  struct Case {
    const char* what;
    CCPoint at;
    int handle;
  };
  const CCPoint c0 = viewOfCorner(0), c1 = viewOfCorner(1), c2 = viewOfCorner(2), c3 = viewOfCorner(3);
  const Case large[] = {
      {"on corner 0", c0, 0},
      {"corner 1", CCPoint(c1.x - 7.5f, c1.y), 2},
      {"corner 2", CCPoint(c2.x + 7, c2.y - 7), 4},
      {"corner 3", c3, 6},
      {"midpoint of edge 0-1", CCPoint((c0.x + c1.x) / 2 + 5, (c0.y + c1.y) / 2 - 5), 1},
      {"midpoint of edge 1-2", CCPoint((c1.x + c2.x) / 2, (c1.y + c2.y) / 2 + 7), 3},
      {"midpoint of edge 2-3", CCPoint((c2.x + c3.x) / 2 - 7, (c2.y + c3.y) / 2), 5},
      {"midpoint of edge 3-0", CCPoint((c3.x + c0.x) / 2, (c3.y + c0.y) / 2), 7},
      {"just outside corner 2", CCPoint(c2.x + 8.5f, c2.y), -1},
      {"the centre", viewOf(p[4]), -1},
  };
  for (const Case& c : large) EXPECT_EQ(drawView()->WhichControlPointSelected(c.at), c.handle) << c.what;

  // A frame smaller than two handle reaches: corner 0 wins over the midpoint below it, and that midpoint
  // wins over corner 1. An image layer keeps its picture's own size as its bounds.
  std::vector<unsigned char> green(10 * 10 * 4, 255);
  ASSERT_EQ(DWD_Layer_Add_ImageData(doc(), QV_LAYER_IMAGE, 1, green.data(), 10, 10, 0, 0), 0);
  drawView()->Transform_EnableShowController(true);
  ASSERT_NEAR(p[1].y - p[0].y, 10, 0.5);
  const CCPoint s0 = viewOfCorner(0), s1 = viewOfCorner(1);
  const Case small[] = {
      {"near corner 0 and the midpoint below it", CCPoint(s0.x, s0.y - 3), 0},
      {"near the midpoint and corner 1, not corner 0", CCPoint(s1.x, s1.y + 2), 1},
      {"far away", CCPoint(s0.x - 100, s0.y), -1},
  };
  for (const Case& c : small) EXPECT_EQ(drawView()->WhichControlPointSelected(c.at), c.handle) << c.what;
}

// Ten view units are 10 document units while the view shows 2048 of them and 5 at twice the zoom, for a
// drag made before anything else read the view rectangle, and for Transform_Translate.
TEST_F(TransformTest, DragsAndTranslationsScaleByTheDocumentsViewRectangle) {
  paintHalves();
  struct Case {
    int viewWidth;
    float moved;
  };
  for (const Case& c : {Case{2048, 10}, Case{1024, 5}}) {
    SCOPED_TRACE(c.viewWidth);
    ASSERT_EQ(DWD_MoivingToPos(doc(), -c.viewWidth / 2, -c.viewWidth / 2, c.viewWidth, c.viewWidth), 0);
    drawView()->Transform_EnableShowController(true);
    const Frame shown{{drawView()->transformControllerPoints()[0], drawView()->transformControllerPoints()[1],
                       drawView()->transformControllerPoints()[2], drawView()->transformControllerPoints()[3]}};
    const float L = shown.p[0].x, T = shown.p[0].y, R = shown.p[2].x, B = shown.p[2].y;

    // Corner 0 dragged right and up on screen: right and down in the document. While moving, the frame
    // on the document follows but the controller keeps its corners until the touch ends.
    const CCPoint start = viewOfCorner(0);
    drawView()->Transform_TouchBegan(start);
    EXPECT_EQ(drawView()->transformSelectedHandle(), 0);
    drawView()->Transform_TouchMoved(CCPoint(start.x + 10, start.y - 10));
    ExpectFrame(drawView()->transformControllerPoints(), shown, "while moving");
    EXPECT_TRUE(drawView()->isTransformPending());
    drawView()->Transform_TouchEnded(CCPoint(start.x + 10, start.y - 10));
    const float m = c.moved;
    ExpectFrame(drawView()->transformControllerPoints(), Frame{{{L + m, T + m}, {L + m, B}, {R, B}, {R, T + m}}},
                "after the drag");
    EXPECT_EQ(drawView()->transformSelectedHandle(), -1);
    QVAffineTransform t{};
    ASSERT_TRUE(preview(&t));
    EXPECT_NEAR(t.a * L + t.c * T + t.tx, L + m, 1e-3);
    EXPECT_NEAR(t.b * L + t.d * T + t.ty, T + m, 1e-3);
    EXPECT_NEAR(t.a * R + t.c * B + t.tx, R, 1e-3);

    drawView()->Transform_EnableShowController(true);
    drawView()->Transform_Translate(10, -4, true);
    ExpectFrame(drawView()->transformControllerPoints(),
                Frame{{{L + m, T - 0.4f * m}, {L + m, B - 0.4f * m}, {R + m, B - 0.4f * m}, {R + m, T - 0.4f * m}}},
                "after Transform_Translate");
    EXPECT_TRUE(drawView()->isTransformPending());
    drawView()->Transform_EnableShowController(false);
  }
}

TEST_F(TransformTest, ASquareTurnedAQuarterAndAppliedIsRotatedAboutItsCentre) {
  paintHalves();
  drawView()->Transform_EnableShowController(true);
  const qvpoint* p = drawView()->transformControllerPoints();
  const Frame before{{p[0], p[1], p[2], p[3]}};

  drawView()->Transform_Rotate(90, true);  // committed: each corner takes a neighbour's place
  ExpectFrame(p, Frame{{before.p[3], before.p[0], before.p[1], before.p[2]}}, "committed quarter turn");
  EXPECT_FALSE(drawView()->isTransformPending()) << "a committed turn leaves nothing pending";

  drawView()->Transform_EnableShowController(true);
  drawView()->Transform_Rotate(90, false);  // as the bar's slider does
  ExpectFrame(p, before, "a previewed turn keeps the corners");
  EXPECT_TRUE(drawView()->isTransformPending());
  drawView()->applyTransform(true);

  // Red was the top half; turned clockwise on screen (y grows down) it is the right half.
  EXPECT_TRUE(isRed(layerPixel(activeLayer(), 110, 64)));
  EXPECT_TRUE(isBlue(layerPixel(activeLayer(), 18, 64)));
  EXPECT_TRUE(isRed(layerPixel(activeLayer(), 110, 5)));
  EXPECT_TRUE(isBlue(layerPixel(activeLayer(), 18, 122)));
  // A fresh frame around the turned content, nothing pending.
  EXPECT_TRUE(drawView()->isTransformControllerShown());
  EXPECT_FALSE(drawView()->isTransformPending());
  EXPECT_FALSE(preview(nullptr));
  EXPECT_LE(p[0].x, 0);
  EXPECT_LE(p[0].y, 0);
  EXPECT_GE(p[2].x, 128);
  EXPECT_GE(p[2].y, 128);
}

// The bar's slider gives negative angles too: they are previewed, pending, folded in by the next touch
// and applied like positive ones.
TEST_F(TransformTest, ANegativeTurnIsPendingFoldedInAndApplied) {
  paintHalves();
  drawView()->Transform_EnableShowController(true);
  drawView()->Transform_Rotate(-30, false);
  EXPECT_TRUE(drawView()->isTransformPending());
  EXPECT_TRUE(preview(nullptr));

  drawView()->Transform_TouchBegan(CCPoint(-500, -500));  // a touch away from every handle
  EXPECT_EQ(drawView()->transformPendingRotation(), 0);
  const qvpoint* p = drawView()->transformControllerPoints();
  // Turned by -30 degrees about (64, 64): corner 0 at (0, 0) goes to (64 - 64 cos30 - 64 sin30, 64 + 64 sin30 - 64 cos30).
  EXPECT_NEAR(p[0].x, 64 - 55.426f - 32, 0.01);
  EXPECT_NEAR(p[0].y, 64 + 32 - 55.426f, 0.01);

  drawView()->Transform_Rotate(-30, false);  // pending again, committed by the apply
  drawView()->applyTransform(true);
  int l, t, w, h;
  DWD_GetBoundRect(doc(), activeLayer(), &l, &t, &w, &h);
  EXPECT_GT(w, 170) << "a square turned by 60 degrees in all is wider than itself";
  EXPECT_EQ(layerPixel(activeLayer(), 1, 1)[3], 0) << "the corner is no longer covered";
}

TEST_F(TransformTest, AnEmptyLayerGetsNoPreviewAndNoApply) {
  drawView()->Transform_EnableShowController(true);
  const CCPoint at = viewOfCorner(0);
  drag(at, CCPoint(20, -20));
  drawView()->Transform_Rotate(45, false);
  EXPECT_EQ(drawView()->Transform_Translate(5, 5, true), -1);
  EXPECT_FALSE(preview(nullptr));
  EXPECT_FALSE(drawView()->isTransformPending());
  drawView()->Transform_Apply();
  drawView()->applyTransform(true);
  int l, t, w, h;
  DWD_GetBoundRect(doc(), activeLayer(), &l, &t, &w, &h);
  EXPECT_EQ(w * h, 0);
  const qvpoint* p = drawView()->transformControllerPoints();
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(p[i].x, p[0].x);
    EXPECT_EQ(p[i].y, p[0].y);
  }
}

TEST_F(TransformTest, APictureLayerTheDocumentWillNotTransformKeepsNoPreviewAfterApply) {
  std::vector<unsigned char> white(64 * 64 * 4, 255);
  ASSERT_EQ(DWD_Layer_Add_ImageData(doc(), QV_LAYER_IMAGE, 1, white.data(), 64, 64, 0, 0), 0);
  ASSERT_EQ(DWD_Layer_GetType(doc(), activeLayer()), QV_LAYER_IMAGE);
  drawView()->Transform_EnableShowController(true);
  drag(viewOfCorner(2), CCPoint(10, -10));
  ASSERT_TRUE(preview(nullptr));
  drawView()->applyTransform(true);
  EXPECT_FALSE(preview(nullptr)) << "the screen would show a stretch the layer never got";
  int l, t, w, h;
  DWD_GetBoundRect(doc(), activeLayer(), &l, &t, &w, &h);
  EXPECT_EQ(std::vector<int>({l, t, w, h}), std::vector<int>({0, 0, 64, 64}));
}

}  // namespace
