// Block transfers of a paint layer's cells: image import and copy-out (bottom row first) at positions off the
// cell grid, the blend over cells that hold pixels, colour fills, and the affine transform with its refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "document/CellTransfers.h"
#include "tests/document/CellPictures.h"
#include "tests/document/DocumentTestSupport.h"

using doctest::PositionImage;
using doctest::TempDir;

namespace {

constexpr int kLayer = 3;

class CellTransfers : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.File("transfers.qvdb");
    db = std::make_unique<CDatabase>(path.c_str(), 8000);
    ASSERT_TRUE(db->IsOpen());
    cache = std::make_unique<CCellBufferCache>(db.get(), kLayer, 0, 256, 0, 0);
  }
  LayerCellAccess Access(int stroke, bool record = true) {
    return LayerCellAccess{cache.get(), &pixelMutex, db.get(), kLayer, record, stroke};
  }
  CellDrawer Recorder() {
    return [this](int x, int y, unsigned char*, bool blend) { drawn[std::make_pair(x, y)] = blend; };
  }
  // Layer pixel (x, y) as R, G, B, A read through the cache.
  std::vector<unsigned char> Pixel(int x, int y) {
    const unsigned char* cell = DWD_GetTileMemory(cache.get(), CellIndexOfPixel(x), CellIndexOfPixel(y), 1);
    const size_t offset = (static_cast<size_t>(y - CellIndexOfPixel(y) * 64) * 64 + (x - CellIndexOfPixel(x) * 64)) * 4;
    return std::vector<unsigned char>(cell + offset, cell + offset + 4);
  }

  TempDir dir;
  std::string path;
  std::unique_ptr<CDatabase> db;
  std::unique_ptr<CCellBufferCache> cache;
  std::mutex pixelMutex;
  std::map<std::pair<int, int>, bool> drawn;
};

}  // namespace

TEST_F(CellTransfers, ImportAndCopyOutRoundTripOffTheCellGrid) {
  const int width = 100, height = 70, x = 37, y = -45;
  const auto image = PositionImage(width, height);
  cache->SetCacheForPainting(1);
  ASSERT_EQ(0, ImportImageIntoCells(Access(1), image.data(), width, height, x, y, Recorder()));
  // Columns 0 .. 2 and rows -1 .. 0 are touched, each drawn once with blending.
  EXPECT_EQ(6u, drawn.size());
  for (const auto& cell : drawn) EXPECT_TRUE(cell.second);
  // Buffer row 0 is the bottom row of the area: layer row y + height - 1.
  EXPECT_EQ((std::vector<unsigned char>{0, 0, 7, 255}), Pixel(x, y + height - 1));
  EXPECT_EQ((std::vector<unsigned char>{99, 69, 7, 255}), Pixel(x + 99, y));
  // Pixels of touched cells outside the image keep their (empty) values.
  EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 0}), Pixel(x - 1, y));
  EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 0}), Pixel(x, y + height));

  std::vector<unsigned char> out(image.size(), 0xEE);
  ASSERT_EQ(0, CopyCellsOut(Access(1), DW_RECT{x, y, width, height}, out.data()));
  EXPECT_EQ(image, out);

  // A part of the area read out on its own lands at its own buffer position.
  std::vector<unsigned char> part(10 * 5 * 4, 0xEE);
  ASSERT_EQ(0, CopyCellsOut(Access(1), DW_RECT{x + 60, y + 3, 10, 5}, part.data()));
  EXPECT_EQ(60, part[0]);                  // bottom-left of the part: image column 60 ...
  EXPECT_EQ(height - 1 - 7, part[1]);      // ... image row of layer row y + 7

  // The cells are stored under the stroke the operation started with.
  ASSERT_EQ(1, db->WaitFinfishSaving());
  std::vector<unsigned char> stored(kCellBytes);
  int found = -1;
  ASSERT_EQ(0, db->GetCellInfo(stored.data(), 0, -1, 1, kLayer, &found));
  EXPECT_EQ(1, found);
}

TEST_F(CellTransfers, CopyOutLeavesAreasWithoutCellsAndEmptyRectanglesAlone) {
  const auto image = PositionImage(10, 10);
  cache->SetCacheForPainting(1);
  ASSERT_EQ(0, ImportImageIntoCells(Access(1), image.data(), 10, 10, 0, 0, nullptr));
  std::vector<unsigned char> out(64 * 64 * 4, 0xEE);
  const std::vector<unsigned char> untouched = out;
  for (DW_RECT rect : {DW_RECT{640, 640, 64, 64}, DW_RECT{0, 0, 0, 10}, DW_RECT{0, 0, -5, 10}, DW_RECT{0, 0, 10, -1}}) {
    EXPECT_EQ(0, CopyCellsOut(Access(1), rect, out.data()));
    EXPECT_EQ(untouched, out) << rect.left << "," << rect.width << "," << rect.height;
  }
}

TEST_F(CellTransfers, ImportBlendsOverCellsThatHoldPixels) {
  cache->SetCacheForPainting(1);
  // Cell (0, 0): an opaque red left half and a half-transparent right half (premultiplied grey 100 at 128).
  unsigned char* cell = DWD_GetTileMemory(cache.get(), 0, 0, 0);
  for (int r = 0; r < 64; ++r) {
    for (int c = 0; c < 64; ++c) {
      unsigned char* p = cell + (r * 64 + c) * 4;
      const unsigned char opaque[4] = {255, 0, 0, 255}, half[4] = {100, 100, 100, 128};
      std::memcpy(p, c < 32 ? opaque : half, 4);
    }
  }
  // A 64 x 1 row on layer row 5: transparent at column 0, blue at 50% elsewhere.
  std::vector<unsigned char> row(64 * 4);
  for (int c = 0; c < 64; ++c) {
    const unsigned char px[4] = {0, 0, 128, static_cast<unsigned char>(c == 0 ? 0 : 128)};
    std::memcpy(&row[c * 4], px, 4);
  }
  ASSERT_EQ(0, ImportImageIntoCells(Access(2), row.data(), 64, 1, 0, 5, nullptr));
  // A transparent source leaves the cell; over opaque (k = 0) the source colour replaces, alpha stays 255.
  EXPECT_EQ((std::vector<unsigned char>{255, 0, 0, 255}), Pixel(0, 5));
  EXPECT_EQ((std::vector<unsigned char>{0, 0, 128, 255}), Pixel(1, 5));
  // Over alpha 128: k = 127; R, G = (100 * 127) >> 8 = 49, B = 128 + 49, A = 255 - ((127 * 127) >> 8) = 192.
  EXPECT_EQ((std::vector<unsigned char>{49, 49, 177, 192}), Pixel(40, 5));
  // Other rows keep their pixels.
  EXPECT_EQ((std::vector<unsigned char>{255, 0, 0, 255}), Pixel(0, 6));
}

TEST_F(CellTransfers, ZeroSizeImportTouchesNothing) {
  const auto image = PositionImage(4, 4);
  for (auto size : {std::make_pair(0, 4), std::make_pair(4, 0), std::make_pair(-3, 4)}) {
    EXPECT_EQ(0, ImportImageIntoCells(Access(1), image.data(), size.first, size.second, 30, 30, Recorder()));
  }
  EXPECT_TRUE(drawn.empty());
  CELL_STROKE_MAP map;
  cache->GetMaxStrokesInfo(map);
  EXPECT_TRUE(map.empty());
}

TEST_F(CellTransfers, ColourFillsWriteBytesAsGivenAndOnlyTheRectangleIsStored) {
  cache->SetCacheForPainting(1);
  ASSERT_EQ(0, FillCellsWithColor(Access(1), -1, 2, 0x11223344u, 2, 3, Recorder()));
  EXPECT_EQ(6u, drawn.size());
  for (const auto& cell : drawn) EXPECT_FALSE(cell.second);
  EXPECT_EQ((std::vector<unsigned char>{0x11, 0x22, 0x33, 0x44}), Pixel(-64, 128));
  EXPECT_EQ((std::vector<unsigned char>{0x11, 0x22, 0x33, 0x44}), Pixel(63, 319));
  drawn.clear();
  EXPECT_EQ(0, FillCellsWithColor(Access(1), 0, 0, 0xFFu, 0, 3, Recorder()));
  EXPECT_EQ(0, FillCellsWithColor(Access(1), 0, 0, 0xFFu, 3, 0, Recorder()));
  EXPECT_TRUE(drawn.empty());

  // A rectangle that covers a cell on both sides keeps the pixels outside it.
  ASSERT_EQ(0, FillRectWithColor(Access(1), DW_RECT{200, 10, 20, 4}, 0xAABBCCDDu, Recorder()));
  EXPECT_EQ((std::vector<unsigned char>{0xAA, 0xBB, 0xCC, 0xDD}), Pixel(200, 10));
  EXPECT_EQ((std::vector<unsigned char>{0xAA, 0xBB, 0xCC, 0xDD}), Pixel(219, 13));
  EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 0}), Pixel(199, 10));
  EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 0}), Pixel(220, 10));
  EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 0}), Pixel(205, 14));

  // Only the rectangle's cell went to the save thread.
  ASSERT_EQ(1, db->WaitFinfishSaving());
  doctest::RawDb raw(path);
  EXPECT_EQ(1, raw.Int("SELECT COUNT(*) FROM StrokesDataInfo"));
}

TEST_F(CellTransfers, TransformedRectangleIsTheWidenedBoundingBox) {
  struct Case {
    QVAffineTransform t;
    DW_RECT expected;
  } cases[] = {
      // Half a pixel out on each side, then rounded toward zero.
      {QVAffineTransformMakeIdentity(), {0, 0, 64, 32}},
      {QVAffineTransformMake(1, 0, 0, 1, 10.25f, -3), {9, -3, 65, 32}},
      {QVAffineTransformMake(0, 1, -1, 0, 0, 0), {-32, 0, 32, 64}},  // 90 degrees
  };
  for (const Case& c : cases) {
    DW_RECT out{};
    GetTransformedRect(DW_RECT{0, 0, 64, 32}, out, c.t);
    EXPECT_EQ(c.expected.left, out.left);
    EXPECT_EQ(c.expected.top, out.top);
    EXPECT_EQ(c.expected.width, out.width);
    EXPECT_EQ(c.expected.height, out.height);
  }
}

TEST_F(CellTransfers, IdentityWithOffsetMovesPixelsToDocumentCoordinates) {
  const auto image = PositionImage(64, 64);
  cache->SetCacheForPainting(1);
  ASSERT_EQ(0, ImportImageIntoCells(Access(1), image.data(), 64, 64, 0, 0, nullptr));
  ASSERT_EQ(1, db->WaitFinfishSaving());
  // The layer sits at offset (70, -10): its pixel (0, 0) shows at document (70, -10).
  cache->SetCacheForPainting(2);
  ASSERT_EQ(0, TransformCells(Access(2), DW_RECT{70, -10, 64, 64}, 70, -10, QVAffineTransformMakeIdentity(),
                              Recorder()));
  ASSERT_EQ(1, db->WaitFinfishSaving());
  EXPECT_EQ((std::vector<unsigned char>{0, 63, 7, 255}), Pixel(70, -10));
  EXPECT_EQ((std::vector<unsigned char>{63, 0, 7, 255}), Pixel(133, 53));
  EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 0}), Pixel(69, -10));
  // The old cell received nothing and holds zeros at the new stroke.
  EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 0}), Pixel(5, 5));
  EXPECT_EQ(2, cache->GetCellMaxStroke(0, 0));
}

TEST_F(CellTransfers, QuarterTurnMapsAColumnOfCellsOntoARow) {
  // Cells (0, 0) and (0, 1): a 64 x 128 column, marked by position.
  const auto image = PositionImage(64, 128);
  cache->SetCacheForPainting(1);
  ASSERT_EQ(0, ImportImageIntoCells(Access(1), image.data(), 64, 128, 0, 0, nullptr));
  ASSERT_EQ(1, db->WaitFinfishSaving());
  cache->SetCacheForPainting(2);
  // (x, y) -> (-y, x): the column lies along the negative x axis afterwards.
  const QVAffineTransform quarter = QVAffineTransformMake(0, 1, -1, 0, 0, 0);
  ASSERT_EQ(0, TransformCells(Access(2), DW_RECT{0, 0, 64, 128}, 0, 0, quarter, nullptr));
  ASSERT_EQ(1, db->WaitFinfishSaving());
  // Layer pixel (10, 20) (image column 10, row 127 - 20) lands at (-20, 10).
  const auto moved = Pixel(-20, 10);
  EXPECT_EQ(10, moved[0]);
  EXPECT_EQ(127 - 20, moved[1]);
  EXPECT_EQ(255, moved[3]);
  // The two old cells received nothing: zeros under stroke 2.
  EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 0}), Pixel(10, 20));
  EXPECT_EQ(2, cache->GetCellMaxStroke(0, 1));
  EXPECT_EQ(2, cache->GetCellMaxStroke(-1, 0));
  EXPECT_EQ(2, cache->GetCellMaxStroke(-2, 0));
}

TEST_F(CellTransfers, SingularNonFiniteOrHugeTransformsChangeNothing) {
  const auto image = PositionImage(64, 64);
  cache->SetCacheForPainting(1);
  ASSERT_EQ(0, ImportImageIntoCells(Access(1), image.data(), 64, 64, 0, 0, nullptr));
  ASSERT_EQ(1, db->WaitFinfishSaving());
  const float nan = std::nanf("");
  const QVAffineTransform refused[] = {
      QVAffineTransformMake(0, 0, 0, 0, 5, 5),               // singular
      QVAffineTransformMake(1, 2, 2, 4, 0, 0),               // singular, not zero
      QVAffineTransformMake(nan, 0, 0, 1, 0, 0),             // not a number
      QVAffineTransformMake(1, 0, 0, 1, INFINITY, 0),        // infinite
      QVAffineTransformMake(20000, 0, 0, 1, 0, 0),           // 1,280,000 pixels wide
      QVAffineTransformMake(1, 0, 0, 1, 0, 3e9f),            // beyond the cell index range
      QVAffineTransformMake(1, 0, 0, 1, 0, 1073741760.0f),   // past the last cell the canvas addresses
  };
  for (const QVAffineTransform& t : refused) {
    EXPECT_EQ(-1, TransformCells(Access(2), DW_RECT{0, 0, 64, 64}, 0, 0, t, Recorder()));
  }
  EXPECT_TRUE(drawn.empty());
  ASSERT_EQ(1, db->WaitFinfishSaving());
  doctest::RawDb raw(path);
  EXPECT_EQ(0, raw.Int("SELECT COUNT(*) FROM StrokesDataInfo WHERE StrokeID = 2"));
  EXPECT_EQ((std::vector<unsigned char>{5, 58, 7, 255}), Pixel(5, 5));
}
