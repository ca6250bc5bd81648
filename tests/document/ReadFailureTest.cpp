// Reads that fail are never empty cells: a locked file or a damaged page gives an error, the cache lends no
// buffer to paint on, and while writes fail the map queries answer from the queue instead of the stale file.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "document/CellBufferCache.h"
#include "tests/document/DocumentTestSupport.h"

using doctest::MakeCell;
using doctest::RawDb;
using doctest::TempDir;

namespace {

// A document with pictures of layer 1 at (0,0) stroke 1, (1,0) stroke 2 and (0,1) stroke 3.
std::string MakeDocument(const TempDir& dir) {
  const std::string path = dir.File("doc.qvdb");
  CDatabase db(path.c_str(), 8000);
  EXPECT_TRUE(db.IsOpen());
  const int cells[][3] = {{1, 0, 0}, {2, 1, 0}, {3, 0, 1}};
  for (const auto& c : cells) {
    auto picture = MakeCell(c[0], c[1], c[2]);
    EXPECT_EQ(0, db.SaveCellInfo(picture.data(), c[1], c[2], c[0], 1));
  }
  return path;
}

}  // namespace

// Another connection holding the file's lock: every read reports the failure, nothing reads as "no cell", and
// once the lock goes the real pictures come back (a stroke made meanwhile had nothing to paint on).
TEST(ReadFailure, LockedFileGivesErrorsNotBlankCells) {
  TempDir dir;
  const std::string path = MakeDocument(dir);
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen());
  ASSERT_EQ(0, db.ExecuteStatement("PRAGMA busy_timeout = 50"));  // the default waits seconds for the lock

  RawDb other(path);
  ASSERT_TRUE(other.Exec("BEGIN EXCLUSIVE"));
  std::vector<unsigned char> picture(kCellBytes);
  EXPECT_EQ(CDatabase::kReadFailed, db.GetCellInfo(picture.data(), 0, 0, 5, 1, nullptr));
  EXPECT_EQ(CDatabase::kReadFailed, db.GetCellInfoDirect(picture.data(), 0, 0, 1));
  CELL_STROKE_MAP map;
  EXPECT_EQ(-1, db.GetMaxStrokesInfo(5, map, 1));
  {
    // A cache made while the map cannot be read lends nothing until it can.
    CCellBufferCache cache(&db, 1, 3, 256, 0, 0);
    cache.SetCacheForPainting(4);
    EXPECT_EQ(nullptr, DWD_GetTileMemory(&cache, 0, 0, 0));
    EXPECT_EQ(-1, cache.GetCellMaxStroke(0, 0));
    ASSERT_TRUE(other.Exec("COMMIT"));
    unsigned char* tile = DWD_GetTileMemory(&cache, 0, 0, 1);
    ASSERT_NE(nullptr, tile);
    EXPECT_EQ(0, std::memcmp(MakeCell(1, 0, 0).data(), tile, kCellBytes));
    EXPECT_EQ(3, cache.GetCellMaxStroke(0, 1));
  }
  {
    // A cache whose map was read, then a cell that cannot be: no buffer, no mark in the map.
    CCellBufferCache cache(&db, 1, 3, 256, 0, 0);
    cache.SetCacheForPainting(4);
    ASSERT_TRUE(other.Exec("BEGIN EXCLUSIVE"));
    EXPECT_EQ(nullptr, DWD_GetTileMemory(&cache, 1, 0, 0));
    EXPECT_EQ(2, cache.GetCellMaxStroke(1, 0));
    ASSERT_TRUE(other.Exec("COMMIT"));
    unsigned char* tile = DWD_GetTileMemory(&cache, 1, 0, 0);
    ASSERT_NE(nullptr, tile);
    EXPECT_EQ(0, std::memcmp(MakeCell(2, 1, 0).data(), tile, kCellBytes));
  }
}

// A damaged page of the cell table: the open or the read fails with a message, never an empty layer.
TEST(ReadFailure, DamagedPageFailsTheReadNotEmptiesTheLayer) {
  TempDir dir;
  const std::string path = MakeDocument(dir);
  long long root = 0;
  long long pageSize = 0;
  {
    RawDb raw(path);
    root = raw.Int("SELECT rootpage FROM sqlite_master WHERE name = 'StrokesDataInfo'");
    pageSize = raw.Int("PRAGMA page_size");
  }
  ASSERT_GT(root, 1);
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp((root - 1) * pageSize);
    const std::string garbage(static_cast<size_t>(pageSize), '\xEE');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  }
  CDatabase db(path.c_str(), 8000);
  if (!db.IsOpen()) {
    EXPECT_FALSE(db.GetOpenError().empty());
    return;
  }
  std::vector<unsigned char> picture(kCellBytes);
  EXPECT_EQ(CDatabase::kReadFailed, db.GetCellInfo(picture.data(), 0, 0, 5, 1, nullptr));
  CCellBufferCache cache(&db, 1, 3, 256, 0, 0);
  EXPECT_EQ(nullptr, DWD_GetTileMemory(&cache, 0, 0, 0));
}

// Writes failing with four cells and an event queued: the map queries count the queued cells, the event
// queries report the failure; nothing answers from the stale file as if it were complete.
TEST(ReadFailure, QueriesCountQueuedCellsWhileWritesFail) {
  TempDir dir;
  const std::string path = dir.File("full.qvdb");
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen());
  auto first = MakeCell(1, 0, 0);
  ASSERT_EQ(0, db.SaveCellInfo(first.data(), 0, 0, 1, 1));
  ASSERT_EQ(1, db.WaitFinfishSaving());
  const int pages = static_cast<int>(RawDb(path).Int("PRAGMA page_count"));
  ASSERT_EQ(0, db.ExecuteStatement(("PRAGMA max_page_count = " + std::to_string(pages)).c_str()));
  for (int stroke = 2; stroke <= 5; ++stroke) {
    auto cell = MakeCell(stroke, stroke, -stroke);
    ASSERT_EQ(0, db.SaveCellInfo(cell.data(), stroke, -stroke, stroke, 1));
  }
  myeventinfo event;
  event.EventIndex = 1;
  event.EventClass = 11;
  event.StrokeID = 5;
  ASSERT_EQ(0, db.SaveEventInfo(&event));
  ASSERT_EQ(-1, db.WaitFinfishSaving());

  EXPECT_EQ(5, db.GetMaxStroke(1));
  EXPECT_EQ(5, db.GetMaxStroke(-1));
  CELL_STROKE_MAP map;
  ASSERT_EQ(0, db.GetMaxStrokesInfo(4, map, 1));
  EXPECT_EQ(4u, map.size());
  EXPECT_EQ(4, map[(STROKE_POSXY{4, -4})]);
  CELL_STROKE_MAP derived;
  ASSERT_EQ(0, db.GetStrokesInfoFrom(4, &map, 5, &derived, 1));
  EXPECT_EQ(5u, derived.size());
  int left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_EQ(0, db.GetBoundRect(left, top, right, bottom, 1, -1));
  EXPECT_EQ((std::vector<int>{0, -5, 5, 0}), (std::vector<int>{left, top, right, bottom}));
  EXPECT_EQ(-1, db.GetMaxEventIndex());
  EXPECT_EQ(-1, db.DeleteAboveStrokes(3));

  ASSERT_EQ(0, db.ExecuteStatement("PRAGMA max_page_count = 1073741823"));
}
