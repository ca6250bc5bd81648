// The save thread: nothing queued is lost at close or on a crash, queries see what was just queued, and a
// failed write is reported and retried rather than dropped.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "document/Database.h"
#include "tests/document/DocumentTestSupport.h"

using doctest::MakeCell;
using doctest::MakeEvent;
using doctest::RawDb;
using doctest::TempDir;

TEST(SaveThread, EveryCellQueuedBeforeCloseIsInTheFile) {
  TempDir dir;
  const std::string path = dir.File("many.qvdb");
  constexpr int kCells = 10000;
  {
    CDatabase db(path.c_str(), 8000);
    ASSERT_TRUE(db.IsOpen());
    std::vector<unsigned char> cell(kCellBytes);
    for (int i = 0; i < kCells; ++i) {
      // The first and last bytes tell which cell this is.
      std::memcpy(cell.data(), &i, sizeof i);
      std::memcpy(cell.data() + kCellBytes - sizeof i, &i, sizeof i);
      ASSERT_EQ(0, db.SaveCellInfo(cell.data(), i % 100, i / 100, 1 + i % 7, 1));
    }
  }
  RawDb raw(path);
  EXPECT_EQ(kCells, raw.Int("SELECT COUNT(*) FROM StrokesDataInfo"));
  EXPECT_EQ(kCells, raw.Int("SELECT COUNT(*) FROM StrokesDataInfo WHERE length(getData) = 16384"));
  EXPECT_EQ(9999, raw.Int("SELECT posX + 100 * posY FROM StrokesDataInfo WHERE hex(substr(getData, 1, 4)) = "
                          "'0F270000' AND hex(substr(getData, 16381, 4)) = '0F270000'"));
}

TEST(SaveThread, QueriesSeeWhatWasJustQueued) {
  TempDir dir;
  const std::string path = dir.File("fresh.qvdb");
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen());
  std::vector<unsigned char> picture(kCellBytes);
  for (int stroke = 1; stroke <= 200; ++stroke) {
    auto cell = MakeCell(stroke, stroke % 5, 0);
    ASSERT_EQ(0, db.SaveCellInfo(cell.data(), stroke % 5, 0, stroke, 2));
    // Whether still queued, being written or written: the newest picture at or below the stroke is found.
    int found = 0;
    ASSERT_EQ(0, db.GetCellInfo(picture.data(), stroke % 5, 0, stroke, 2, &found));
    ASSERT_EQ(stroke, found);
    ASSERT_EQ(cell, picture);
    ASSERT_EQ(0, db.GetCellInfoDirect(picture.data(), stroke % 5, 0, stroke));
    ASSERT_EQ(cell, picture);
    // Queries that read the file wait for the write under way.
    ASSERT_EQ(stroke, db.GetMaxStroke(2));
  }
  CELL_STROKE_MAP map;
  ASSERT_EQ(0, db.GetMaxStrokesInfo(1000, map, 2));
  EXPECT_EQ(5u, map.size());
  EXPECT_EQ(200, (map[STROKE_POSXY{0, 0}]));
}

TEST(SaveThread, EventsQueuedAreSeenByTheNextUndoStep) {
  TempDir dir;
  const std::string path = dir.File("events.qvdb");
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen());
  for (int round = 0; round < 50; ++round) {
    const int base = round * 3;
    for (int i = 1; i <= 3; ++i) {
      myeventinfo event;
      event.EventIndex = base + i;
      event.EventClass = i == 3 ? 11 : 5;
      event.StrokeID = round + 1;
      event.Para1 = 1;
      ASSERT_EQ(0, db.SaveEventInfo(&event));
    }
    // An undo right after the stroke ended walks back from the newest event.
    myeventinfo last;
    last.EventIndex = -1;
    ASSERT_EQ(base + 3, db.GetLastEventInfo(&last, base + 4, false));
    ASSERT_EQ(11, last.EventClass);
    ASSERT_EQ(base + 3, db.GetMaxEventIndex());
  }
}

TEST(SaveThread, SameCellQueuedTwiceKeepsTheLaterPictureAndFirstLayer) {
  TempDir dir;
  const std::string path = dir.File("twice.qvdb");
  {
    CDatabase db(path.c_str(), 8000);
    ASSERT_TRUE(db.IsOpen());
    // Many rewrites of a few keys while the thread writes them: the last picture of each key must win.
    for (int round = 0; round < 300; ++round) {
      for (int x = 0; x < 3; ++x) {
        auto cell = MakeCell(round, x, 0);
        ASSERT_EQ(0, db.SaveCellInfo(cell.data(), x, 0, 7, round == 0 ? 3 : 4));
      }
    }
  }
  CDatabase db(path.c_str(), 8000);
  std::vector<unsigned char> picture(kCellBytes);
  for (int x = 0; x < 3; ++x) {
    ASSERT_EQ(0, db.GetCellInfoDirect(picture.data(), x, 0, 7));
    EXPECT_EQ(MakeCell(299, x, 0), picture);
  }
  RawDb raw(path);
  EXPECT_EQ(3, raw.Int("SELECT COUNT(*) FROM StrokesDataInfo"));
}

TEST(SaveThread, FailedWritesAreReportedKeptAndRetried) {
  TempDir dir;
  const std::string path = dir.File("full.qvdb");
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen());
  // Every failed write is reported with its code, and the first write that goes through again with 0.
  std::mutex codesMutex;
  std::vector<int> codes;
  auto reportedCodes = [&] {
    std::lock_guard<std::mutex> lock(codesMutex);
    return codes;
  };
  db.SetSaveErrorCallback([&](int code, const std::string&) {
    std::lock_guard<std::mutex> lock(codesMutex);
    codes.push_back(code);
  });
  // A full disk: the file may not grow past its present size.
  const int pages = static_cast<int>(RawDb(path).Int("PRAGMA page_count"));
  ASSERT_EQ(0, db.ExecuteStatement(("PRAGMA max_page_count = " + std::to_string(pages + 2)).c_str()));
  for (int i = 0; i < 20; ++i) {
    auto cell = MakeCell(1, i, 0);
    ASSERT_EQ(0, db.SaveCellInfo(cell.data(), i, 0, 1, 1));
  }
  myeventinfo event;
  event.EventIndex = 1;
  event.EventClass = 3;
  ASSERT_EQ(0, db.SaveEventInfo(&event));

  EXPECT_EQ(-1, db.WaitFinfishSaving());
  std::string message;
  EXPECT_EQ(SQLITE_FULL, db.GetSaveError(&message));
  EXPECT_TRUE(db.SaveFailedForRoom());
  EXPECT_FALSE(message.empty());
  EXPECT_FALSE(db.BeSaved());
  // The queued pictures are still there for the cache.
  std::vector<unsigned char> picture(kCellBytes);
  ASSERT_EQ(0, db.GetCellInfo(picture.data(), 19, 0, 5, 1, nullptr));
  EXPECT_EQ(MakeCell(1, 19, 0), picture);

  // A copy of the document taken meanwhile (a save elsewhere) gets the items from memory.
  const std::string copy = dir.File("elsewhere.qvdb");
  {
    std::ifstream from(path, std::ios::binary);
    std::ofstream(copy, std::ios::binary) << from.rdbuf();
  }
  ASSERT_EQ(0, RawDb(copy).Int("SELECT COUNT(*) FROM StrokesDataInfo"));
  std::string why;
  ASSERT_EQ(0, db.WritePendingInto(copy.c_str(), &why)) << why;
  EXPECT_EQ(20, RawDb(copy).Int("SELECT COUNT(*) FROM StrokesDataInfo"));
  EXPECT_EQ(1, RawDb(copy).Int("SELECT COUNT(*) FROM EventDataInfo WHERE EventIndex = 1"));

  // Room again: the kept items are written on the next attempt.
  ASSERT_EQ(0, db.ExecuteStatement("PRAGMA max_page_count = 1073741823"));
  for (int attempt = 0; attempt < 200 && db.WaitFinfishSaving() != 1; ++attempt) usleep(10000);
  EXPECT_EQ(1, db.WaitFinfishSaving());
  EXPECT_EQ(0, db.GetSaveError());
  EXPECT_FALSE(db.SaveFailedForRoom());
  for (int attempt = 0; attempt < 200 && (reportedCodes().empty() || reportedCodes().back() != 0); ++attempt)
    usleep(10000);
  const std::vector<int> seen = reportedCodes();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(std::vector<int>(seen.size() - 1, SQLITE_FULL), std::vector<int>(seen.begin(), seen.end() - 1));
  EXPECT_EQ(0, seen.back());
  EXPECT_EQ(1, db.GetMaxEventIndex());
  CELL_STROKE_MAP map;
  ASSERT_EQ(0, db.GetMaxStrokesInfo(1, map, 1));
  EXPECT_EQ(20u, map.size());
}

// While the disk refuses the writes, the work kept in memory is bounded: past the bound the document takes no new
// work, and says so. Each retry writes the batch it had with only what was sealed since: no item is taken from
// the queues twice however often the write is retried. Once there is room every item is written, a cell queued
// again meanwhile with its newer picture; and the unwritten work is told by kind.
TEST(SaveThread, WorkNotWrittenIsBoundedAndRetriesTakeEachItemOnce) {
  TempDir dir;
  const std::string path = dir.File("bounded.qvdb");
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen());
  db.SetActionGrouping(true);
  std::atomic<int> failures{0};
  db.SetSaveErrorCallback([&](int code, const std::string&) {
    if (code != 0) failures.fetch_add(1);
  });
  constexpr int kCellsPerAction = 10;
  db.SetUnwrittenBound(4 * kCellsPerAction * kCellBytes);
  const int pages = static_cast<int>(RawDb(path).Int("PRAGMA page_count"));
  ASSERT_EQ(0, db.ExecuteStatement(("PRAGMA max_page_count = " + std::to_string(pages + 2)).c_str()));
  EXPECT_EQ(CDatabase::UnwrittenKind::kNone, db.GetUnwrittenKind());

  int queuedItems = 0;
  auto queueAction = [&](int stroke, int eventClass) {
    for (int i = 0; i < kCellsPerAction; ++i) {
      auto cell = MakeCell(stroke, i, 0);
      ASSERT_EQ(0, db.SaveCellInfo(cell.data(), i, 0, stroke, 1));
    }
    myeventinfo event = MakeEvent(stroke, eventClass, stroke);
    ASSERT_EQ(0, db.SaveEventInfo(&event));
    db.SealAction();
    queuedItems += kCellsPerAction + 1;
  };
  // A layer brought in (the photo) is what is not kept, until a mark follows it.
  queueAction(1, 30);
  ASSERT_EQ(-1, db.WaitFinfishSaving());
  EXPECT_EQ(CDatabase::UnwrittenKind::kLayers, db.GetUnwrittenKind());
  int stroke = 2;
  for (; stroke < 100 && db.TakesNewWork(); ++stroke) queueAction(stroke, 10);
  EXPECT_FALSE(db.TakesNewWork());
  // The photo and the marks after it: the photo is named.
  EXPECT_EQ(CDatabase::UnwrittenKind::kLayers, db.GetUnwrittenKind());
  // The bound is reached with the action that crossed it, and not passed by more.
  EXPECT_GE(db.GetUnwrittenBytes(), db.GetUnwrittenBound());
  EXPECT_LT(db.GetUnwrittenBytes(), db.GetUnwrittenBound() + (kCellsPerAction + 1) * kCellBytes);
  // Once the retry has taken everything, a cell queued again (a stroke's cell painted over) while the writes fail.
  for (int i = 0; i < 5000 && db.GetTakenCount() < queuedItems; ++i) usleep(1000);
  ASSERT_EQ(queuedItems, db.GetTakenCount());
  {
    auto newer = MakeCell(99, 3, 0);
    ASSERT_EQ(0, db.SaveCellInfo(newer.data(), 3, 0, 2, 1));
    db.SealAction();
    ++queuedItems;
  }

  const int seen = failures.load();
  for (int i = 0; i < 3000 && failures.load() < seen + 3; ++i) usleep(1000);
  ASSERT_GE(failures.load(), seen + 3) << "the writes were not retried";
  EXPECT_EQ(queuedItems, db.GetTakenCount()) << "a retry took items from the queues again";

  ASSERT_EQ(0, db.ExecuteStatement("PRAGMA max_page_count = 1073741823"));
  for (int attempt = 0; attempt < 300 && db.WaitFinfishSaving() != 1; ++attempt) usleep(10000);
  ASSERT_EQ(1, db.WaitFinfishSaving());
  EXPECT_TRUE(db.TakesNewWork());
  EXPECT_EQ(0u, db.GetUnwrittenBytes());
  EXPECT_EQ(CDatabase::UnwrittenKind::kNone, db.GetUnwrittenKind());
  RawDb raw(path);
  EXPECT_EQ((stroke - 1) * kCellsPerAction, raw.Int("SELECT COUNT(*) FROM StrokesDataInfo"));
  EXPECT_EQ(stroke - 1, raw.Int("SELECT COUNT(*) FROM EventDataInfo"));
  std::vector<unsigned char> picture(kCellBytes);
  ASSERT_EQ(CDatabase::kCellFound, db.GetCellInfoDirect(picture.data(), 3, 0, 2));
  EXPECT_EQ(MakeCell(99, 3, 0), picture) << "the cell queued again was written with its older picture";
}

TEST(SaveThread, CellsReportedSavedSurviveAKilledProcess) {
  TempDir dir;
  const std::string path = dir.File("crash.qvdb");
  int pipeFds[2];
  ASSERT_EQ(0, pipe(pipeFds));
  constexpr int kCellsPerStroke = 40;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    CDatabase db(path.c_str(), 8000);
    for (int stroke = 1;; ++stroke) {
      for (int i = 0; i < kCellsPerStroke; ++i) {
        auto cell = MakeCell(stroke, i % 8, i / 8);
        db.SaveCellInfo(cell.data(), i % 8, i / 8, stroke, 1);
      }
      // Report the stroke only once the save thread has put it in the file; the next stroke's cells are then
      // being written when the kill comes.
      if (db.WaitFinfishSaving() == 1 && write(pipeFds[1], &stroke, sizeof stroke) != sizeof stroke) _exit(1);
    }
  }
  close(pipeFds[1]);
  std::set<int> reported;
  int stroke = 0;
  while (reported.size() < 25 && read(pipeFds[0], &stroke, sizeof stroke) == sizeof stroke) reported.insert(stroke);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  while (read(pipeFds[0], &stroke, sizeof stroke) == sizeof stroke) reported.insert(stroke);
  close(pipeFds[0]);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_GE(reported.size(), 25u);

  {
    RawDb raw(path);
    EXPECT_EQ("ok", raw.Text("PRAGMA integrity_check"));
  }
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
  std::vector<unsigned char> picture(kCellBytes);
  for (int s : reported) {
    for (int i = 0; i < kCellsPerStroke; ++i) {
      ASSERT_EQ(0, db.GetCellInfoDirect(picture.data(), i % 8, i / 8, s)) << "stroke " << s << " cell " << i;
      ASSERT_EQ(MakeCell(s, i % 8, i / 8), picture);
    }
  }
}

// With action grouping, what the open action queued is seen by the queries but stays out of the file until the
// action is sealed; another connection (a later open after a crash) sees each action whole or not at all, while
// the owner goes on queueing the next one.
TEST(SaveThread, ActionsReachTheFileWholeOnceSealed) {
  TempDir dir;
  const std::string path = dir.File("actions.qvdb");
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen());
  db.SetActionGrouping(true);
  RawDb raw(path);
  constexpr int kCells = 40;
  auto queueAction = [&](int stroke) {
    for (int i = 0; i < kCells; ++i) {
      auto cell = MakeCell(stroke, i, stroke);
      ASSERT_EQ(0, db.SaveCellInfo(cell.data(), i, stroke, stroke, 1));
    }
    myeventinfo event;
    event.EventIndex = stroke;
    event.EventClass = 11;
    event.StrokeID = stroke;
    ASSERT_EQ(0, db.SaveEventInfo(&event));
    qv_layer_info row{100 + stroke, 0, 1.0 + stroke, 1, 0, 0, 255, 0, 1, 0, 0, 0, 0, 0};
    ASSERT_EQ(0, db.UpdateOrCreateLayer(&row));
  };

  // Open: queued, seen, not written; nothing sealed to wait for.
  queueAction(1);
  ASSERT_EQ(1, db.WaitFinfishSaving());
  EXPECT_EQ(0, raw.Int("SELECT COUNT(*) FROM StrokesDataInfo"));
  EXPECT_EQ(0, raw.Int("SELECT COUNT(*) FROM Layer"));
  int found = 0;
  EXPECT_EQ(0, db.GetCellInfo(nullptr, 5, 1, 1, 1, &found));
  EXPECT_EQ(1, db.GetMaxStroke(1));
  EXPECT_EQ(101, db.GetMaxLayerID());
  std::vector<qv_layer_info> rows;
  ASSERT_EQ(0, db.GetLayerInfo(-1, rows));
  EXPECT_EQ(101, rows.front().layerID);
  // Deleting a queued row is seen at once as well.
  ASSERT_EQ(0, db.UpdateDeleteLayer(1, 101));
  EXPECT_EQ(-1, db.GetLayerInfo(101, rows));

  // Dropped: as if never queued.
  db.DiscardOpenAction();
  EXPECT_EQ(-1, db.GetCellInfo(nullptr, 5, 1, 1, 1, &found));
  EXPECT_EQ(0, db.GetMaxLayerID());

  // Sealed actions arrive whole: a reader on its own connection never sees part of one.
  std::atomic<bool> done{false};
  std::atomic<int> partial{0};
  std::thread reader([&] {
    RawDb own(path);
    while (!done.load()) {
      const long long cells = own.Int("SELECT COUNT(*) FROM StrokesDataInfo", -1);
      const long long events = own.Int("SELECT COUNT(*) FROM EventDataInfo", -1);
      const long long layers = own.Int("SELECT COUNT(*) FROM Layer", -1);
      // Counted outside one read transaction, the three may come from consecutive commits; each alone must be
      // a whole number of actions.
      if (cells < 0 || events < 0 || layers < 0) continue;  // busy while a commit is under way
      if (cells % kCells != 0 || events < cells / kCells || layers < events) partial.fetch_add(1);
    }
  });
  for (int stroke = 1; stroke <= 30; ++stroke) {
    queueAction(stroke);
    db.SealAction();
  }
  ASSERT_EQ(1, db.WaitFinfishSaving());
  done.store(true);
  reader.join();
  EXPECT_EQ(0, partial.load());
  EXPECT_EQ(30 * kCells, raw.Int("SELECT COUNT(*) FROM StrokesDataInfo"));
  EXPECT_EQ(30, raw.Int("SELECT COUNT(*) FROM Layer"));

  // The redo cut goes in one transaction with the rows queued since (what undo changed).
  qv_layer_info changed{110, 0, 5.0, 0, 0, 0, 128, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(0, db.UpdateOrCreateLayer(&changed));
  ASSERT_EQ(0, db.CommitRedoCut(20, 20));
  EXPECT_EQ(20 * kCells, raw.Int("SELECT COUNT(*) FROM StrokesDataInfo"));
  EXPECT_EQ(20, raw.Int("SELECT MAX(EventIndex) FROM EventDataInfo"));
  EXPECT_EQ(128, raw.Int("SELECT nAlpha FROM Layer WHERE layerID = 110"));
}

// A setting that describes the state shown goes ahead of the action still open: the save thread writes it with
// its next batch, while the open action's items (what undo changed in the layer rows) stay queued; values already
// held write nothing; the redo cut removes where undo stood in its own transaction.
// A layer asks for the newest event of a class (its filter list) when it is made, also while the disk refuses
// the writes: the answer comes from the queue then, never a read failure.
TEST(SaveThread, TheNewestEventOfAClassIsReadFromTheQueueWhileWritesFail) {
  TempDir dir;
  const std::string path = dir.File("class.qvdb");
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen());
  for (const myeventinfo& e : {MakeEvent(1, 70, 1, 1, "stored"), MakeEvent(2, 70, 2, 2, "stored, layer 2"),
                               MakeEvent(3, 70, 3, 3, "replaced")})
    ASSERT_EQ(0, db.SaveEventInfo(&e));
  ASSERT_EQ(1, db.WaitFinfishSaving());
  const int pages = static_cast<int>(RawDb(path).Int("PRAGMA page_count"));
  ASSERT_EQ(0, db.ExecuteStatement(("PRAGMA max_page_count = " + std::to_string(pages)).c_str()));
  for (int i = 0; i < 4; ++i) {
    auto cell = MakeCell(1, i, 0);
    ASSERT_EQ(0, db.SaveCellInfo(cell.data(), i, 0, 4, 1));
  }
  for (const myeventinfo& e :
       {MakeEvent(3, 11, 3, 3, "replaces the filters of layer 3"), MakeEvent(4, 70, 4, 1, "queued")})
    ASSERT_EQ(0, db.SaveEventInfo(&e));
  ASSERT_EQ(-1, db.WaitFinfishSaving());
  ASSERT_TRUE(db.SaveFailedForRoom());

  const struct {
    int layer;
    int found;
    const char* text;
  } cases[] = {{1, 0, "queued"}, {2, 0, "stored, layer 2"}, {3, -1, ""}, {5, -1, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE("layer " + std::to_string(c.layer));
    myeventinfo found;
    EXPECT_EQ(c.found, db.GetMaxEventFromClass(&found, 70, c.layer, -1));
    if (c.found == 0) {
      EXPECT_EQ(c.text, found.FileName);
    }
  }
  ASSERT_EQ(0, db.ExecuteStatement("PRAGMA max_page_count = 1073741823"));
}

TEST(SaveThread, AShownSettingGoesAheadOfTheOpenActionAndTheCutRemovesTheUndoPlace) {
  TempDir dir;
  const std::string path = dir.File("shown.qvdb");
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen());
  db.SetActionGrouping(true);
  RawDb raw(path);
  const std::string place =
      std::string("SELECT COUNT(*) FROM DocumentSetting WHERE name = '") + CDatabase::kUndoPlaceSetting + "'";
  for (int stroke = 1; stroke <= 3; ++stroke) {
    myeventinfo event;
    event.EventIndex = stroke;
    event.EventClass = 11;
    event.StrokeID = stroke;
    ASSERT_EQ(0, db.SaveEventInfo(&event));
    db.SealAction();
  }
  qv_layer_info undone{7, 0, 1.0, 0, 0, 0, 255, 0, 1, 0, 0, 0, 0, 0};
  ASSERT_EQ(0, db.UpdateOrCreateLayer(&undone));
  ASSERT_EQ(0, db.QueueSetting("marks", {1, 1, 0}));
  // Many places one after the other while the thread writes: the last one is the file's.
  for (int at = 30; at >= 2; --at) ASSERT_EQ(0, db.QueueShownSetting(CDatabase::kUndoPlaceSetting, {double(at), 3}));
  ASSERT_EQ(1, db.WaitFinfishSaving());
  std::vector<double> values;
  ASSERT_EQ(0, db.GetSetting(CDatabase::kUndoPlaceSetting, values));
  EXPECT_EQ((std::vector<double>{2, 3}), values);
  EXPECT_EQ(2, raw.Int(place));
  EXPECT_EQ(3, raw.Int("SELECT COUNT(*) FROM EventDataInfo"));
  EXPECT_EQ(0, raw.Int("SELECT COUNT(*) FROM Layer")) << "the open action's row was written";
  EXPECT_EQ(0, raw.Int("SELECT COUNT(*) FROM DocumentSetting WHERE name = 'marks'"));
  const long long counter = db.GetChangeCounter();
  ASSERT_EQ(0, db.QueueShownSetting(CDatabase::kUndoPlaceSetting, {2, 3}));
  ASSERT_EQ(1, db.WaitFinfishSaving());
  EXPECT_EQ(counter, db.GetChangeCounter()) << "the place already held was written again";

  ASSERT_EQ(0, db.CommitRedoCut(2, 2));
  EXPECT_EQ(0, raw.Int(place));
  EXPECT_EQ(-1, db.GetSetting(CDatabase::kUndoPlaceSetting, values));
  EXPECT_EQ(1, raw.Int("SELECT COUNT(*) FROM Layer"));
  EXPECT_EQ(2, raw.Int("SELECT MAX(EventIndex) FROM EventDataInfo"));
}
