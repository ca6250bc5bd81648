// A mask written into a paint layer's cells: the parts of each cell the rectangle covers, across cell borders
// and negative cell positions; a mask of the wrong length begins no layer stroke.

#include "plugin/TrimapLayerWrite.h"
#include "PluginDocumentFixture.h"

namespace {

using TrimapLayerWriteTest = plugintest::PluginDocumentTest;

// A block whose every pixel tells its position: (x, y, 7, 255).
std::vector<unsigned char> PositionBlock(int width, int height) {
  std::vector<unsigned char> block(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &block[(size_t(y) * width + x) * 4];
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = 7;
      p[3] = 255;
    }
  return block;
}

TEST_F(TrimapLayerWriteTest, TheBlockLandsAcrossTheFourCellsAroundTheOriginRowsTopFirst) {
  const int layer = DWD_Layer_GetActive(h);
  const std::vector<unsigned char> block = PositionBlock(20, 20);
  EXPECT_EQ(0, plugin::setMaskInLayer(h, layer, block.data(), DW_RECT{-10, -10, 20, 20}));
  // Read back a larger area (bottom row first): the block where it was put, nothing around it.
  std::vector<unsigned char> out(size_t(40) * 40 * 4, 99);
  ASSERT_EQ(0, DWD_PaintLayer_CopyToContinuousMemory(h, layer, DW_RECT{-20, -20, 40, 40}, out.data()));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const unsigned char* p = &out[(size_t(39 - y) * 40 + x) * 4];
      const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
      if (inside) {
        ASSERT_EQ(std::vector<int>({x - 10, y - 10, 7, 255}), std::vector<int>({p[0], p[1], p[2], p[3]}))
            << x << "," << y;
      } else {
        ASSERT_EQ(0, p[3]) << x << "," << y;
      }
    }
  // No rows: no cell is touched.
  EXPECT_EQ(0, plugin::setMaskInLayer(h, layer, block.data(), DW_RECT{200, 64, 20, 0}));
}

TEST_F(TrimapLayerWriteTest, OnlyAMaskOfThePhotosSizeIsWrittenAsOneLayerStroke) {
  // The photo: an image layer of 30 x 20 at (5, 6).
  std::vector<unsigned char> photo(size_t(30) * 20 * 4, 200);
  ASSERT_EQ(0, DWD_Layer_Add_ImageData(h, QV_LAYER_IMAGE, 1, photo.data(), 30, 20, 5, 6));
  const int image = DWD_Layer_GetActive(h);
  const int trimap = DWD_Layer_Add(h, 2);
  const int begins = EventCount(EVENT_BEGIN_STROKE);
  EXPECT_FALSE(plugin::writeTrimapMask(h, -1, image, PositionBlock(30, 20)));
  EXPECT_FALSE(plugin::writeTrimapMask(h, trimap, image, PositionBlock(30, 19)));
  EXPECT_EQ(begins, EventCount(EVENT_BEGIN_STROKE));
  EXPECT_TRUE(plugin::writeTrimapMask(h, trimap, image, PositionBlock(30, 20)));
  EXPECT_EQ(begins + 1, EventCount(EVENT_BEGIN_STROKE));
  std::vector<unsigned char> corner(4, 0);
  DWD_PaintLayer_CopyToContinuousMemory(h, trimap, DW_RECT{5 + 29, 6 + 19, 1, 1}, corner.data());
  EXPECT_EQ(std::vector<int>({29, 19, 7, 255}), std::vector<int>(corner.begin(), corner.end()));
}

}  // namespace
