// Document settings: named lists of numbers kept in the document file beside its layers and history, read back
// after reopening, never part of the history, written only when they change, and given to SQL only as bound
// parameters.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "document/Database.h"
#include "tests/document/DocumentTestSupport.h"

using doctest::RawDb;
using doctest::TempDir;

namespace {

// SQLite's file change counter (header bytes 24 to 27): it moves with every transaction that writes the file.
long ChangeCounter(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char b[28] = {};
  if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return -1;
  return long(b[24]) << 24 | long(b[25]) << 16 | long(b[26]) << 8 | long(b[27]);
}

}  // namespace

TEST(DocumentSettings, KeptInTheFileOutsideTheHistoryAndWrittenOnlyWhenTheyChange) {
  TempDir dir;
  const std::string path = dir.File("doc.qvdb");
  // A name that would end the statement if it were pasted into the SQL text.
  const std::string hostile = "x'); DROP TABLE Layer; --";
  const std::vector<double> rect{12.5, -3, 200, 133.25};
  {
    CDatabase db(path.c_str(), 8000);
    ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
    std::vector<double> values{9};
    EXPECT_EQ(-1, db.GetSetting("rect", values)) << "a document without the table holds no setting";
    EXPECT_TRUE(values.empty());
    ASSERT_EQ(0, db.SetSetting("rect", rect));
    ASSERT_EQ(0, db.SetSetting(hostile, {7}));
    ASSERT_EQ(0, db.SetSetting("gone", {1, 2}));
    ASSERT_EQ(0, db.SetSetting("gone", {}));
    EXPECT_EQ(0, db.GetMaxEventIndex()) << "a setting is no event: undo and redo never meet it";
    // The same values again leave the file as it is.
    const long counter = ChangeCounter(path);
    ASSERT_EQ(0, db.SetSetting("rect", rect));
    ASSERT_EQ(0, db.SetSetting("never held", {}));
    EXPECT_EQ(counter, ChangeCounter(path));
    ASSERT_EQ(0, db.SetSetting("rect", {1, 2, 3, 4}));
    EXPECT_NE(counter, ChangeCounter(path));
    ASSERT_EQ(0, db.SetSetting("rect", rect));
  }
  // The reopened file is still ours (the open refuses tables it does not know) and holds the values.
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
  std::vector<double> values;
  ASSERT_EQ(0, db.GetSetting("rect", values));
  EXPECT_EQ(rect, values);
  ASSERT_EQ(0, db.GetSetting(hostile, values));
  EXPECT_EQ(std::vector<double>{7}, values);
  EXPECT_EQ(-1, db.GetSetting("gone", values));
  EXPECT_EQ(1, RawDb(path).Int("SELECT count(*) FROM sqlite_master WHERE name = 'Layer'"));
}

TEST(DocumentSettings, AValueThatIsNoNumberMakesTheSettingUnknown) {
  TempDir dir;
  const std::string path = dir.File("doc.qvdb");
  {
    CDatabase db(path.c_str(), 8000);
    ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
    ASSERT_EQ(0, db.SetSetting("rect", {1, 2, 3, 4}));
    ASSERT_EQ(0, db.SetSetting("type", {3}));
  }
  ASSERT_TRUE(RawDb(path).Exec("UPDATE DocumentSetting SET value = 'x' WHERE name = 'rect' AND position = 2"));
  ASSERT_TRUE(RawDb(path).Exec("UPDATE DocumentSetting SET value = NULL WHERE name = 'type'"));
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
  std::vector<double> values;
  EXPECT_EQ(-1, db.GetSetting("rect", values));
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(-1, db.GetSetting("type", values));
  // A new value replaces the damaged one.
  ASSERT_EQ(0, db.SetSetting("rect", {5, 6, 7, 8}));
  ASSERT_EQ(0, db.GetSetting("rect", values));
  EXPECT_EQ((std::vector<double>{5, 6, 7, 8}), values);
}

// A write the file cannot take leaves the stored values and the connection as they were: the NaN that SQLite
// would keep as NULL (and so lose the whole setting), and a write that fails half-way (here a row the file's
// own table refuses), rolled back whole.
TEST(DocumentSettings, AWriteThatCannotBeKeptLeavesTheStoredValues) {
  TempDir dir;
  const std::string path = dir.File("doc.qvdb");
  ASSERT_TRUE(RawDb(path).Exec(
      "CREATE TABLE DocumentSetting(name VARCHAR NOT NULL, position INTEGER NOT NULL, value Double "
      "CHECK(value <> 12345), PRIMARY KEY(name, position))"));
  const std::vector<double> rect{1, 2, 3, 4};
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
  ASSERT_EQ(0, db.SetSetting("rect", rect));
  std::vector<double> values;
  EXPECT_EQ(-1, db.SetSetting("rect", {1, std::nan(""), 3, 4}));
  ASSERT_EQ(0, db.GetSetting("rect", values));
  EXPECT_EQ(rect, values);

  // The old rows are deleted and the first new one written before the second fails, in one transaction.
  EXPECT_EQ(-1, db.SetSetting("rect", {5, 12345}));
  ASSERT_EQ(0, db.GetSetting("rect", values)) << "the failed write was not rolled back";
  EXPECT_EQ(rect, values);
  ASSERT_EQ(0, db.SetSetting("type", {3})) << "a transaction was left open";
  EXPECT_EQ(1, RawDb(path).Int("SELECT COUNT(*) FROM DocumentSetting WHERE name = 'type'"));
}

// A setting that describes the history goes into the file in the transaction of the action it was queued with
// (or of a cut of the redo made meanwhile): not before that action is sealed, never without its events, and not
// at all when the action is dropped. Read back, the newest queued values count.
TEST(DocumentSettings, AQueuedSettingReachesTheFileWithTheEventsOfItsAction) {
  TempDir dir;
  const std::string path = dir.File("doc.qvdb");
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
  db.SetActionGrouping(true);
  auto event = [&](int index) {
    myeventinfo e;
    e.EventIndex = index;
    e.EventClass = 10;
    e.StrokeID = index;
    return db.SaveEventInfo(&e);
  };
  auto inFile = [&](const char* what) {
    return RawDb(path).Int(std::string("SELECT COUNT(*) FROM ") + what, 0);
  };
  const char* events = "EventDataInfo";
  const char* rows = "DocumentSetting WHERE name = 'marks'";

  ASSERT_EQ(0, event(1));
  ASSERT_EQ(0, db.QueueSetting("marks", {0, 1, 1}));
  std::vector<double> values;
  ASSERT_EQ(0, db.GetSetting("marks", values));
  EXPECT_EQ(std::vector<double>({0, 1, 1}), values);
  ASSERT_EQ(1, db.WaitFinfishSaving());
  EXPECT_EQ(0, inFile(events));
  EXPECT_EQ(0, inFile(rows)) << "written before its action was sealed";
  db.SealAction();
  ASSERT_EQ(1, db.WaitFinfishSaving());
  EXPECT_EQ(1, inFile(events));
  EXPECT_EQ(3, inFile(rows));

  // An action dropped takes its setting along.
  ASSERT_EQ(0, db.QueueSetting("marks", {0, 1, 1, 1, 1, 1}));
  ASSERT_EQ(0, event(2));
  db.DiscardOpenAction();
  ASSERT_EQ(0, db.GetSetting("marks", values));
  EXPECT_EQ(std::vector<double>({0, 1, 1}), values);
  db.SealAction();
  ASSERT_EQ(1, db.WaitFinfishSaving());
  EXPECT_EQ(1, inFile(events));
  EXPECT_EQ(3, inFile(rows));

  // No values: the setting goes, with its action.
  ASSERT_EQ(0, event(2));
  ASSERT_EQ(0, db.QueueSetting("marks", {}));
  EXPECT_EQ(-1, db.GetSetting("marks", values));
  db.SealAction();
  ASSERT_EQ(1, db.WaitFinfishSaving());
  EXPECT_EQ(2, inFile(events));
  EXPECT_EQ(0, inFile(rows));
  // Queued ahead of a cut of the redo, it describes the history the cut leaves: it goes in with the cut.
  ASSERT_EQ(0, db.QueueSetting("marks", {0, 1, 1}));
  ASSERT_EQ(0, db.CommitRedoCut(100, 1));
  EXPECT_EQ(1, inFile(events));
  EXPECT_EQ(3, inFile(rows));
  EXPECT_EQ(-1, db.QueueSetting("marks", {std::nan("")}));
  EXPECT_EQ(-1, db.QueueSetting(CDatabase::kIdentitySetting, {1, 2, 3, 4}));
}
