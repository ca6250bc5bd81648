// The cell cache: tile memory for the brush engine, pictures at the current stroke through undo and redo, and
// the cache shared by a painting thread and a refresh thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "brush/TileMemory.h"
#include "document/CellBufferCache.h"
#include "tests/document/DocumentTestSupport.h"

using doctest::MakeCell;
using doctest::TempDir;

namespace {

class CellCache : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.File("cache.qvdb");
    db = std::make_unique<CDatabase>(path.c_str(), 8000);
    ASSERT_TRUE(db->IsOpen());
  }
  // What a paint layer does for one stroke: paint into the tile memory and queue the cell.
  void PaintStroke(CCellBufferCache& cache, int stroke, int x, int y) {
    cache.SetCacheForPainting(stroke);
    unsigned char* tile = DWD_GetTileMemory(&cache, x, y, 0);
    ASSERT_NE(nullptr, tile);
    auto picture = MakeCell(stroke, x, y);
    std::memcpy(tile, picture.data(), kCellBytes);
    ASSERT_EQ(0, db->SaveCellInfo(tile, x, y, stroke, cache.GetLayerID()));
  }

  TempDir dir;
  std::string path;
  std::unique_ptr<CDatabase> db;
};

}  // namespace

TEST_F(CellCache, TileMemoryOfAnEmptyCellIsZeroAndOnlyWritesMarkIt) {
  CCellBufferCache cache(db.get(), 1, 0, 256, 0, 0);
  unsigned char* readOnly = DWD_GetTileMemory(&cache, 3, -2, 1);
  ASSERT_NE(nullptr, readOnly);
  EXPECT_EQ(std::vector<unsigned char>(kCellBytes, 0), std::vector<unsigned char>(readOnly, readOnly + kCellBytes));
  EXPECT_EQ(-1, cache.GetCellMaxStroke(3, -2));
  std::vector<unsigned char> copy(kCellBytes);
  // A zero buffer is cached, but the layer is still empty there.
  EXPECT_EQ(-1, cache.GetCellBuffer(3, -2, 0, copy.data()));

  cache.SetCacheForPainting(1);
  // The brush engine reaches the same memory through its provider.
  unsigned char* writable = DW_FetchTileMemory(&cache, 3, -2, 0);
  EXPECT_EQ(readOnly, writable);
  EXPECT_EQ(1, cache.GetCellMaxStroke(3, -2));
  writable[5] = 77;
  ASSERT_EQ(0, cache.GetCellBuffer(3, -2, 1, copy.data()));
  EXPECT_EQ(77, copy[5]);
  EXPECT_EQ(nullptr, DWD_GetTileMemory(nullptr, 0, 0, 0));
}

TEST_F(CellCache, UndoAndRedoShowThePictureOfEachStroke) {
  CCellBufferCache cache(db.get(), 2, 0, 256, 0, 0);
  for (int stroke = 1; stroke <= 12; ++stroke) PaintStroke(cache, stroke, stroke % 3, 0);
  PaintStroke(cache, 13, 5, 5);

  // Step back one stroke at a time (derived maps), then jump (fresh maps), then forward again.
  for (int target : {12, 11, 10, 9, 2, 1, 0, 7, 13}) {
    ASSERT_EQ(0, cache.SetCache(target));
    for (int x = 0; x < 3; ++x) {
      int newest = 0;
      for (int s = 1; s <= std::min(target, 12); ++s) {
        if (s % 3 == x) newest = s;
      }
      EXPECT_EQ(newest ? newest : -1, cache.GetCellMaxStroke(x, 0)) << "at " << target;
      unsigned char* tile = DWD_GetTileMemory(&cache, x, 0, 1);
      auto want = newest ? MakeCell(newest, x, 0) : std::vector<unsigned char>(kCellBytes, 0);
      EXPECT_EQ(want, std::vector<unsigned char>(tile, tile + kCellBytes)) << "cell " << x << " at " << target;
    }
  }
  CELL_STROKE_MAP map;
  cache.GetMaxStrokesInfo(map);
  EXPECT_EQ(4u, map.size());

  // A cell whose picture did not change between the two strokes keeps its buffer; one that changed does not.
  ASSERT_EQ(0, cache.SetCache(12));
  unsigned char* unchanged = DWD_GetTileMemory(&cache, 1, 0, 1);  // newest picture: stroke 10
  DWD_GetTileMemory(&cache, 0, 0, 1);                              // stroke 12, stale after the undo
  ASSERT_EQ(0, cache.SetCache(11));
  EXPECT_EQ(unchanged, DWD_GetTileMemory(&cache, 1, 0, 1));
  unsigned char* older = DWD_GetTileMemory(&cache, 0, 0, 1);
  EXPECT_EQ(MakeCell(9, 0, 0), std::vector<unsigned char>(older, older + kCellBytes));

  ASSERT_EQ(0, cache.RemoveCache(true, 4));
  EXPECT_EQ(0u, cache.GetCachedCellCount());
  EXPECT_EQ(4, cache.GetCellMaxStroke(1, 0));
  EXPECT_EQ(-1, cache.GetCellMaxStroke(5, 5));
}

TEST_F(CellCache, PixelsAndCentreMoves) {
  CCellBufferCache cache(db.get(), 1, 0, 256, 0, 0);
  PaintStroke(cache, 1, -1, -1);
  unsigned int value = 0;
  ASSERT_EQ(0, cache.GetPixelValue(-1, -1, 1, &value));
  auto picture = MakeCell(1, -1, -1);
  unsigned int want = 0;
  std::memcpy(&want, picture.data() + (63 * 64 + 63) * 4, 4);
  EXPECT_EQ(want, value);

  unsigned char* before = DWD_GetTileMemory(&cache, -1, -1, 1);
  ASSERT_EQ(0, cache.SetCacheCenter(10, -4));
  EXPECT_EQ(before, DWD_GetTileMemory(&cache, -1, -1, 1));
  // A cell only in the file is read from there, at the stroke asked for.
  ASSERT_EQ(0, cache.RemoveCache(false, -1));
  ASSERT_EQ(0, cache.GetPixelValue(-64, -1, 1, &value));
  std::memcpy(&want, picture.data() + (63 * 64) * 4, 4);
  EXPECT_EQ(want, value);
  EXPECT_EQ(-1, cache.GetPixelValue(640, 0, 1, &value));
}

TEST_F(CellCache, PaintingAndRefreshingThreadsShareTheCache) {
  CCellBufferCache cache(db.get(), 3, 0, 256, 0, 0);
  std::atomic<bool> done{false};
  std::atomic<long> reads{0};
  // Pixels of lent tile memory are written without the cache lock, so the canvas stops refreshing while a
  // stroke paints; the gate stands for that. Undo, redo, reloads and view moves run beside the refresh.
  std::mutex strokeGate;
  std::thread refresh([&] {
    std::vector<unsigned char> copy(kCellBytes);
    while (!done.load()) {
      std::lock_guard<std::mutex> gate(strokeGate);
      CELL_STROKE_MAP map;
      cache.GetMaxStrokesInfo(map);
      for (const auto& entry : map) {
        if (cache.GetCellBuffer(entry.first.x, entry.first.y, entry.second, copy.data()) == 0) ++reads;
      }
      unsigned int pixel;
      cache.GetPixelValue(70, 70, 1, &pixel);
    }
  });
  for (int stroke = 1; stroke <= 60; ++stroke) {
    {
      std::lock_guard<std::mutex> gate(strokeGate);
      PaintStroke(cache, stroke, stroke % 5, stroke % 4);
    }
    if (stroke % 7 == 0) {
      cache.SetCache(stroke - 3);
      cache.SetCache(stroke);
    }
    cache.SetCacheCenter(stroke % 3, 0);
    if (stroke % 20 == 0) cache.RemoveCache(true, stroke);
    std::this_thread::yield();
  }
  for (int i = 0; i < 2000 && reads.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  done = true;
  refresh.join();
  EXPECT_GT(reads.load(), 0);
  CELL_STROKE_MAP fresh;
  ASSERT_EQ(0, db->GetMaxStrokesInfo(60, fresh, 3));
  CELL_STROKE_MAP cached;
  cache.GetMaxStrokesInfo(cached);
  EXPECT_EQ(fresh.size(), cached.size());
  for (const auto& entry : fresh) EXPECT_EQ(entry.second, cache.GetCellMaxStroke(entry.first.x, entry.first.y));
}

// Cells at the far ends of the coordinate range are ordered around the centre without overflow.
TEST_F(CellCache, FarCellsKeepTheirOwnBuffers) {
  CCellBufferCache cache(db.get(), 1, 1, 256, 0, 0);
  cache.SetCacheForPainting(1);
  const STROKE_POSXY cells[] = {
      {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}, {INT32_MIN, INT32_MAX}, {0, 0}, {1, -1}};
  for (size_t i = 0; i < std::size(cells); ++i) {
    unsigned char* tile = DWD_GetTileMemory(&cache, cells[i].x, cells[i].y, 0);
    ASSERT_NE(nullptr, tile);
    tile[0] = static_cast<unsigned char>(i + 1);
  }
  cache.SetCacheCenter(INT32_MAX, INT32_MIN);
  EXPECT_EQ(std::size(cells), cache.GetCachedCellCount());
  for (size_t i = 0; i < std::size(cells); ++i) {
    EXPECT_EQ(i + 1, DWD_GetTileMemory(&cache, cells[i].x, cells[i].y, 1)[0]) << i;
  }
}
