// The selection mask: the weights by which it blends a stroke back towards the picture before it, when it has
// no effect, and its refresh, taken whole and shaded where nothing is selected.

#include <gtest/gtest.h>

#include "brush/BrushEngine.h"
#include "document/SelectionLayer.h"
#include "tests/document/LayerTestSupport.h"

using doctest::LayerRow;
using doctest::SolidCell;
using rendertest::RGBA;

namespace {

const RGBA kShade = {0, 0, 0, 129};
constexpr int kMaskID = 99999;

class SelectionLayerTest : public doctest::LayerGLTest {
 protected:
  int targetWidth() const override { return 512; }
  int targetHeight() const override { return 512; }

  std::unique_ptr<CSelectionLayer> MakeMask(DW_RECT view, int stroke) {
    qv_layer_info row = LayerRow(kMaskID, QV_LAYER_SELECTION);
    row.bActive = 0;
    return std::make_unique<CSelectionLayer>(&row, view, db.get(), &doctest::NotifyLog::Callback, &notices, stroke);
  }
  std::unique_ptr<CPaintLayer> MakeLayer(int id, int stroke) {
    qv_layer_info row = LayerRow(id, QV_LAYER_PAINT);
    return std::make_unique<CPaintLayer>(&row, view, db.get(), nullptr, nullptr, stroke);
  }
  void Refresh(CPaintLayer& layer, CDisplayTexture& target) {
    layer.SetNeedRefresh();
    layer.StartRefresh(true);
    layer.WaitForRefreshed(&target);
    ASSERT_EQ(LAYER_REFRESHED, layer.GetStatus());
  }
  // A horizontal stroke of the pen across cell row 2 (canvas y 150), red.
  void Stroke(CPaintLayer& layer, CDisplayTexture& target, int stroke) {
    std::map<STROKE_POS, void*, stroke_cmp> changed;
    layer.BeginOneStroke(stroke);
    for (int x = 20; x <= 500; x += 3) {
      layer.StrokeTo(&target, pen, 0x0000FFu, x, 150, 1.0f, x == 20 ? 5.1f : 0.01f, changed);
    }
    layer.EndOneStroke();
  }
  std::vector<unsigned char> Cell(CPaintLayer& layer, int x, int y) {
    std::vector<unsigned char> cell(kCellBytes);
    layer.ReadCell(x, y, cell.data());
    return cell;
  }

  void SetUp() override {
    doctest::LayerGLTest::SetUp();
    pen = doctest::ShippedPen();
    ASSERT_NE(nullptr, pen);
  }
  void TearDown() override {
    DW_DestroyBursh(nullptr, pen);
    doctest::LayerGLTest::TearDown();
  }

  void* pen = nullptr;
  const DW_RECT view{0, 0, 512, 512};
};

}  // namespace

TEST_F(SelectionLayerTest, MaskAlphaWeighsTheStrokeAgainstThePictureBefore) {
  // Layers 1 and 2 hold the same opaque blue picture at stroke 1; the mask (stroke 2) covers cell row 2 in four
  // bands of alpha 0, 1, 64 and 129, 128 pixels each.
  const auto blue = SolidCell(0, 0, 255, 255);
  StoreCells(1, 1, 0, 2, 8, 1, blue);
  std::vector<unsigned char> band(kCellBytes, 0);
  const unsigned char alphas[4] = {0, 1, 64, 129};
  for (int cx = 0; cx < 8; ++cx) {
    for (size_t i = 0; i < kCellBytes; i += 4) band[i + 3] = alphas[cx / 2];
    ASSERT_EQ(0, db->SaveCellInfo(band.data(), cx, 2, 2, kMaskID));
  }
  ASSERT_EQ(1, db->WaitFinfishSaving());
  // The unmasked twin lives at strokes of its own (cells are keyed by stroke and position).
  StoreCells(2, 3, 0, 2, 8, 1, blue);

  CDisplayTexture target(512, 512), maskTarget(512, 512);
  auto mask = MakeMask(view, 2);
  Refresh(*mask, maskTarget);
  ASSERT_TRUE(mask->HasSelection());
  ASSERT_FALSE(mask->bEffect());

  auto masked = MakeLayer(1, 1);
  auto twin = MakeLayer(2, 3);
  masked->SetMask(mask.get());
  Stroke(*masked, target, 4);  // the picture before the stroke is the newest at or below stroke 3: stroke 1's
  Stroke(*twin, target, 5);

  // The pen is opaque on its centre line, so there the stroke's colour does not depend on what it covered.
  for (int band = 0; band < 4; ++band) {
    const int cx = band * 2 + 1;
    const auto painted = Cell(*twin, cx, 2);
    const auto result = Cell(*masked, cx, 2);
    const int m = alphas[band];
    const double t = m == 0 ? 0.0 : std::max(0, 257 - 2 * m) / 255.0;
    for (int px : {10, 40}) {
      const size_t at = (static_cast<size_t>(150 - 128) * 64 + px) * 4;
      for (int ch = 0; ch < 4; ++ch) {
        const double expected = painted[at + ch] * t + blue[ch] * (1 - t);
        EXPECT_NEAR(expected, result[at + ch], 1.0) << "alpha " << m << " channel " << ch;
      }
    }
  }
  // Alpha 1 keeps the stroke, which is red there; alpha 0 keeps the blue.
  EXPECT_GT(Cell(*masked, 3, 2)[(22 * 64 + 10) * 4], 200);
  EXPECT_EQ(0, Cell(*masked, 1, 2)[(22 * 64 + 10) * 4]);
}

// Semi-transparent dabs overlap many times along a stroke: the brush goes on painting the unmasked picture, and
// the mask weighs the stroke's whole result once against the picture before it, not dab by dab.
TEST_F(SelectionLayerTest, MaskWeighsASemiTransparentStrokeOnceNotEachDab) {
  const auto blue = SolidCell(0, 0, 255, 255);
  StoreCells(1, 1, 0, 2, 8, 1, blue);
  std::vector<unsigned char> half(kCellBytes, 0);
  for (size_t i = 0; i < kCellBytes; i += 4) half[i + 3] = 64;
  for (int cx = 0; cx < 8; ++cx) ASSERT_EQ(0, db->SaveCellInfo(half.data(), cx, 2, 2, kMaskID));
  ASSERT_EQ(1, db->WaitFinfishSaving());
  StoreCells(2, 3, 0, 2, 8, 1, blue);

  CDisplayTexture target(512, 512), maskTarget(512, 512);
  auto mask = MakeMask(view, 2);
  Refresh(*mask, maskTarget);
  ASSERT_FALSE(mask->bEffect());
  DW_SetBrushParam(nullptr, pen, 0, 0.3f);  // every dab a third opaque
  auto masked = MakeLayer(1, 1);
  auto twin = MakeLayer(2, 3);
  masked->SetMask(mask.get());
  Stroke(*masked, target, 4);
  Stroke(*twin, target, 5);

  const double t = (257 - 2 * 64) / 255.0;
  for (int cx : {1, 4, 6}) {
    const auto painted = Cell(*twin, cx, 2);
    const auto result = Cell(*masked, cx, 2);
    for (int row : {150 - 128, 150 - 128 - 3, 150 - 128 + 4}) {
      const size_t at = (static_cast<size_t>(row) * 64 + 30) * 4;
      if (row == 150 - 128) {
        EXPECT_GT(painted[at], 30) << "the dabs add up to some red";
        EXPECT_LT(painted[at], 230) << "and still let the blue through";
      }
      for (int ch = 0; ch < 4; ++ch) {
        const double expected = painted[at + ch] * t + blue[ch] * (1 - t);
        EXPECT_NEAR(expected, result[at + ch], 1.0) << "cell " << cx << " row " << row << " channel " << ch;
      }
    }
  }
}

TEST_F(SelectionLayerTest, HiddenOrEmptyMaskLeavesStrokesAlone) {
  StoreCells(kMaskID, 1, 0, 2, 8, 1, SolidCell(0, 0, 0, 200));
  CDisplayTexture target(512, 512), maskTarget(512, 512);
  auto mask = MakeMask(view, 1);
  EXPECT_TRUE(mask->bEffect());  // nothing refreshed yet: no selection known
  Refresh(*mask, maskTarget);
  EXPECT_FALSE(mask->bEffect());
  mask->SetVisible(false);
  EXPECT_TRUE(mask->bEffect());

  auto layer = MakeLayer(1, 2);
  layer->SetMask(mask.get());
  Stroke(*layer, target, 3);
  EXPECT_GT(Cell(*layer, 3, 2)[(22 * 64 + 10) * 4], 200);

  // A mask whose refresh found only zeros has no selection.
  StoreCells(kMaskID, 4, 0, 2, 8, 1, SolidCell(0, 0, 0, 0));
  auto cleared = MakeMask(view, 4);
  Refresh(*cleared, maskTarget);
  EXPECT_FALSE(cleared->HasSelection());
  // Clearing a mask without cells does nothing, not even a refresh.
  auto none = MakeMask(view, 0);
  EXPECT_EQ(-1, none->Clear(&maskTarget, 9));
  EXPECT_EQ(LAYER_REFRESHED, none->GetStatus());
}

TEST_F(SelectionLayerTest, LargeRefreshCompletesAndShadesWhatIsNotSelected) {
  // 600 cells of which one holds a selected pixel block; the rest are empty pictures.
  StoreCells(kMaskID, 1, 0, 0, 30, 20, SolidCell(0, 0, 0, 0));
  ASSERT_EQ(0, db->SaveCellInfo(SolidCell(255, 255, 255, 255).data(), 1, 1, 1, kMaskID));
  ASSERT_EQ(1, db->WaitFinfishSaving());
  CDisplayTexture target(512, 512);
  auto mask = MakeMask(DW_RECT{0, 0, 2048, 2048}, 1);
  mask->StartRefresh(true);
  mask->WaitForRefreshed(&target);
  ASSERT_EQ(LAYER_REFRESHED, mask->GetStatus());
  EXPECT_TRUE(mask->HasSelection());
  // A quarter scale: cell (1, 1) is target pixels 16 .. 31.
  EXPECT_EQ((RGBA{255, 255, 255, 255}), FromTop(target, 20, 20));
  EXPECT_EQ(kShade, FromTop(target, 100, 100));  // a cell of zeros
  EXPECT_EQ(kShade, FromTop(target, 500, 400));  // no cell at all
  // Clearing the selection stores zeros and refreshes to no selection.
  EXPECT_EQ(0, mask->Clear(&target, 2));
  mask->WaitForRefreshed(&target);
  EXPECT_FALSE(mask->HasSelection());
  EXPECT_EQ((RGBA{0, 0, 0, 0}), FromTop(target, 100, 100));
}
