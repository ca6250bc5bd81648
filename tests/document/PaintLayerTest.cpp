// The paint layer on a real document: a stroke of the shipped pen through the brush engine into the cells, the
// display texture, the thumbnail and the file, undone and redone; the refresh of a view as the canvas drives
// it, with its notices, cancels and teardown; the transform as the layer applies it.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "brush/BrushEngine.h"
#include "document/PaintLayer.h"
#include "tests/document/LayerTestSupport.h"

using doctest::LayerRow;
using doctest::Near;
using doctest::SolidCell;
using rendertest::RGBA;
using rendertest::kClear;

namespace {


class PaintLayerTest : public doctest::LayerGLTest {
 protected:
  int targetWidth() const override { return 512; }
  int targetHeight() const override { return 512; }

  std::unique_ptr<CPaintLayer> MakeLayer(int id, DW_RECT view, int stroke = 0, int offsetX = 0, int offsetY = 0) {
    qv_layer_info row = LayerRow(id, QV_LAYER_PAINT, offsetX, offsetY);
    return std::make_unique<CPaintLayer>(&row, view, db.get(), &doctest::NotifyLog::Callback, &notices, stroke);
  }
  // Refreshes a layer for its view, taking the cells as the canvas does.
  void Refresh(CPaintLayer& layer, CDisplayTexture& target) {
    target.ClearFBO(0, 0, 0, 0);
    layer.SetNeedRefresh();
    layer.StartRefresh(true);
    layer.WaitForRefreshed(&target);
    ASSERT_EQ(LAYER_REFRESHED, layer.GetStatus());
  }
};

}  // namespace

TEST_F(PaintLayerTest, PenStrokeLandsInTheTextureThumbnailAndFileAndFollowsUndoAndRedo) {
  void* pen = doctest::ShippedPen();
  ASSERT_NE(nullptr, pen);
  CDisplayTexture target(512, 512);
  const DW_RECT view{0, 0, 512, 512};
  auto layer = MakeLayer(1, view);

  ASSERT_EQ(0, layer->BeginOneStroke(1));
  std::map<STROKE_POS, void*, stroke_cmp> changed;
  // As the canvas does, the first point comes with a pause above 5 s: the brush starts afresh there.
  for (int x = 100; x <= 300; x += 4) {
    layer->StrokeTo(&target, pen, 0x0000FFu, x, 150, 1.0f, x == 100 ? 5.1f : 0.01f, changed);
  }
  layer->StrokeTo(&target, pen, 0x0000FFu, 300, 150, 1.0f, -1.0f, changed);
  layer->EndOneStroke();
  EXPECT_TRUE(changed.count(STROKE_POS{1, 3, 2}));

  // On the stroke (canvas y 150 is GL row 361) and nowhere far from it.
  const RGBA onStroke = FromTop(target, 200, 150);
  EXPECT_GT(onStroke.a, 200);
  EXPECT_GT(onStroke.r, 200);
  EXPECT_LT(onStroke.b, 40);
  EXPECT_EQ(kClear, FromTop(target, 200, 300));
  EXPECT_EQ(kClear, FromTop(target, 40, 150));
  EXPECT_EQ(kClear, FromTop(target, 200, 150 + 64));
  EXPECT_EQ(kClear, FromTop(target, 50, 75));  // the first point (5.1 s) starts the stroke without a line to it

  // The thumbnail shows the 512 target at half size.
  std::vector<unsigned char> thumb(256 * 256 * 4);
  ASSERT_EQ(0, layer->GetThumbBuffer(thumb.data()));
  EXPECT_GT(thumb[(static_cast<size_t>(255 - 75) * 256 + 100) * 4 + 3], 200);
  EXPECT_EQ(0, thumb[(static_cast<size_t>(255 - 150) * 256 + 100) * 4 + 3]);

  // The file holds the changed cells under the stroke id.
  ASSERT_EQ(1, db->WaitFinfishSaving());
  doctest::RawDb raw(path);
  EXPECT_EQ(static_cast<long long>(changed.size()),
            raw.Int("SELECT COUNT(*) FROM StrokesDataInfo WHERE StrokeID = 1 AND layerID = 1"));

  layer->UndoOneStroke(nullptr, 0);
  Refresh(*layer, target);
  EXPECT_EQ(kClear, FromTop(target, 200, 150));
  layer->RedoOneStroke(nullptr, 1);
  Refresh(*layer, target);
  EXPECT_TRUE(Near(FromTop(target, 200, 150), onStroke));
  DW_DestroyBursh(nullptr, pen);
}

// The thumbnail shows the whole view whatever the display's size: a band of cells through the middle of the
// document lies on the thumbnail's middle row, from its left edge to its right, at displays of no power of two.
TEST_F(PaintLayerTest, ThumbnailPlacesCellsByTheDisplaysOwnSize) {
  const std::pair<int, int> sizes[] = {{512, 512}, {1921, 1081}, {2561, 1441}, {3841, 2161}, {4096, 2048}};
  std::vector<unsigned char> red = SolidCell(255, 0, 0, 255);
  for (const auto& size : sizes) {
    const int w = size.first, h = size.second;
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    CDisplayTexture target(w, h);
    ASSERT_TRUE(target.IsValid());
    auto layer = MakeLayer(1, DW_RECT{0, 0, w, h});
    const int middle = h / 2 / 64;
    for (int y = middle - 1; y <= middle + 1; ++y) {
      for (int x = 0; x * 64 < w; ++x) ASSERT_EQ(0, layer->UpdateCellFromCellBuf(&target, x, y, red.data(), false));
    }
    std::vector<unsigned char> thumb(256 * 256 * 4);
    ASSERT_EQ(0, layer->GetThumbBuffer(thumb.data()));
    auto alpha = [&](int x, int fromTop) { return thumb[(static_cast<size_t>(255 - fromTop) * 256 + x) * 4 + 3]; };
    for (const int x : {2, 128, 253}) {
      EXPECT_GT(alpha(x, 127), 200) << "column " << x;
      EXPECT_GT(alpha(x, 128), 200) << "column " << x;
    }
    EXPECT_EQ(0, alpha(128, 20));
    EXPECT_EQ(0, alpha(128, 235));
  }
}

TEST_F(PaintLayerTest, RefreshOf600CellsPausesNotifiesAndCompletesOnce) {
  StoreCells(1, 0, 0, 0, 30, 20, SolidCell(255, 0, 0, 255));
  CDisplayTexture target(512, 512);
  auto layer = MakeLayer(1, DW_RECT{0, 0, 2048, 2048});
  layer->SetNeedRefresh();
  layer->StartRefresh(true);
  EXPECT_EQ(LAYER_REFRESH_STARTED, layer->GetStatus());
  // The thread stops at each batch of 256 until the main thread takes it.
  for (size_t batch = 1; batch <= 2; ++batch) {
    ASSERT_TRUE(notices.WaitFor(batch));
    EXPECT_EQ(LAYER_REFRESH_STARTED, layer->UpdateInfoToTexture(&target, true));
  }
  ASSERT_TRUE(notices.WaitFor(3));
  EXPECT_EQ(LAYER_REFRESH_COMPLETED, layer->UpdateInfoToTexture(&target, true));
  EXPECT_EQ(LAYER_ALREADY_REFRESHED, layer->UpdateInfoToTexture(&target, true));
  EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 2}, {0, 2}, {0, 100}, {2, 2}}), notices.Pairs());
  // The 30 x 20 cells cover 1920 x 1280 of the 2048 view: 480 x 320 of the target.
  EXPECT_EQ((RGBA{255, 0, 0, 255}), FromTop(target, 10, 10));
  EXPECT_EQ((RGBA{255, 0, 0, 255}), FromTop(target, 478, 318));
  EXPECT_EQ(kClear, FromTop(target, 482, 100));
  EXPECT_EQ(kClear, FromTop(target, 100, 322));
}

TEST_F(PaintLayerTest, CancelsLeaveTheStatusTheCanvasExpectsAndTeardownMidRefreshIsClean) {
  StoreCells(1, 0, -16, -16, 30, 20, SolidCell(0, 0, 255, 255));
  CDisplayTexture target(512, 512);
  const DW_RECT view{-1024, -1024, 2048, 2048};
  auto layer = MakeLayer(1, view);

  layer->StartRefresh(true);
  ASSERT_TRUE(notices.WaitFor(1));
  layer->PostCancelRefreshing();
  for (int i = 0; i < 1000 && layer->GetStatus() != LAYER_NEEDS_REFRESH; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(LAYER_NEEDS_REFRESH, layer->GetStatus());
  layer->CancelRefreshing();
  EXPECT_EQ(LAYER_REFRESHED, layer->GetStatus());

  // Stopping before a stroke keeps the layer marked for a refresh.
  layer->StartRefresh(true);
  layer->StopRefreshing();
  EXPECT_EQ(LAYER_NEEDS_REFRESH, layer->GetStatus());
  // A waiting caller does not hang on a refresh that was cancelled.
  layer->StartRefresh(true);
  ASSERT_TRUE(notices.WaitFor(2));
  layer->PostCancelRefreshing();
  layer->WaitForRefreshed(nullptr);
  EXPECT_EQ(LAYER_NEEDS_REFRESH, layer->GetStatus());

  // Cells are keyed by stroke and position: each layer's cells go under a stroke of their own.
  for (int round = 1; round <= 3; ++round) {
    StoreCells(2, round, -16, -16, 30, 20, SolidCell(0, 255, 0, 255));
    auto doomed = MakeLayer(2, view, round);
    doomed->StartRefresh(true);
  }
}

TEST_F(PaintLayerTest, ClearStoresZerosOnlyWhenThereAreCells) {
  CDisplayTexture target(512, 512);
  auto empty = MakeLayer(1, DW_RECT{0, 0, 512, 512});
  EXPECT_EQ(-1, empty->Clear(&target, 1));

  StoreCells(2, 0, 1, 1, 2, 1, SolidCell(9, 9, 9, 255));
  auto layer = MakeLayer(2, DW_RECT{0, 0, 512, 512});
  Refresh(*layer, target);
  EXPECT_EQ((RGBA{9, 9, 9, 255}), FromTop(target, 100, 100));
  EXPECT_EQ(0, layer->Clear(&target, 3));
  EXPECT_EQ(kClear, FromTop(target, 100, 100));
  ASSERT_EQ(1, db->WaitFinfishSaving());
  doctest::RawDb raw(path);
  EXPECT_EQ(2, raw.Int("SELECT COUNT(*) FROM StrokesDataInfo WHERE StrokeID = 3 AND layerID = 2"));
}

TEST_F(PaintLayerTest, TransformMovesTheLayerToOffsetZeroOrRefusesWithoutChange) {
  StoreCells(1, 0, 0, 0, 1, 1, SolidCell(0, 200, 0, 255));
  CDisplayTexture target(512, 512);
  auto layer = MakeLayer(1, DW_RECT{0, 0, 512, 512}, 0, 70, 10);
  QVAffineTransform singular = QVAffineTransformMake(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(-1, layer->ApplyTransform(&target, singular, 1));
  int x = 0, y = 0;
  layer->GetOffsetPos(x, y);
  EXPECT_EQ(70, x);
  EXPECT_EQ(0, layer->GetStrokeID());

  QVAffineTransform identity = QVAffineTransformMakeIdentity();
  layer->PreviewMovingTransform(identity);
  ASSERT_EQ(0, layer->ApplyTransform(&target, identity, 1));
  layer->GetOffsetPos(x, y);
  EXPECT_EQ(0, x);
  EXPECT_EQ(0, y);
  EXPECT_EQ(1, layer->GetStrokeID());
  EXPECT_EQ(-1, layer->GetPreviewMovingTransform(identity));
  // The picture stays where it was shown, now in document coordinates, and the row holds the zero offset.
  EXPECT_EQ((RGBA{0, 200, 0, 255}), FromTop(target, 70, 10));
  Refresh(*layer, target);
  EXPECT_EQ((RGBA{0, 200, 0, 255}), FromTop(target, 133, 73));
  EXPECT_EQ(kClear, FromTop(target, 69, 10));
  ASSERT_EQ(1, db->WaitFinfishSaving());
  doctest::RawDb raw(path);
  EXPECT_EQ(0, raw.Int("SELECT nOffsetX FROM Layer WHERE layerID = 1"));
}

// Bounds are worked out in 64 bits: cells at the ends of the range the canvas addresses give their exact
// rectangle, and any layer offset a document holds on top gives edges held to the int range, never an overflow.
TEST_F(PaintLayerTest, BoundsOfFarCellsAndLargeOffsetsStayWithinTheIntRange) {
  const int far = kMaxCellIndex * kCellSide;  // the left edge of the last cell
  struct Case {
    const char* what;
    int x0, y0, x1, y1;  // two cells
    int offsetX, offsetY;
    DW_RECT limit;
    DW_RECT bounds;
  } cases[] = {
      {"both ends of the range", kMinCellIndex, kMinCellIndex, kMaxCellIndex, kMaxCellIndex, 0, 0, {0, 0, 0, 0},
       {-far, -far, 2 * far + kCellSide, 2 * far + kCellSide}},
      {"last cell moved by the largest offset", kMaxCellIndex, 0, kMaxCellIndex, 0, INT_MAX, 0, {0, 0, 0, 0},
       {INT_MAX, 0, 0, kCellSide}},
      {"first cell moved by the smallest offset", kMinCellIndex, 0, kMinCellIndex, 0, INT_MIN, 0, {0, 0, 0, 0},
       {INT_MIN, 0, 0, kCellSide}},
      {"across the range, moved half of it", kMinCellIndex, 0, kMaxCellIndex, 0, 1 << 30, -(1 << 30),
       {0, 0, 0, 0}, {kCellSide, -(1 << 30), INT_MAX - kCellSide, kCellSide}},
      {"limit rectangle past the int range", 0, 0, 0, 0, 1000, 0, {INT_MAX - 10, 5, 100, 200},
       {INT_MAX, 5, 0, 200}},
  };
  int id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int layerId = id++;
    const auto cell = SolidCell(1, 2, 3, 255);
    StoreCells(layerId, 1, c.x0, c.y0, 1, 1, cell);
    StoreCells(layerId, 1, c.x1, c.y1, 1, 1, cell);
    qv_layer_info row = LayerRow(layerId, QV_LAYER_PAINT, c.offsetX, c.offsetY, c.limit);
    CPaintLayer layer(&row, DW_RECT{0, 0, 64, 64}, db.get(), &doctest::NotifyLog::Callback, &notices, 1);
    const DW_RECT r = layer.GetBoundRect();
    EXPECT_EQ(c.bounds.left, r.left);
    EXPECT_EQ(c.bounds.top, r.top);
    EXPECT_EQ(c.bounds.width, r.width);
    EXPECT_EQ(c.bounds.height, r.height);
  }
}
