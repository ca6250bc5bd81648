// A document is outside input: schema objects the program never creates and stroke numbers it cannot step
// through are refused at open, with a message, before any of them can act.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

// Cell positions beyond the range the canvas addresses (their pixels, bounds and refresh rectangles would
// overflow an int) are refused at open with a message in the document; in a recovery file beside it they keep
// the file from being applied: it is put aside, the user told, and the document opens with its own cells.
// Cells at the ends of the range open.
TEST(CraftedDocument, FarCellsAreRefusedInTheDocumentAndKeepItsRecoveryFileAside) {
  const std::string cases[][2] = {  // a name, and what the crafted file's one cell row is given
      {"x at 2^25", "posX = 33554432"},
      {"x one past the last cell", "posX = " + std::to_string(kMaxCellIndex + 1)},
      {"y one before the first cell", "posY = " + std::to_string(kMinCellIndex - 1)},
      {"y at the int limit", "posY = -2147483648"},
      {"x beyond 32 bits", "posX = 4294967296"},
      {"x as text", "posX = 'far'"},
      {"y missing", "posY = NULL"},
      {"x as a fraction", "posX = 1.5"},
  };
  for (bool inRecovery : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(inRecovery ? "recovery file: " : "document: ") + c[0]);
      TempDir dir;
      setenv("XDG_CACHE_HOME", dir.File("cache").c_str(), 1);
      const std::string path = dir.File("far.qvdb");
      const std::string recovery = CDatabase::RecoveryPathBeside(path);
      const std::string crafted = inRecovery ? recovery : path;
      {
        CDatabase db(path.c_str(), 8000);
        auto cell = MakeCell(1, 0, 0);
        ASSERT_EQ(0, db.SaveCellInfo(cell.data(), 0, 0, 1, 1));
      }
      if (inRecovery) {
        {
          CDatabase db(recovery.c_str(), 8000);
          auto cell = MakeCell(2, 0, 0);
          ASSERT_EQ(0, db.SaveCellInfo(cell.data(), 0, 0, 2, 1));
        }
        ASSERT_TRUE(doctest::NameRecoveryOwner(recovery, path));
      }
      ASSERT_TRUE(RawDb(crafted).Exec("UPDATE StrokesDataInfo SET " + c[1]));
      CDatabase db(path.c_str(), 8000);
      if (!inRecovery) {
        EXPECT_FALSE(db.IsOpen());
        EXPECT_NE(std::string::npos, db.GetOpenError().find("outside the area the canvas can address"))
            << db.GetOpenError();
      } else {
        EXPECT_TRUE(db.IsOpen()) << db.GetOpenError();
        const std::string notice = db.GetOpenNotice();
        EXPECT_NE(std::string::npos, notice.find("inside the area the canvas can address")) << notice;
        const size_t at = notice.find(recovery + ".kept-");
        ASSERT_NE(std::string::npos, at) << notice;
        const std::string kept = notice.substr(at, notice.find(' ', at) - at);
        EXPECT_EQ(1, RawDb(kept).Int("SELECT COUNT(*) FROM StrokesDataInfo")) << "the recovery file is kept";
      }
      EXPECT_EQ(1, RawDb(path).Int("SELECT COUNT(*) FROM StrokesDataInfo WHERE StrokeID = 1"));
      EXPECT_EQ(0, RawDb(path).Int("SELECT COUNT(*) FROM StrokesDataInfo WHERE StrokeID = 2"));
    }
  }

  // The four corners of the range open, from the document and from a recovery file.
  TempDir dir;
  setenv("XDG_CACHE_HOME", dir.File("cache").c_str(), 1);
  const std::string path = dir.File("corners.qvdb");
  const int corners[][2] = {{kMinCellIndex, kMinCellIndex}, {kMaxCellIndex, kMinCellIndex},
                            {kMinCellIndex, kMaxCellIndex}, {kMaxCellIndex, kMaxCellIndex}};
  {
    CDatabase db(path.c_str(), 8000);
    for (int i = 0; i < 2; ++i) {
      auto cell = MakeCell(1, corners[i][0], corners[i][1]);
      ASSERT_EQ(0, db.SaveCellInfo(cell.data(), corners[i][0], corners[i][1], 1, 1));
    }
  }
  {
    CDatabase db(CDatabase::RecoveryPathBeside(path).c_str(), 8000);
    for (int i = 2; i < 4; ++i) {
      auto cell = MakeCell(2, corners[i][0], corners[i][1]);
      ASSERT_EQ(0, db.SaveCellInfo(cell.data(), corners[i][0], corners[i][1], 2, 1));
    }
  }
  ASSERT_TRUE(doctest::NameRecoveryOwner(CDatabase::RecoveryPathBeside(path), path));
  CDatabase db(path.c_str(), 8000);
  ASSERT_TRUE(db.IsOpen()) << db.GetOpenError();
  int left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_EQ(0, db.GetBoundRect(left, top, right, bottom, 1, -1));
  EXPECT_EQ(kMinCellIndex, left);
  EXPECT_EQ(kMinCellIndex, top);
  EXPECT_EQ(kMaxCellIndex, right);
  EXPECT_EQ(kMaxCellIndex, bottom);
}
