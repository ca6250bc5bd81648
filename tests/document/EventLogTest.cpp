// The event log: stepping through it for undo, redo and replay, the state readers, and texts and numbers
// kept exactly as recorded.

#include <gtest/gtest.h>

#include <climits>

#include "document/Database.h"
#include "tests/document/DocumentTestSupport.h"

using doctest::MakeEvent;
using doctest::RawDb;
using doctest::TempDir;

namespace {

// Checks a CDatabase through its public calls only: every case but the last starts from an empty
// database file, queues hand-made events and compares what the queries return. Queries run
// straight after queuing, with no wait for saving, so they must already see events just handed
// over. One case waits for the saving and then writes through a second raw connection to plant a
// row the class would not write itself. The last case uses no fixture, because it needs a database
// whose open fails.
class EventLog : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.File("events.qvdb");
    db = std::make_unique<CDatabase>(path.c_str(), 8000);
    ASSERT_TRUE(db->IsOpen());
  }
  // ASSERT_EQ returns from the function it stands in, so a failed save ends Queue but not the test
  // that called it.
  void Queue(const myeventinfo& e) { ASSERT_EQ(0, db->SaveEventInfo(&e)); }

  // Declared before db and so destroyed after it: the database lets go of its file before the
  // folder object goes.
  TempDir dir;
  std::string path;
  std::unique_ptr<CDatabase> db;
};

}  // namespace

TEST_F(EventLog, SteppingSkipsRunsOfStrokePoints) {
  // 1 brush, 2 begin, 3-6 points, 7 end, 8 layer added.
  Queue(MakeEvent(1, 3, 0, 0, "brush_1.bru"));
  Queue(MakeEvent(2, 10, 1, 1));
  for (int i = 3; i <= 6; ++i) Queue(MakeEvent(i, 5, 1, 0));
  Queue(MakeEvent(7, 11, 1, 1));
  Queue(MakeEvent(8, 30, 2, 2));

  myeventinfo e;
  e.EventIndex = -1;
  // With the flag set, the class 5 points 3 to 6 are passed over, so stepping on from 2 lands on
  // the end event 7; without it the next event is simply 3. Stepping back from 7 mirrors this with
  // 2 and 6.
  EXPECT_EQ(7, db->GetNextEventInfo(&e, 2, true));
  EXPECT_EQ(11, e.EventClass);
  EXPECT_EQ(3, db->GetNextEventInfo(&e, 2, false));
  EXPECT_EQ(2, db->GetLastEventInfo(&e, 7, true));
  EXPECT_EQ(10, e.EventClass);
  EXPECT_EQ(6, db->GetLastEventInfo(&e, 7, false));

  // Past the end the record stays as it was.
  myeventinfo fresh;
  fresh.EventIndex = -1;
  EXPECT_EQ(-1, db->GetNextEventInfo(&fresh, 8, false));
  // No int lies above INT_MAX, so adding one to the index to find the next event would overflow.
  EXPECT_EQ(-1, db->GetNextEventInfo(&fresh, INT_MAX, false));
  EXPECT_EQ(-1, db->GetLastEventInfo(&fresh, 1, true));
  EXPECT_EQ(8, db->GetMaxEventIndex());
  EXPECT_EQ(7, db->GetMaxEventIndexStroke(1));
  // A stroke without events gives 0 here, not the -1 that the stepping calls give.
  EXPECT_EQ(0, db->GetMaxEventIndexStroke(9));
}

TEST_F(EventLog, StateReadersFindTheNewestEventOfAClass) {
  Queue(MakeEvent(1, 61, 1, 3, "first"));
  Queue(MakeEvent(2, 61, 2, 4, "other layer"));
  Queue(MakeEvent(3, 61, 3, 3, "second"));
  myeventinfo font = MakeEvent(4, 60, 3, 3, "/usr/share/fonts/x.ttf");
  font.Para2 = 36;
  font.Para3 = 1970170211.0;  // a font encoding tag: exact only when held as double
  Queue(font);

  std::string text;
  ASSERT_EQ(0, db->TEXT_GetText(text, 3, -1));
  EXPECT_EQ("second", text);
  ASSERT_EQ(0, db->TEXT_GetText(text, 3, 1));
  EXPECT_EQ("first", text);
  // Layer 5 has no text event: the call still succeeds and must clear the "first" left in text by
  // the call before.
  ASSERT_EQ(0, db->TEXT_GetText(text, 5, -1));
  EXPECT_EQ("", text);

  myeventinfo e;
  ASSERT_EQ(0, db->GetMaxEventFromClass(&e, 61, -1, -1));
  EXPECT_EQ(3, e.EventIndex);
  EXPECT_EQ(-1, db->GetMaxEventFromClass(&e, 62, -1, -1));

  std::string path;
  int size = 0, second = 0;
  ASSERT_EQ(0, db->TEXT_GetFontInfo(path, size, second, 3, -1));
  EXPECT_EQ("/usr/share/fonts/x.ttf", path);
  EXPECT_EQ(36, size);
  // A float would return 1970170240, as neighbouring floats are 128 apart at this size.
  EXPECT_EQ(1970170211, second);
  // Layer 4 has no font event, so the values of layer 3 must be replaced by defaults: no path,
  // size 72 and 0.
  ASSERT_EQ(0, db->TEXT_GetFontInfo(path, size, second, 4, -1));
  EXPECT_EQ("", path);
  EXPECT_EQ(72, size);
  EXPECT_EQ(0, second);
}

TEST_F(EventLog, TextsAreStoredVerbatim) {
  const std::string tricky = "it's \"quoted\"; DROP TABLE Layer; -- \xE5\x86\x99 100%s %d";
  myeventinfo e = MakeEvent(1, 12, 0, 0, tricky);
  // The length 9 is needed: built from the bare literal, the string would end at the zero byte
  // after "null".
  e.FileNameFrom = std::string("null\0byte", 9);
  Queue(e);
  myeventinfo back;
  ASSERT_EQ(0, db->GetMaxEventFromClass(&back, 12, -1, -1));
  EXPECT_EQ(tricky, back.FileName);
  EXPECT_EQ(e.FileNameFrom, back.FileNameFrom);
  // The Layer table still answers, so the DROP TABLE inside the text was stored and not run.
  EXPECT_TRUE(db->ColumnExisted("Layer", "layerID"));

  // Rows of other writers may hold NULL texts: they read as empty.
  ASSERT_EQ(1, db->WaitFinfishSaving());
  {
    RawDb raw(path);
    ASSERT_TRUE(raw.Exec("INSERT INTO EventDataInfo(EventIndex, EventClass, StrokeID, FileName) VALUES(2, 62, 0, NULL)"));
  }
  DRAWING_TEXT_FORMAT format{};
  format.LineW = 3;
  // Event 2 is the one of class 62 and its text is NULL: the call succeeds and leaves the caller's
  // preset 3 in place.
  EXPECT_EQ(0, db->TEXT_GetFormat(&format, -1, -1));
  EXPECT_EQ(3, format.LineW);
}

TEST_F(EventLog, RedoCutKeepsBrushEventsAndEverythingUpToTheIndex) {
  const int classes[] = {10, 5, 11, 3, 4, 7, 8, 30, 5, 12};
  for (int i = 0; i < 10; ++i) Queue(MakeEvent(i + 1, classes[i], 1));
  // Events 1 to 3 stay by index and 4 to 7 by class (3, 4, 7, 8); 8 to 10 go, although 9 has the
  // same class 5 as the kept event 2.
  ASSERT_EQ(0, db->DeleteAboveEvents(3));
  for (int i = 1; i <= 10; ++i) {
    const int cls = classes[i - 1];
    const bool kept = i <= 3 || cls == 3 || cls == 4 || cls == 7 || cls == 8;
    EXPECT_EQ(kept ? cls : -1, db->GetEventClassFromEventIndex(i)) << i;
  }
}

TEST_F(EventLog, BackgroundEventsAreAppendedInLogOrder) {
  Queue(MakeEvent(1, 6, 0, 0, "paper"));
  Queue(MakeEvent(2, 12, 0, 0, "canvas"));
  Queue(MakeEvent(3, 6, 1, 0, "linen"));
  std::vector<myeventinfo> events(1);  // what the caller held stays in front
  ASSERT_EQ(0, db->GetAllSetBackgroundEvents(events));
  ASSERT_EQ(3u, events.size());
  EXPECT_EQ(1, events[1].EventIndex);
  EXPECT_EQ("paper", events[1].FileName);
  EXPECT_EQ(3, events[2].EventIndex);
  EXPECT_EQ("linen", events[2].FileName);
}

TEST(EventLogErrors, QueriesOfAFileThatDidNotOpenReportTheError) {
  TempDir dir;
  CDatabase db(dir.Path().c_str(), 100);  // a folder: the open fails
  ASSERT_FALSE(db.IsOpen());
  myeventinfo e;
  e.EventIndex = 5;
  std::vector<myeventinfo> events;
  std::string text = "kept";
  struct Case {
    const char* name;
    int got;
    int want;
  };
  // The calls all run while this array is built, so the checks after the loop cover every one of
  // them. The class query gives -2 here, apart from the -1 it gives when a readable log has no
  // such event.
  const Case cases[] = {
      {"last", db.GetLastEventInfo(&e, 9, false), -1},
      {"last, skipping", db.GetLastEventInfo(&e, 9, true), -1},
      {"next", db.GetNextEventInfo(&e, 1, false), -1},
      {"next, skipping", db.GetNextEventInfo(&e, 1, true), -1},
      {"newest of a class", db.GetMaxEventFromClass(&e, 61, 1, -1), -2},
      {"background events", db.GetAllSetBackgroundEvents(events), -1},
      {"text", db.TEXT_GetText(text, 1, -1), -1},
      {"redo cut", db.DeleteAboveEvents(1), -1},
      {"max index", db.GetMaxEventIndex(), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, c.got) << c.name;
  EXPECT_EQ(5, e.EventIndex);
  EXPECT_EQ("kept", text);
}
