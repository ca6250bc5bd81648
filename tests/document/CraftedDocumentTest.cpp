// A document is outside input: schema objects the program never creates and stroke numbers it cannot step
// through are refused at open, with a message, before any of them can act.

#include <gtest/gtest.h>

#include "document/Database.h"
#include "tests/document/DocumentTestSupport.h"

using doctest::MakeCell;
using doctest::RawDb;
using doctest::TempDir;

TEST(CraftedDocument, ForeignObjectsAndOutOfRangeStrokesAreRefused) {
  struct Case {
    const char* name;
    const char* sql;
    const char* message;
  };
  const Case cases[] = {
      {"trigger", "CREATE TRIGGER wipe AFTER INSERT ON StrokesDataInfo BEGIN DELETE FROM StrokesDataInfo; END;",
       "trigger \"wipe\""},
      {"view", "CREATE VIEW everything AS SELECT * FROM StrokesDataInfo;", "view \"everything\""},
      {"foreign table", "CREATE TABLE Extra(a INTEGER);", "table \"Extra\""},
      {"foreign index", "CREATE INDEX slow ON EventDataInfo(FileName);", "index \"slow\""},
      {"stroke at the int limit", "UPDATE StrokesDataInfo SET StrokeID = 2147483647;", "stroke numbers"},
      {"stroke beyond 32 bits", "UPDATE StrokesDataInfo SET StrokeID = 4294967296;", "stroke numbers"},
      {"negative stroke", "UPDATE StrokesDataInfo SET StrokeID = -2147483648;", "stroke numbers"},
      {"text stroke", "UPDATE StrokesDataInfo SET StrokeID = 'x';", "stroke numbers"},
      {"event at the int limit", "INSERT INTO EventDataInfo(EventIndex, StrokeID) VALUES(2147483647, 1);",
       "stroke numbers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("crafted.qvdb");
    {
      CDatabase db(path.c_str(), 8000);
      auto cell = MakeCell(1, 0, 0);
      ASSERT_EQ(0, db.SaveCellInfo(cell.data(), 0, 0, 1, 1));
    }
    {
      RawDb raw(path);
      ASSERT_TRUE(raw.Exec(c.sql));
    }
    CDatabase db(path.c_str(), 8000);
    EXPECT_FALSE(db.IsOpen());
    EXPECT_NE(std::string::npos, db.GetOpenError().find(c.message)) << db.GetOpenError();
    // Nothing ran: the cell is still there.
    EXPECT_EQ(1, RawDb(path).Int("SELECT COUNT(*) FROM StrokesDataInfo"));
  }
}

// The largest stroke number a document may hold still opens, and a layer copy, which needs the next one, is
// refused rather than wrapping round.
TEST(CraftedDocument, StrokesUpToTheLimitOpenAndCopyStopsThere) {
  TempDir dir;
  const std::string path = dir.File("limit.qvdb");
  {
    CDatabase db(path.c_str(), 8000);
    auto cell = MakeCell(1, 0, 0);
    ASSERT_EQ(0, db.SaveCellInfo(cell.data(), 0, 0, kMaxStrokeID, 1));
  }
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
  EXPECT_EQ(kMaxStrokeID, db.GetMaxStroke(1));
  EXPECT_EQ(-1, db.CopyLayer(1, 2));
  EXPECT_EQ(-1, db.GetMaxStroke(2));
}
