// What every layer has: its row stored by the setters (but not by a temporary alpha), the alpha reaching its
// drawing, its filter list read from the document and brought in line with serial strings, and the preview.

#include <gtest/gtest.h>

#include <cmath>

#include "document/ImageFilter.h"
#include "document/PaintLayer.h"
#include "tests/document/LayerTestSupport.h"

using doctest::LayerRow;
using doctest::Near;
using doctest::SolidCell;
using rendertest::RGBA;

namespace {

class VirtualLayerTest : public doctest::LayerGLTest {
 protected:
  int targetWidth() const override { return 256; }
  int targetHeight() const override { return 256; }

  std::unique_ptr<CPaintLayer> MakeLayer(int id = 1) {
    qv_layer_info row = LayerRow(id, QV_LAYER_PAINT);
    return std::make_unique<CPaintLayer>(&row, view, db.get(), nullptr, nullptr, 0);
  }
  std::string FilterList(const std::vector<std::string>& names) {
    std::vector<_structAlgorithmItem> items;
    for (const std::string& name : names) {
      int index = -1;
      CImageFilterInfo::GetImageFilterInfoInstance()->GetAlgorithmFromName(name, index);
      items.push_back(CImageFilterInfo::GetImageFilterInfoInstance()->GetRow(index));
    }
    return CDatabase::SerialStringAlgorithms(items);
  }

  const DW_RECT view{0, 0, 256, 256};
};

}  // namespace

TEST_F(VirtualLayerTest, TemporaryAlphaIsDrawnButNotStored) {
  StoreCells(1, 0, 0, 0, 1, 1, SolidCell(200, 100, 0, 200));
  auto layer = MakeLayer();
  layer->SetAlpha(128, false);
  EXPECT_EQ(128, layer->GetAlpha());
  EXPECT_EQ(255, layer->GetLastSavedAlpha());
  ASSERT_EQ(1, db->WaitFinfishSaving());
  doctest::RawDb raw(path);
  EXPECT_EQ(-999, raw.Int("SELECT nAlpha FROM Layer WHERE layerID = 1"));

  CDisplayTexture target(256, 256);
  layer->StartRefresh(true);
  layer->WaitForRefreshed(&target);
  EXPECT_TRUE(Near(FromTop(target, 5, 5), RGBA{100, 50, 0, 100}));

  // Any later row store writes the current alpha.
  layer->SetOrderPara(4.5);
  ASSERT_EQ(1, db->WaitFinfishSaving());
  EXPECT_EQ(128, raw.Int("SELECT nAlpha FROM Layer WHERE layerID = 1"));
  int w = 0, h = 0;
  layer->GetThumbSize(w, h);
  EXPECT_EQ(256, w);
  EXPECT_EQ(256, h);
}

TEST_F(VirtualLayerTest, FilterListComesFromTheDocumentAndFollowsSerialStrings) {
  myeventinfo event;
  event.EventIndex = 1;
  event.EventClass = 70;
  event.StrokeID = 0;
  event.Para1 = 1;
  event.FileName = FilterList({"Negative", "Brightness"});
  ASSERT_EQ(0, db->SaveEventInfo(&event));
  auto layer = MakeLayer();
  ASSERT_EQ(2, layer->GetImageFiltersCount());
  EXPECT_EQ("Brightness", layer->GetFilterName(1));
  EXPECT_EQ(event.FileName, layer->GetLastSavedImgFiltersSerialString());

  EXPECT_EQ(-1, layer->AddImageFilter("NoSuchFilter"));
  EXPECT_EQ(-1, layer->RemoveImageFilter(2));
  EXPECT_EQ("", layer->GetFilterName(-1));
  EXPECT_EQ(0, layer->GetFilterParam(7, 0).nValue);

  // Two filters more than the layer has: one is inserted per call, where the lists first differ.
  layer->SetImageFiltersFromSerialString(FilterList({"Grayscale", "Negative", "Brightness", "Hue"}));
  ASSERT_EQ(3, layer->GetImageFiltersCount());
  EXPECT_EQ("Grayscale", layer->GetFilterName(0));
  // As many as the layer has: only values are taken over, by index, whatever the algorithms.
  layer->SetImageFiltersFromSerialString(FilterList({"Hue", "Hue", "Hue"}));
  EXPECT_EQ("Grayscale", layer->GetFilterName(0));
  // Brightness took Hue's default, pi / 2, held to its own range (-1 .. 1).
  EXPECT_EQ(1.0f, layer->GetFilterParam(2, 1).fValue);
  // One fewer: the first that differs goes.
  layer->SetImageFiltersFromSerialString(FilterList({"Grayscale", "Brightness"}));
  ASSERT_EQ(2, layer->GetImageFiltersCount());
  EXPECT_EQ("Brightness", layer->GetFilterName(1));
  EXPECT_EQ(layer->GetImgFiltersSerialString(), layer->GetLastSavedImgFiltersSerialString());
}

TEST_F(VirtualLayerTest, PreviewOffsetEndsWithTheMove) {
  auto layer = MakeLayer();
  int x = 0, y = 0;
  EXPECT_EQ(-1, layer->GetPreviewMovingOffset(x, y));
  layer->PreviewMovingOffset(12, -7);
  ASSERT_EQ(0, layer->GetPreviewMovingOffset(x, y));
  EXPECT_EQ(12, x);
  EXPECT_EQ(-7, y);
  layer->MoveOffsetPos(12, -7);
  EXPECT_EQ(-1, layer->GetPreviewMovingOffset(x, y));
  ASSERT_EQ(1, db->WaitFinfishSaving());
  doctest::RawDb raw(path);
  EXPECT_EQ(-7, raw.Int("SELECT nOffsetY FROM Layer WHERE layerID = 1"));
}
