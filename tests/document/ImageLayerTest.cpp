// The image layer: an imported picture held in the cells and shown whole at the layer offset, rebuilt from the
// cells when shown again, and refused when a damaged row asks for an impossible size.

#include <gtest/gtest.h>

#include "document/DWImage.h"
#include "document/ImageLayer.h"
#include "tests/document/LayerTestSupport.h"

using doctest::LayerRow;
using rendertest::RGBA;

namespace {

class ImageLayerTest : public doctest::LayerGLTest {
 protected:
  int targetWidth() const override { return 512; }
  int targetHeight() const override { return 512; }

  std::unique_ptr<CImageLayer> MakeLayer(DW_RECT limit, int offsetX, int offsetY) {
    qv_layer_info row = LayerRow(1, QV_LAYER_IMAGE, offsetX, offsetY, limit);
    return std::make_unique<CImageLayer>(&row, view, db.get(), nullptr, nullptr, 0);
  }
  RGBA Draw(CImageLayer& layer, CDisplayTexture& target) {
    target.ClearFBO(0, 0, 0, 0);
    layer.SetNeedRefresh();
    layer.StartRefresh(true);
    EXPECT_EQ(LAYER_REFRESH_COMPLETED, layer.UpdateInfoToTexture(&target, true));
    EXPECT_EQ(LAYER_ALREADY_REFRESHED, layer.UpdateInfoToTexture(&target, true));
    return FromTop(target, 37 + 10, -45 + 60);
  }

  const DW_RECT view{0, 0, 512, 512};
};

}  // namespace

TEST_F(ImageLayerTest, PictureLivesInTheCellsAndDrawsAtTheOffset) {
  auto layer = MakeLayer(DW_RECT{0, 0, 300, 200}, 37, -45);
  auto picture = doctest::PositionImage(300, 200);
  CDisplayTexture target(512, 512);
  ASSERT_EQ(0, layer->ImportImageData(&target, picture.data(), 300, 200, 0, 0, 1));

  std::vector<unsigned char> cells(picture.size(), 0);
  ASSERT_EQ(0, layer->CopyToContinuousMemory(DW_RECT{0, 0, 300, 200}, cells.data()));
  EXPECT_EQ(picture, cells);

  // Layer pixel (10, 60) is picture column 10, row 199 - 60, shown at canvas (47, 15).
  EXPECT_EQ((RGBA{10, 139, 7, 255}), Draw(*layer, target));
  EXPECT_EQ((RGBA{0, 0, 0, 0}), FromTop(target, 36, 15));
  EXPECT_EQ((RGBA{255, 199 - 154, 7, 255}), FromTop(target, 37 + 255, 154 - 45));
  EXPECT_EQ((RGBA{43, 0, 107, 255}), FromTop(target, 37 + 299, 199 - 45));
  EXPECT_EQ((RGBA{0, 0, 0, 0}), FromTop(target, 37 + 300, 100));

  // Hidden, the picture is freed; shown again, it is rebuilt from the cells, byte for byte. Both are stored.
  layer->SetVisible(false);
  EXPECT_EQ(0, layer->GetImage().GetWidth());
  ASSERT_EQ(1, db->WaitFinfishSaving());
  doctest::RawDb raw(path);
  EXPECT_EQ(0, raw.Int("SELECT bVisible FROM Layer WHERE layerID = 1"));
  layer->SetVisible(true);
  ASSERT_EQ(1, db->WaitFinfishSaving());
  EXPECT_EQ(1, raw.Int("SELECT bVisible FROM Layer WHERE layerID = 1"));
  ASSERT_EQ(300, layer->GetImage().GetWidth());
  EXPECT_EQ(picture, std::vector<unsigned char>(layer->GetImage().GetData(), layer->GetImage().GetData() + picture.size()));
  EXPECT_EQ((RGBA{10, 139, 7, 255}), Draw(*layer, target));

  // A layer opened on the document later builds the same picture from the file.
  ASSERT_EQ(1, db->WaitFinfishSaving());
  qv_layer_info row = LayerRow(1, QV_LAYER_IMAGE, 37, -45, DW_RECT{0, 0, 300, 200});
  CImageLayer reopened(&row, view, db.get(), nullptr, nullptr, 1);
  ASSERT_EQ(300, reopened.GetImage().GetWidth());
  EXPECT_EQ(picture, std::vector<unsigned char>(reopened.GetImage().GetData(),
                                                reopened.GetImage().GetData() + picture.size()));
}

// The layer's alpha and its first filter act as the picture is drawn.
TEST_F(ImageLayerTest, AlphaAndTheFirstFilterActOnThePicture) {
  auto layer = MakeLayer(DW_RECT{0, 0, 300, 200}, 37, -45);
  auto picture = doctest::PositionImage(300, 200);
  CDisplayTexture target(512, 512);
  ASSERT_EQ(0, layer->ImportImageData(&target, picture.data(), 300, 200, 0, 0, 1));
  ASSERT_EQ(0, layer->SetAlpha(128, false));
  EXPECT_TRUE(doctest::Near(Draw(*layer, target), RGBA{5, 70, 4, 128}, 2));
  ASSERT_EQ(0, layer->SetAlpha(255, false));
  ASSERT_EQ(0, layer->AddImageFilter("Negative"));
  EXPECT_TRUE(doctest::Near(Draw(*layer, target), RGBA{245, 116, 248, 255}, 2));
}

TEST_F(ImageLayerTest, ImpossiblePictureSizesAreRefusedWithoutAllocating) {
  // 100000 x 100000 would be 40 GB; the sanitizer's allocator would stop the test on such a request.
  for (DW_RECT limit : {DW_RECT{0, 0, 100000, 100000}, DW_RECT{5, 5, -300, 200}, DW_RECT{0, 0, 1 << 30, 2}}) {
    auto layer = MakeLayer(limit, 0, 0);
    EXPECT_EQ(0, layer->GetImage().GetWidth());
    EXPECT_EQ(nullptr, layer->GetImage().GetData());
    CDisplayTexture target(512, 512);
    layer->SetNeedRefresh();
    layer->StartRefresh(true);
    EXPECT_EQ(LAYER_REFRESH_COMPLETED, layer->UpdateInfoToTexture(&target, true));
  }
  // A layer without a limit rectangle has no picture and draws nothing.
  auto none = MakeLayer(DW_RECT{0, 0, 0, 0}, 0, 0);
  EXPECT_EQ(0, none->GetImage().GetWidth());
}
