// Cell history: the picture of a cell as of a stroke, the maps of a layer at a stroke and how they move with
// undo and redo, the redo cut, layer copies and image pastes.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>

#include "document/Database.h"
#include "tests/document/DocumentTestSupport.h"

using doctest::MakeCell;
using doctest::RawDb;
using doctest::TempDir;

namespace {

// One saved cell picture. ModelMap works on these rows alone, so its answers don't depend on the
// database.
struct Row {
  int stroke, x, y, layer;
};

// The history rule, applied to a list of rows.
CELL_STROKE_MAP ModelMap(const std::vector<Row>& rows, int stroke, int layer) {
  CELL_STROKE_MAP map;
  for (const Row& r : rows) {
    // Rows that don't count must be skipped before the map is touched, because the lookup below
    // creates an entry. A cell painted only after the stroke has to stay absent, not appear with
    // stroke 0.
    if (r.layer != layer || r.stroke > stroke) continue;
    // A cell seen for the first time starts at 0, which any stroke from 1 up replaces. With rows
    // at strokes 2 and 5 for one cell, asking for stroke 4 gives 2.
    int& entry = map[STROKE_POSXY{r.x, r.y}];
    if (r.stroke > entry) entry = r.stroke;
  }
  return map;
}

// Writes a map out as text, so that a failed comparison prints the cells and strokes of both
// sides. Equal maps must list their cells in the same order for this to work.
std::string Describe(const CELL_STROKE_MAP& map) {
  std::string out;
  for (const auto& e : map) {
    out += "(" + std::to_string(e.first.x) + "," + std::to_string(e.first.y) + ")=" + std::to_string(e.second) + " ";
  }
  return out;
}

}  // namespace

// Builds a random history on two layers, then checks three answers against each other at each
// step: the map derived from the previous one, the map read fresh from the database, and the
// model's.
TEST(CellHistory, SteppingThroughRandomHistoriesMatchesAFreshMap) {
  TempDir dir;
  const std::string path = dir.File("history.qvdb");
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen());
  // The fixed seed gives the same history on each run, so a failure can be repeated.
  std::mt19937 rng(1234);
  std::vector<Row> rows;
  constexpr int kStrokes = 80;
  for (int stroke = 1; stroke <= kStrokes; ++stroke) {
    const int layer = 1 + static_cast<int>(rng() % 2);
    const int cells = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < cells; ++i) {
      // The cast comes before the subtraction: the generator's values are unsigned and would wrap
      // below zero. Cells run from -3 to 2, so negative indexes are covered too.
      const int x = static_cast<int>(rng() % 6) - 3;
      const int y = static_cast<int>(rng() % 6) - 3;
      bool seen = false;
      // A stroke holds a cell at most once. The layer needs no comparison, since all cells of one
      // stroke share the layer drawn above.
      for (const Row& r : rows) seen |= r.stroke == stroke && r.x == x && r.y == y;
      if (seen) continue;
      rows.push_back({stroke, x, y, layer});
      auto cell = MakeCell(stroke, x, y);
      ASSERT_EQ(0, db.SaveCellInfo(cell.data(), x, y, stroke, layer));
    }
  }
  for (int layer = 1; layer <= 2; ++layer) {
    CELL_STROKE_MAP current;
    int at = kStrokes;
    ASSERT_EQ(0, db.GetMaxStrokesInfo(at, current, layer));
    ASSERT_EQ(Describe(ModelMap(rows, at, layer)), Describe(current));
    for (int step = 0; step < 60; ++step) {
      // Mostly short undo and redo steps, now and then a long jump.
      int delta = static_cast<int>(rng() % 9) - 4;
      // Every tenth step may jump up to 30 strokes either way; the others move by at most 4.
      if (step % 10 == 9) delta = static_cast<int>(rng() % 61) - 30;
      // Clamping keeps the target between 0, before the first stroke, and the last stroke. A step
      // can therefore also end where it began, which tests a move of zero length.
      const int next = std::max(0, std::min(kStrokes, at + delta));
      CELL_STROKE_MAP moved;
      ASSERT_EQ(0, db.GetStrokesInfoFrom(at, &current, next, &moved, layer));
      CELL_STROKE_MAP fresh;
      ASSERT_EQ(0, db.GetMaxStrokesInfo(next, fresh, layer));
      ASSERT_EQ(Describe(fresh), Describe(moved)) << "layer " << layer << " from " << at << " to " << next;
      ASSERT_EQ(Describe(ModelMap(rows, next, layer)), Describe(fresh));
      // The derived map, not the fresh one, is the start of the next step, so the walk chains
      // derived maps as a run of undo and redo does.
      current = moved;
      at = next;
    }
  }
  // Every cell reads back as the history rule says, picture included.
  std::vector<unsigned char> picture(kCellBytes);
  for (int stroke : {0, 17, 45, kStrokes}) {
    for (int layer = 1; layer <= 2; ++layer) {
      CELL_STROKE_MAP model = ModelMap(rows, stroke, layer);
      for (int y = -3; y < 3; ++y) {
        for (int x = -3; x < 3; ++x) {
          // The value -5 is no stroke, so it shows below that a lookup without a result leaves the
          // output alone.
          int found = -5;
          int rc = db.GetCellInfo(picture.data(), x, y, stroke, layer, &found);
          auto it = model.find(STROKE_POSXY{x, y});
          if (it == model.end()) {
            ASSERT_EQ(-1, rc);
            ASSERT_EQ(-5, found);
          } else {
            ASSERT_EQ(0, rc);
            ASSERT_EQ(it->second, found);
            ASSERT_EQ(MakeCell(found, x, y), picture);
          }
        }
      }
    }
  }
}

TEST(CellHistory, PendingPicturesCountAtOrBelowTheStroke) {
  TempDir dir;
  const std::string path = dir.File("pending.qvdb");
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen());
  auto two = MakeCell(2, 0, 0);
  ASSERT_EQ(0, db.SaveCellInfo(two.data(), 0, 0, 2, 1));
  // Stroke 2 has to be in the file before the lock is taken. The check at stroke 3 relies on
  // finding it there, beneath a newer queued picture.
  ASSERT_EQ(1, db.WaitFinfishSaving());

  // Another connection holds the write lock: the save thread cannot write, the cells stay queued.
  RawDb other(path);
  // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first write.
  ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE;"));
  auto four = MakeCell(4, 0, 0);
  auto six = MakeCell(6, 0, 0);
  ASSERT_EQ(0, db.SaveCellInfo(four.data(), 0, 0, 4, 1));
  ASSERT_EQ(0, db.SaveCellInfo(six.data(), 0, 0, 6, 2));

  struct Case {
    int stroke, layer, rc, found;
    const std::vector<unsigned char>* picture;
  };
  // At stroke 5 the queued picture 4 wins over the stored 2; at stroke 3 the queued one is too new
  // and the stored one counts. Layer 2 has nothing before stroke 6, so asking it at 5 finds
  // nothing.
  const Case cases[] = {{5, 1, 0, 4, &four}, {3, 1, 0, 2, &two}, {9, 2, 0, 6, &six}, {5, 2, -1, -5, nullptr},
                        {1, 1, -1, -5, nullptr}};
  // Runs the same cases twice, with the pictures queued and then written: the move into the file
  // must not change an answer.
  auto check = [&](const char* when) {
    for (const Case& c : cases) {
      std::vector<unsigned char> picture(kCellBytes);
      int found = -5;
      EXPECT_EQ(c.rc, db.GetCellInfo(picture.data(), 0, 0, c.stroke, c.layer, &found)) << when << " " << c.stroke;
      EXPECT_EQ(c.found, found) << when << " " << c.stroke;
      if (c.picture) {
        EXPECT_EQ(*c.picture, picture) << when << " " << c.stroke;
      }
    }
  };
  check("queued");
  EXPECT_EQ(-1, db.WaitFinfishSaving());
  EXPECT_EQ(SQLITE_BUSY, db.GetSaveError());
  ASSERT_TRUE(other.Exec("COMMIT;"));
  // The failed save must not lose the queued pictures. Once the lock is released the loop polls
  // until they are written, sleeping at most about 3 seconds in all.
  for (int i = 0; i < 300 && db.WaitFinfishSaving() != 1; ++i) usleep(10000);
  ASSERT_EQ(1, db.WaitFinfishSaving());
  check("written");
}

TEST(CellHistory, RedoCutKeepsTheStrokeItContinuesFrom) {
  TempDir dir;
  const std::string path = dir.File("cut.qvdb");
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen());
  // Strokes 1 to 4, each a begin, a point and an end event.
  int index = 0;
  // Stroke s gets events 3s - 2 to 3s, so stroke 2 ends at event 6 and stroke 3 begins at event 7.
  // The brush event after the loop is number 13.
  for (int stroke = 1; stroke <= 4; ++stroke) {
    auto cell = MakeCell(stroke, 0, 0);
    ASSERT_EQ(0, db.SaveCellInfo(cell.data(), 0, 0, stroke, 1));
    for (int cls : {10, 5, 11}) {
      myeventinfo event;
      event.EventIndex = ++index;
      event.EventClass = cls;
      event.StrokeID = stroke;
      event.Para1 = 1;
      ASSERT_EQ(0, db.SaveEventInfo(&event));
    }
  }
  myeventinfo brush;
  brush.EventIndex = ++index;
  brush.EventClass = 8;  // a brush setting after the strokes survives the cut
  brush.StrokeID = 5;
  ASSERT_EQ(0, db.SaveEventInfo(&brush));

  // Undo back to the end of stroke 2 (event 6), then a new action cuts the branch.
  const int current = 6;
  EXPECT_EQ(2, db.GetStrokeFromEventIndex(current));
  const int keep = db.GetMaxStrokeClassFromEventIndex(current);
  EXPECT_EQ(2, keep);
  ASSERT_EQ(0, db.DeleteAboveStrokes(keep));
  // Removes events 7 to 12, those of strokes 3 and 4, but leaves the brush event 13. The highest
  // event index therefore stays 13 after the cut.
  ASSERT_EQ(0, db.DeleteAboveEvents(current));
  EXPECT_EQ(2, db.GetMaxStroke(-1));
  // A null buffer asks only whether the picture exists.
  EXPECT_EQ(0, db.GetCellInfoDirect(nullptr, 0, 0, 2));
  EXPECT_EQ(-1, db.GetCellInfoDirect(nullptr, 0, 0, 3));
  EXPECT_EQ(brush.EventIndex, db.GetMaxEventIndex());
  EXPECT_EQ(-1, db.GetEventClassFromEventIndex(7));
  EXPECT_EQ(8, db.GetEventClassFromEventIndex(brush.EventIndex));
}

TEST(CellHistory, CopyPasteAndBounds) {
  TempDir dir;
  const std::string path = dir.File("copy.qvdb");
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen());
  // Starting from 9 shows that the call writes the four values even for an empty layer.
  int left = 9, top = 9, right = 9, bottom = 9;
  ASSERT_EQ(0, db.GetBoundRect(left, top, right, bottom, 1, -1));
  EXPECT_EQ(0, left + top + right + bottom);

  for (int stroke = 1; stroke <= 3; ++stroke) {
    auto cell = MakeCell(stroke, stroke - 2, 1);
    ASSERT_EQ(0, db.SaveCellInfo(cell.data(), stroke - 2, 1, stroke, 1));
  }
  // Bounds are cell indexes with both ends included. As of stroke 2 only cells -1 and 0 are
  // painted; stroke 3 would add cell 1.
  ASSERT_EQ(0, db.GetBoundRect(left, top, right, bottom, 1, 2));
  EXPECT_EQ(-1, left);
  EXPECT_EQ(0, right);
  EXPECT_EQ(1, top);
  // One stroke's own cells only.
  ASSERT_EQ(0, db.GetStrokeBoundRect(3, left, top, right, bottom));
  EXPECT_EQ(1, left);
  EXPECT_EQ(1, right);

  // Copying a layer onto itself adds no stroke. Copying to another layer puts the newest picture
  // of each cell under one new stroke, here 4.
  ASSERT_EQ(0, db.CopyLayer(1, 1));
  EXPECT_EQ(3, db.GetMaxStroke(-1));
  ASSERT_EQ(0, db.CopyLayer(1, 5));
  EXPECT_EQ(4, db.GetMaxStroke(5));
  std::vector<unsigned char> picture(kCellBytes);
  for (int x = -1; x <= 1; ++x) {
    ASSERT_EQ(0, db.GetCellInfoDirect(picture.data(), x, 1, 4));
    // Cell x was painted by stroke x + 2, so cell -1 must hold the picture of stroke 1.
    EXPECT_EQ(MakeCell(x + 2, x, 1), picture);
  }

  // An image of 64 x 64 at x = 64 covers cell 1; cell 2 holds the pixel just past it and stays empty.
  std::vector<unsigned char> image(64 * 64 * 4);
  for (size_t i = 0; i < image.size(); i += 4) {
    image[i] = 200;
    image[i + 3] = 255;
  }
  ASSERT_EQ(0, db.PasteImageDataToLayer(64, 0, 7, image.data(), 64, 64, 9));
  CELL_STROKE_MAP map;
  ASSERT_EQ(0, db.GetMaxStrokesInfo(9, map, 7));
  // The pixel just past the image counts on both axes, which makes 2 x 2 cells.
  EXPECT_EQ(4u, map.size());
  ASSERT_EQ(0, db.GetCellInfoDirect(picture.data(), 1, 0, 9));
  EXPECT_EQ(image, picture);
  ASSERT_EQ(0, db.GetCellInfoDirect(picture.data(), 2, 0, 9));
  EXPECT_EQ(std::vector<unsigned char>(kCellBytes, 0), picture);

  // A half-transparent image goes under a stored opaque-ish pixel: stored + image * (255 - stored alpha) / 256.
  std::vector<unsigned char> stored(kCellBytes, 0);
  for (size_t i = 0; i < stored.size(); i += 4) {
    stored[i + 1] = 100;
    stored[i + 3] = 127;
  }
  // The paste below uses the same stroke, so its result replaces this picture under stroke 10.
  ASSERT_EQ(0, db.SaveCellInfo(stored.data(), 0, 0, 10, 8));
  ASSERT_EQ(0, db.PasteImageDataToLayer(0, 0, 8, image.data(), 64, 64, 10));
  ASSERT_EQ(0, db.GetCellInfoDirect(picture.data(), 0, 0, 10));
  // Red is 0 + (200 * 128 >> 8) = 100, and green stays 100 because the image has none. Alpha must
  // reach 255, while the same sum would give 127 + 127 = 254.
  EXPECT_EQ((200 * 128) >> 8, picture[0]);
  EXPECT_EQ(100, picture[1]);
  EXPECT_EQ(255, picture[3]);
  EXPECT_EQ(-1, db.PasteImageDataToLayer(0, 0, 8, image.data(), 0, 64, 10));
}

TEST(CellHistory, DamagedPictureRowsReadAsAbsent) {
  TempDir dir;
  const std::string path = dir.File("short.qvdb");
  { CDatabase db(path.c_str(), 8000); }
  {
    RawDb raw(path);
    // The three rows hold too few bytes, one byte too many and no picture at all. They are written
    // directly to the table, and the connection closes before the database is opened again.
    ASSERT_TRUE(raw.InsertCell(1, 0, 0, 1, std::vector<unsigned char>(100, 7)));
    ASSERT_TRUE(raw.InsertCell(2, 1, 0, 1, std::vector<unsigned char>(kCellBytes + 1, 7)));
    ASSERT_TRUE(raw.Exec("INSERT INTO StrokesDataInfo VALUES(3, 2, 0, 1, NULL)"));
  }
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen());
  std::vector<unsigned char> picture(kCellBytes, 1);
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(-1, db.GetCellInfo(picture.data(), x, 0, 10, 1, nullptr)) << x;
    EXPECT_EQ(-1, db.GetCellInfoDirect(picture.data(), x, 0, x + 1)) << x;
  }
  std::map<STROKE_POS, void*, stroke_cmp> cells;
  // A damaged row is left out of the result and doesn't make the call fail.
  EXPECT_EQ(0, db.GetStrokeInfo(1, true, cells));
  EXPECT_TRUE(cells.empty());
}

TEST(CellHistory, CellStreamReadsTheNewestPicturesOfARectangleInSteps) {
  TempDir dir;
  const std::string path = dir.File("stream.qvdb");
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen());
  for (int stroke = 1; stroke <= 3; ++stroke) {
    for (int x = 0; x < 4; ++x) {
      auto cell = MakeCell(stroke, x, 0);
      ASSERT_EQ(0, db.SaveCellInfo(cell.data(), x, 0, stroke, 1));
    }
  }
  // Cells 1 to 3 of row 0 (both ends included), as of stroke 2.
  void* stream = db.BeginGetCellsInfo(2, DW_RECT{1, 0, 2, 0});
  ASSERT_NE(nullptr, stream);
  std::vector<CELL_ITEM> items;
  std::mutex itemsMutex;
  std::atomic<bool> cancel{false};
  // Each call appends at most two cells and returns how many it added, so three cells come as 2, 1
  // and then 0 for the end.
  EXPECT_EQ(2, db.GetNextCellsInfo(stream, items, 2, &itemsMutex, &cancel));
  EXPECT_EQ(1, db.GetNextCellsInfo(stream, items, 2, &itemsMutex, &cancel));
  EXPECT_EQ(0, db.GetNextCellsInfo(stream, items, 2, &itemsMutex, &cancel));
  ASSERT_EQ(3u, items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(2, items[i].status);
    EXPECT_EQ(static_cast<int>(i) + 1, items[i].x);
    EXPECT_EQ(MakeCell(2, items[i].x, 0), std::vector<unsigned char>(items[i].pixels, items[i].pixels + kCellBytes));
  }
  EXPECT_EQ(0, db.EndGetCellsInfo(stream));

  stream = db.BeginGetCellsInfo(3, DW_RECT{0, 0, 3, 0});
  cancel = true;
  // A set cancel flag gives -1 and adds nothing, so the list keeps its three earlier items. A
  // request for zero cells returns 0 even then.
  EXPECT_EQ(-1, db.GetNextCellsInfo(stream, items, 5, &itemsMutex, &cancel));
  EXPECT_EQ(0, db.GetNextCellsInfo(stream, items, 0, &itemsMutex, &cancel));
  EXPECT_EQ(3u, items.size());
  // A cancelled stream still has to be ended.
  EXPECT_EQ(0, db.EndGetCellsInfo(stream));
}
