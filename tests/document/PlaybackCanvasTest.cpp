// Replaying a recorded document into a working document: fast (strokes whole from the recorded cells) and live
// (every point through the brush) give the picture the recording shows, the working document is an editable
// copy of it, seeks backward start again from an empty document, and the playback functions refuse handles
// that hold no playback canvas.

#include <cstring>
#include <string>
#include <vector>

#include "document/PlayBackPaintCanvas.h"
#include "tests/document/CanvasTestFixture.h"

using doctest::DifferingBytes;

namespace {

class PlaybackTest : public doctest::CanvasTest {
 protected:
  // Records strokes on three layers, an alpha, an imported block at an offset, a transform of a layer that is
  // not the active one, a copy and a clear; keeps the picture the recording ends with.
  void Record() {
    Open("recording.qvdb");
    const int first = DWD_Layer_GetActive(h);
    Stroke(0x0000FFu, -200, -100, 40);
    const int second = DWD_Layer_Add(h, 1);
    Stroke(0xFF0000u, -200, 0, 40);
    ASSERT_EQ(0, DWD_Layer_SetAlpha(h, second, 128, true));
    std::vector<unsigned char> block(64 * 64 * 4);
    for (size_t i = 0; i < block.size(); i += 4) block[i + 1] = 255, block[i + 3] = 255;
    ASSERT_EQ(0, DWD_Layer_Add_ImageData(h, QV_LAYER_PAINT, 2, block.data(), 64, 64, 100, 100));
    const int third = DWD_Layer_GetActive(h);
    ASSERT_NE(second, third);
    ASSERT_EQ(0, DWD_Layer_SetActive(h, first));
    Stroke(0x00FF00u, -150, 150, 30);
    ASSERT_EQ(0, DWD_Layer_ApplyTransform(h, second, 1, 0, 0, 1, 24, -40));
    ASSERT_EQ(0, DWD_Layer_Copy(h, third));
    const int copy = DWD_Layer_GetActive(h);
    ASSERT_EQ(0, DWD_Layer_SetOffset(h, copy, -300, 0));
    ASSERT_EQ(0, DWD_Layer_Clear(h, first));
    Stroke(0x00FFFFu, -220, -200, 20);
    Refreshed();
    recorded = Picture();
    ASSERT_EQ(1, DWD_WaitFinishSaving(h));
    Close();
    doctest::RawDb raw(dir.File("recording.qvdb"));
    events = static_cast<int>(raw.Int("SELECT MAX(EventIndex) FROM EventDataInfo"));
  }
  void OpenPlayback(const std::string& working) {
    h = DWD_PB_OpenDatabaseAndTable2(dir.File(working).c_str(), dir.File("recording.qvdb").c_str(), nullptr, -256,
                                     -256, 512, 512);
    ASSERT_NE(nullptr, h);
  }
  CPlayBackPaintCanvas* Playback() { return dynamic_cast<CPlayBackPaintCanvas*>(Canvas()); }

  std::vector<uint8_t> recorded;
  int events = 0;
};

}  // namespace

TEST_F(PlaybackTest, FastAndLiveReplayShowTheRecordingAndLeaveAnEditableCopy) {
  ASSERT_NO_FATAL_FAILURE(Record());
  for (const bool live : {false, true}) {
    SCOPED_TRACE(live ? "live" : "fast");
    const std::string working = live ? "live.qvdb" : "fast.qvdb";
    OpenPlayback(working);
    ASSERT_EQ(events, DWD_PB_GetMaxEventIndex(h));
    int last = Playback()->GetPlayEventIndex();
    EXPECT_EQ(1, last);  // the recording's first event made the first layer
    int index = 0;
    while ((index = DWD_PB_PlayBackNextEvent(h, live)) != -1) {
      ASSERT_GT(index, last);
      last = index;
    }
    EXPECT_EQ(events, last);
    EXPECT_EQ(-1, DWD_PB_PlayBackNextEvent(h, live));
    Refreshed();
    EXPECT_EQ(0, DifferingBytes(recorded, Picture(), 2));

    // Into editing: the view and the replay brush; the copy takes undo like any document.
    int left = 0, top = 0, width = 0, height = 0;
    BRUSH_INFO brush;
    std::memset(&brush, 'z', sizeof brush);
    ASSERT_EQ(h, DWD_PB_EnterEdit(h, "ignored", &left, &top, &width, &height, brush.name, brush.params));
    EXPECT_EQ(-256, left);
    EXPECT_EQ(512, width);
    EXPECT_STREQ("pen_1.bru", brush.name);
    EXPECT_EQ(-5.0f, brush.params[0]);
    ASSERT_EQ(0, DWD_UndoStroke(h));
    Refreshed();
    EXPECT_NE(0, DifferingBytes(recorded, Picture(), 2));
    ASSERT_EQ(0, DWD_RedoStroke(h));
    ASSERT_EQ(1, DWD_WaitFinishSaving(h));
    DWD_PB_Close_Database(h);
    h = nullptr;

    // The working document reopens as the picture it replayed.
    Open(working);
    Refreshed();
    EXPECT_EQ(0, DifferingBytes(recorded, Picture(), 2));
    Close();
  }
}

TEST_F(PlaybackTest, SeeksAndPlayAgainStartFromAnEmptyWorkingDocument) {
  ASSERT_NO_FATAL_FAILURE(Record());
  OpenPlayback("seek.qvdb");
  DWD_PB_PlayBackSeekTo(h, events);
  EXPECT_EQ(events, Playback()->GetPlayEventIndex());
  Refreshed();
  EXPECT_EQ(0, DifferingBytes(recorded, Picture(), 2));

  DWD_PB_PlayBackSeekTo(h, 0);
  EXPECT_EQ(0, Playback()->GetPlayEventIndex());
  EXPECT_EQ(0, DWD_Layer_GetCount(h));
  // Forward again: nothing of the first replay shows through (its cells and events are gone).
  DWD_PB_PlayBackSeekTo(h, events);
  Refreshed();
  EXPECT_EQ(0, DifferingBytes(recorded, Picture(), 2));

  // Playing again starts from the middle of the document, wherever the view was.
  ASSERT_EQ(0, DWD_MoivingToPos(h, 300, 200, 512, 512));
  EXPECT_EQ(1, DWD_PB_PlayAgain(h));
  EXPECT_EQ(1, DWD_Layer_GetCount(h));
  int left = 0, top = 0, width = 0, height = 0;
  ASSERT_EQ(0, DWD_GetPos(h, &left, &top, &width, &height));
  EXPECT_EQ((std::vector<int>{-512, -512, 1024, 1024}), (std::vector<int>{left, top, width, height}));
  while (DWD_PB_PlayBackNextEvent(h, false) != -1) {
  }
  ASSERT_EQ(0, DWD_MoivingToPos(h, -256, -256, 512, 512));
  Refreshed();
  EXPECT_EQ(0, DifferingBytes(recorded, Picture(), 2));
  EXPECT_EQ(0, DWD_PB_PlayBackNext(h, 5));
  EXPECT_GT(DWD_PB_GetMaxStroke(h), 0);
  DWD_PB_Close_Database(h);
  h = nullptr;
}

// Fast replay keeps each stroke in view: a stroke narrower than 16 cells beyond the right edge brings its last
// cell column to the view's right edge, one before the left edge its first column to the left edge, and one
// below the bottom its last row to the bottom edge.
TEST_F(PlaybackTest, FastReplayMovesTheViewOntoStrokesOutsideIt) {
  Open("recording.qvdb");
  Stroke(0x0000FFu, 700, 0, 20);
  Stroke(0x00FF00u, -900, 500, 20);
  ASSERT_EQ(1, DWD_WaitFinishSaving(h));
  Close();
  long long right1 = 0, left2 = 0, bottom2 = 0;
  {
    doctest::RawDb raw(dir.File("recording.qvdb"));
    const std::string first = "(SELECT MIN(StrokeID) FROM StrokesDataInfo)";
    const std::string second = "(SELECT MAX(StrokeID) FROM StrokesDataInfo)";
    right1 = raw.Int("SELECT MAX(PosX) FROM StrokesDataInfo WHERE StrokeID = " + first);
    left2 = raw.Int("SELECT MIN(PosX) FROM StrokesDataInfo WHERE StrokeID = " + second);
    bottom2 = raw.Int("SELECT MAX(PosY) FROM StrokesDataInfo WHERE StrokeID = " + second);
    ASSERT_GT(right1, 3);
    ASSERT_LT(left2, -5);
    ASSERT_GT(bottom2, 4);
  }
  OpenPlayback("follow.qvdb");
  std::vector<std::vector<int>> views;
  const auto note = [&] {
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_EQ(0, DWD_GetPos(h, &left, &top, &width, &height));
    if (views.empty() || views.back() != std::vector<int>{left, top, width, height})
      views.push_back({left, top, width, height});
  };
  note();
  while (DWD_PB_PlayBackNextEvent(h, false) != -1) note();
  const int r1 = static_cast<int>(right1), l2 = static_cast<int>(left2), b2 = static_cast<int>(bottom2);
  EXPECT_EQ((std::vector<std::vector<int>>{{-256, -256, 512, 512},
                                           {r1 * 64 + 64 - 512, -256, 512, 512},
                                           {l2 * 64, b2 * 64 + 64 - 512, 512, 512}}),
            views);
  DWD_PB_Close_Database(h);
  h = nullptr;
}

TEST_F(PlaybackTest, PlaybackFunctionsRefuseOtherHandlesAndMissingRecordings) {
  EXPECT_EQ(nullptr, DWD_PB_OpenDatabaseAndTable2(dir.File("w.qvdb").c_str(), dir.File("missing.qvdb").c_str(),
                                                  nullptr, -256, -256, 512, 512));
  EXPECT_EQ(nullptr, DWD_PB_OpenDatabaseAndTable2(nullptr, dir.File("missing.qvdb").c_str(), nullptr, 0, 0, 1, 1));
  Open();
  EXPECT_EQ(-1, DWD_PB_PlayBackNextEvent(h, true));
  EXPECT_EQ(-1, DWD_PB_GetMaxEventIndex(h));
  EXPECT_EQ(-1, DWD_PB_PlayAgain(h));
  int left = 7;
  EXPECT_EQ(nullptr, DWD_PB_EnterEdit(h, nullptr, &left, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(7, left);
  DWD_PB_PlayBackSeekTo(h, 3);
  DWD_PB_Close_Database(h);  // not a playback document: left open
  EXPECT_EQ(1, DWD_Layer_GetCount(h));
  EXPECT_EQ(-1, DWD_PB_PlayBackNextEvent(nullptr, false));
  DWD_PB_Close_Database(nullptr);
}
