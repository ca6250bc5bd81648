// Undo, redo and layer ids at their edges: a saved copy of a document holds the state undo reached while the
// document keeps its redo branch, the document itself takes that state when settled and comes back to it with
// its redo after a kill; new layer ids stay below the selection mask's; a log that cannot be read, that
// names a text layer for a stroke, or whose bracket begins among the first two events fails the undo and changes
// nothing.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "document/DocumentFiles.h"
#include "tests/document/CanvasSession.h"
#include "tests/document/DocumentTestSupport.h"

namespace {

class HistoryEdgeCasesTest : public doctest::CanvasSessionTest {
 protected:
  void TearDown() override {
    doc.Close();
    CanvasSessionTest::TearDown();
  }

  doctest::TempDir dir;
  const std::string path = dir.File("edges.qvdb");
  doctest::CanvasSession doc{path, Bind()};
};

}  // namespace

TEST_F(HistoryEdgeCasesTest, ASavedCopyHoldsTheStateUndoReached) {
  ASSERT_TRUE(doc.Open());
  doc.Stroke(0x0000FFu, -100, 0, 30);
  const std::vector<uint8_t> one = doc.Picture();
  const int second = DWD_Layer_Add(doc.h, 1);
  ASSERT_GT(second, 0);
  doc.Stroke(0x00FF00u, -100, 40, 30);
  const std::vector<uint8_t> two = doc.Picture();
  // Back to before the second layer: its stroke and its row are undone.
  ASSERT_EQ(0, DWD_UndoStroke(doc.h));
  ASSERT_EQ(0, DWD_UndoStroke(doc.h));
  ASSERT_EQ(one, doc.Picture());
  ASSERT_EQ(1, DWD_WaitFinishSaving(doc.h));
  const std::string saved = dir.File("saved.qvdb");
  char why[256] = "";
  ASSERT_EQ(0, DWD_SaveCopyTo(doc.h, saved.c_str(), why, sizeof why)) << why;

  // The document itself still redoes.
  ASSERT_EQ(0, DWD_RedoStroke(doc.h));
  ASSERT_EQ(0, DWD_RedoStroke(doc.h));
  EXPECT_EQ(two, doc.Picture());
  doc.Close();

  doctest::CanvasSession copy(saved, Bind());
  ASSERT_TRUE(copy.Open());
  EXPECT_EQ(one, copy.Picture());
  EXPECT_EQ(1, DWD_Layer_GetCount(copy.h));
  EXPECT_EQ(-1, DWD_RedoStroke(copy.h));
  ASSERT_EQ(0, DWD_UndoStroke(copy.h));
  EXPECT_EQ(-1, DWD_UndoStroke(copy.h));
}

TEST_F(HistoryEdgeCasesTest, SettlingGivesTheFileTheStateUndoReachedAndTheCloseWritesNothingMore) {
  ASSERT_TRUE(doc.Open());
  doc.Stroke(0x0000FFu, -100, 0, 30);
  const std::vector<uint8_t> one = doc.Picture();
  // A stroke under way is not the file's yet: nothing is settled while it lasts.
  DWD_BeginOneStroke(doc.h);
  DWD_StrokeTo(doc.h, doc.pen, 0x00FF00u, -100, 40, 1.0f, 5.1f);
  EXPECT_EQ(-1, DWD_SettleShownState(doc.h));
  DWD_StrokeTo(doc.h, doc.pen, 0x00FF00u, 0, 40, 1.0f, 0.01f);
  DWD_EndOneStroke(doc.h);
  // Undo moves the event index.
  const int before = DWD_GetEventIndex(doc.h);
  ASSERT_EQ(0, DWD_UndoStroke(doc.h));
  EXPECT_LT(DWD_GetEventIndex(doc.h), before);
  ASSERT_EQ(one, doc.Picture());

  DWD_DestroyBursh(doc.h, doc.pen);
  doc.pen = nullptr;
  ASSERT_EQ(0, DWD_SettleShownState(doc.h));
  EXPECT_EQ(-1, DWD_RedoStroke(doc.h)) << "the redo branch is cut";
  const auto stamp = [&] {
    struct stat st {};
    stat(path.c_str(), &st);
    return std::make_pair(st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, st.st_size);
  };
  const auto settled = stamp();
  doc.Close();
  EXPECT_EQ(settled, stamp()) << "the close changed the file after it was settled";

  ASSERT_TRUE(doc.Open());
  EXPECT_EQ(one, doc.Picture());
  EXPECT_EQ(-1, DWD_RedoStroke(doc.h));
}

TEST_F(HistoryEdgeCasesTest, NewLayerIdsStayBelowTheSelectionMask) {
  ASSERT_TRUE(doc.Open());
  doc.Stroke(0x0000FFu, -100, 0, 10);
  doc.Close();
  {
    // A layer with the highest ordinary id, as a long-used document may hold.
    doctest::RawDb raw(path);
    ASSERT_TRUE(raw.Exec("UPDATE Layer SET layerID = 99998"));
    ASSERT_TRUE(raw.Exec("UPDATE StrokesDataInfo SET layerID = 99998"));
  }
  ASSERT_TRUE(doc.Open());
  ASSERT_EQ(std::vector<int>{99998}, doc.LayerIds());
  const int events = doc.Canvas()->GetMaxEventIndex();
  EXPECT_EQ(-1, DWD_Layer_Add(doc.h, 1));
  EXPECT_EQ(-1, DWD_Layer_Copy(doc.h, 99998));
  EXPECT_EQ(std::vector<int>{99998}, doc.LayerIds());
  EXPECT_EQ(events, doc.Canvas()->GetMaxEventIndex());
}

TEST_F(HistoryEdgeCasesTest, AnUnreadableLogFailsTheUndoAndKeepsTheCounters) {
  ASSERT_TRUE(doc.Open());
  doc.Stroke(0x0000FFu, -100, 0, 10);
  const std::vector<uint8_t> stroked = doc.Picture();
  ASSERT_EQ(1, DWD_WaitFinishSaving(doc.h));
  const int index = doc.Canvas()->GetCurEventIndex();
  {
    doctest::RawDb raw(path);
    ASSERT_TRUE(raw.Exec("ALTER TABLE EventDataInfo RENAME TO Elsewhere"));
  }
  EXPECT_EQ(-1, DWD_UndoStroke(doc.h));
  EXPECT_EQ(index, doc.Canvas()->GetCurEventIndex());
  EXPECT_EQ(index, doc.Canvas()->GetMaxEventIndex());
  EXPECT_EQ(stroked, doc.Picture());
  {
    doctest::RawDb raw(path);
    ASSERT_TRUE(raw.Exec("ALTER TABLE Elsewhere RENAME TO EventDataInfo"));
  }
}

TEST_F(HistoryEdgeCasesTest, AStrokeLoggedOnATextLayerIsNotUndone) {
  ASSERT_TRUE(doc.Open());
  const int text = DWD_Layer_Add2(doc.h, 1, QV_LAYER_TEXT);
  ASSERT_GT(text, 0);
  ASSERT_EQ(0, DWD_LayerText_SetText(doc.h, text, "words"));
  doc.Close();
  {
    // A damaged log: a stroke bracket that names the text layer.
    doctest::RawDb raw(path);
    const long long top = raw.Int("SELECT MAX(EventIndex) FROM EventDataInfo");
    const std::string id = std::to_string(text);
    ASSERT_TRUE(raw.Exec("INSERT INTO EventDataInfo(EventIndex, EventClass, StrokeID, Para1) VALUES(" +
                         std::to_string(top + 1) + ", 10, 9, " + id + "), (" + std::to_string(top + 2) +
                         ", 11, 9, " + id + ")"));
  }
  ASSERT_TRUE(doc.Open());
  const std::vector<uint8_t> before = doc.Picture();
  EXPECT_EQ(-1, DWD_UndoStroke(doc.h));
  EXPECT_EQ(before, doc.Picture());
  EXPECT_EQ(5, DWD_LayerText_GetText(doc.h, text, nullptr, 0));
}

// A copy stores its cells under the id after the newest stored cell, its event one id later when an action
// without cells came between; after a reopen the next stroke must still come above the copy's event, or redoing
// the copy would show that stroke's cells with it.
TEST_F(HistoryEdgeCasesTest, StrokesAfterAReopenComeAboveTheLoggedIds) {
  ASSERT_TRUE(doc.Open());
  doc.Stroke(0x0000FFu, -100, 0, 20);
  DWD_BeginOneStroke(doc.h);  // a stroke without points: an id without cells
  DWD_EndOneStroke(doc.h);
  ASSERT_EQ(0, DWD_Layer_Copy(doc.h, DWD_Layer_GetActive(doc.h)));
  const std::vector<uint8_t> copied = doc.Picture();
  doc.Close();
  ASSERT_TRUE(doc.Open());
  doc.Stroke(0x00FF00u, -100, 60, 20);
  const std::vector<uint8_t> stroked = doc.Picture();
  ASSERT_NE(copied, stroked);
  ASSERT_EQ(0, DWD_UndoStroke(doc.h));
  ASSERT_EQ(0, DWD_UndoStroke(doc.h));
  ASSERT_EQ(0, DWD_RedoStroke(doc.h));
  EXPECT_EQ(copied, doc.Picture());
  ASSERT_EQ(0, DWD_RedoStroke(doc.h));
  EXPECT_EQ(stroked, doc.Picture());
}

// An import's bracket (begin, import, end) whose begin sits at index 2, among the events undo never reverts: the
// undo is refused, and the imported layer is not stepped back on the way to that begin.
TEST_F(HistoryEdgeCasesTest, AnUndoRefusedAtTheFirstEventsLeavesTheImportedPictureAsItWas) {
  ASSERT_TRUE(doc.Open());
  std::vector<unsigned char> block(64 * 64 * 4);
  for (size_t i = 0; i < block.size(); i += 4) block[i] = 220, block[i + 3] = 255;
  ASSERT_EQ(0, DWD_LayerPaint_ImportImageData(doc.h, DWD_Layer_GetActive(doc.h), block.data(), 64, 64, -32, -32));
  doc.Close();
  {
    doctest::RawDb raw(path);
    const long long begin = raw.Int("SELECT MAX(EventIndex) FROM EventDataInfo WHERE EventClass = 10");
    ASSERT_GT(begin, 2);
    ASSERT_EQ(80, raw.Int("SELECT EventClass FROM EventDataInfo WHERE EventIndex = " + std::to_string(begin + 1)));
    // Everything between the first event and the bracket goes; the bracket moves down to index 2.
    ASSERT_TRUE(raw.Exec("DELETE FROM EventDataInfo WHERE EventIndex > 1 AND EventIndex < " + std::to_string(begin)));
    ASSERT_TRUE(raw.Exec("UPDATE EventDataInfo SET EventIndex = EventIndex + 1000000 WHERE EventIndex >= " +
                         std::to_string(begin)));
    ASSERT_TRUE(raw.Exec("UPDATE EventDataInfo SET EventIndex = EventIndex - 1000000 - " + std::to_string(begin - 2) +
                         " WHERE EventIndex > 1000000"));
  }
  ASSERT_TRUE(doc.Open());
  const std::vector<uint8_t> before = doc.Picture();
  const int index = doc.Canvas()->GetCurEventIndex();
  EXPECT_EQ(-1, DWD_UndoStroke(doc.h));
  EXPECT_EQ(index, doc.Canvas()->GetCurEventIndex());
  EXPECT_EQ(before, doc.Picture()) << "the imported block is still shown";
}

// Where undo left the state shown reaches the file with the save thread's next batch: the file as a process
// killed then leaves it (copied once every batch is written) opens showing that state, redo brings back what was
// undone, step by step, up to the newest picture, and undo goes on below it.
TEST_F(HistoryEdgeCasesTest, AFileLeftAfterAnUndoOpensAtTheStateShownWithItsRedo) {
  struct Case {
    const char* name;
    const char* steps;  // S a stroke, C a clear, H the active layer hidden, U undo, R redo
    int redos;          // what redo offers at the reopening
  };
  const Case cases[] = {
      {"one of three strokes undone", "SSSU", 1},
      {"two undone", "SSSUU", 2},
      {"undone and redone", "SSSUR", 0},
      {"a clear undone", "SSCU", 1},
      {"a hidden layer shown again", "SSHU", 1},
      {"undone, then a new stroke", "SSSUS", 0},
      {"undone down to the first stroke, one redone", "SSSUUUR", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.File(std::string("undone-") + std::to_string(&c - cases) + ".qvdb");
    const std::string left = file + ".left";
    std::vector<uint8_t> shown, newest;
    int shownIndex = 0;
    {
      doctest::CanvasSession live(file, Bind());
      ASSERT_TRUE(live.Open());
      int y = -120;
      for (const char* s = c.steps; *s; ++s) {
        switch (*s) {
          case 'S':
            live.Stroke(0x0000FFu + 0x3000u * static_cast<unsigned>(s - c.steps), -100, y += 30, 30);
            break;
          case 'C':
            ASSERT_EQ(0, DWD_Layer_Clear(live.h, DWD_Layer_GetActive(live.h)));
            break;
          case 'H':
            DWD_Layer_SetVisible(live.h, DWD_Layer_GetActive(live.h), false);
            break;
          case 'U':
            ASSERT_EQ(0, DWD_UndoStroke(live.h));
            break;
          case 'R':
            ASSERT_EQ(0, DWD_RedoStroke(live.h));
            break;
        }
        if (*s != 'U' && *s != 'R') newest = live.Picture();
      }
      shown = live.Picture();
      shownIndex = DWD_GetEventIndex(live.h);
      ASSERT_EQ(1, DWD_WaitFinishSaving(live.h));
      std::filesystem::copy_file(file, left);
    }
    doctest::CanvasSession again(left, Bind());
    ASSERT_TRUE(again.Open());
    EXPECT_EQ(shown, again.Picture()) << "the state shown before the kill";
    // (Opened at the newest event, the session's pen is a new event of its own.)
    if (c.redos > 0) {
      EXPECT_EQ(shownIndex, DWD_GetEventIndex(again.h));
    }
    for (int i = 0; i < c.redos; ++i) ASSERT_EQ(0, DWD_RedoStroke(again.h)) << "redo " << i + 1;
    EXPECT_EQ(-1, DWD_RedoStroke(again.h)) << "more redo than was undone";
    EXPECT_EQ(newest, again.Picture());
    // Every case leaves three actions in the history: undone again, they go one at a time.
    int undos = 0;
    while (DWD_UndoStroke(again.h) == 0) ++undos;
    EXPECT_EQ(3, undos);
  }
}

// A kept place that no undo leads to (written by hand or damaged: below the first events undo keeps, or inside a
// stroke) is not the document's: it opens at its newest event, every stroke shown, nothing taken back or lost.
TEST_F(HistoryEdgeCasesTest, AKeptPlaceNoUndoReachesOpensAtTheNewestEvent) {
  ASSERT_TRUE(doc.Open());
  for (int i = 0; i < 3; ++i) doc.Stroke(0x0000FFu + 0x4000u * unsigned(i), -100, -60 + 40 * i, 30);
  const std::vector<uint8_t> newest = doc.Picture();
  doc.Close();
  const int top = int(doctest::RawDb(path).Int("SELECT MAX(EventIndex) FROM EventDataInfo"));
  const int inStroke = int(doctest::RawDb(path).Int("SELECT MAX(EventIndex) FROM EventDataInfo WHERE EventClass = 10")) + 1;
  for (const int place : {0, 1, inStroke}) {
    SCOPED_TRACE("kept place " + std::to_string(place));
    {
      doctest::RawDb raw(path);
      ASSERT_TRUE(raw.Exec("DELETE FROM DocumentSetting WHERE name = 'UndoPlace'"));
      ASSERT_TRUE(raw.Exec("INSERT INTO DocumentSetting(name, position, value) VALUES('UndoPlace', 0, " +
                           std::to_string(place) + "), ('UndoPlace', 1, " + std::to_string(top) + ")"));
    }
    ASSERT_TRUE(doc.Open());
    EXPECT_EQ(DWD_GetNewestEventIndex(doc.h), DWD_GetEventIndex(doc.h));
    EXPECT_EQ(newest, doc.Picture());
    doc.Close();
  }
}
