/*
 * Drives the engine through its DW_ functions and checks what reaches the tiles, the dirty-cell
 * maps and the event records. The fixture builds a canvas, gives it the TestTiles context and
 * loads a brush; DW_StrokeTo calls then move that brush, and the tests read back pixels and the
 * list of tile fetches. In these strokes an interval above five seconds starts afresh without
 * painting, small positive intervals paint, and a negative interval ends the stroke. The canvas
 * must have its context before the first stroke, and brushes are destroyed before the canvas.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <string>

#include "brush/Brush.h"
#include "brush/BrushEngine.h"
#include "tests/brush/TestTiles.h"

namespace {

const std::string kData = QUELLANE_TEST_DATA_DIR "/brush/";

// Counts over the whole fetch list, which these tests do not clear, so a result is the total since
// the fixture was set up. A fetch with readonly 0 asks for a tile to paint on.
int writeFetches(const TestTiles& tiles) {
  int n = 0;
  for (const TileFetch& f : tiles.fetches) n += f.readonly == 0;
  return n;
}

class BrushEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Capturing starts before the first engine call, so the record of the canvas's creation is
    // caught as well.
    testing::internal::CaptureStdout();  // the engine prints its records
    canvas = DW_CreateCanvas();
    DW_SetContext(canvas, tiles.context());
    brush = DW_CreateBrush(canvas, (kData + "hard_10.bru").c_str());
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use brush without
    // checking it again.
    ASSERT_NE(brush, nullptr);
  }
  void TearDown() override {
    // The brush goes first because the call still takes the canvas. Capturing ends after both
    // calls, so printed also holds whatever they print; a test body cannot read it, as it is
    // filled only here.
    DW_DestroyBursh(canvas, brush);
    DW_DestroyCanvas(canvas);
    printed = testing::internal::GetCapturedStdout();
  }
  TestTiles tiles;
  void* canvas = nullptr;
  void* brush = nullptr;
  std::string printed;
};

TEST_F(BrushEngineTest, TenPixelMovePlacesTwoHardDabsOverFourTilesAndTheEraserClearsThem) {
  DW_BeginOneStroke(canvas);
  // The eraser strokes below repeat these coordinates and intervals, so they cover the same
  // pixels.
  DW_StrokeTo(canvas, brush, 0xFFFFFF, 0, 0, 1.0f, 5.1f);  // a new stroke: placed without a dab
  EXPECT_EQ(writeFetches(tiles), 0);
  DW_StrokeTo(canvas, brush, 0xFFFFFF, 10, 0, 1.0f, 0.05f);
  ASSERT_EQ(writeFetches(tiles), 8);  // two dabs, each over the four tiles around the origin
  // Eight fetches are two groups of four, and the first group belongs to the dab at (5, 0). The
  // expected order runs along x within a row, then on to the next y. Comparing whole TileFetch
  // values also proves that these four fetches were for writing.
  std::vector<TileFetch> firstDab(tiles.fetches.end() - 8, tiles.fetches.end() - 4);
  std::vector<TileFetch> expected = {{-1, -1, 0}, {0, -1, 0}, {-1, 0, 0}, {0, 0, 0}};
  EXPECT_EQ(firstDab, expected);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(tiles.pixel(5, 0, c), 255);
  // The brush reaches about 10 pixels. From the dab at 5, x = -4 is 9 away, but from the dab at 10
  // it is 14 away. For x = 19 the distances are 14 and 9. At x = 21 even the nearer dab is 11
  // away, so the pixel stays empty.
  EXPECT_EQ(tiles.pixel(-4, 0, 3), 255);   // reached only by the dab at (5, 0)
  EXPECT_EQ(tiles.pixel(19, 0, 3), 255);   // reached only by the dab at (10, 0)
  EXPECT_EQ(tiles.pixel(21, 0, 3), 0);

  ASSERT_EQ(DW_GetDirtyCellCount(canvas), 4);
  // The 42s are markers: index 4 equals the count, so the call must return null, and tx must keep
  // its marker.
  int tx = 42, ty = 42;
  EXPECT_EQ(DW_GetDirtyCellInfo(canvas, 4, &tx, &ty), nullptr);
  EXPECT_EQ(tx, 42);
  // The last valid index gives tile (0, 0), also the last tile each dab fetched. The pointer is
  // compared with the tile's own storage, so a copy would fail.
  unsigned char* memory = DW_GetDirtyCellInfo(canvas, 3, &tx, &ty);
  EXPECT_EQ(tx, 0);
  EXPECT_EQ(ty, 0);
  EXPECT_EQ(memory, tiles.tiles[std::make_pair(0, 0)].get());

  // Only the dirty map is emptied here; the stroke map keeps its four tiles until DW_EndOneStroke.
  DW_ClearDirty(canvas);
  EXPECT_EQ(DW_GetDirtyCellCount(canvas), 0);
  EXPECT_EQ(DW_GetStrokeDirtyCellCount(canvas), 4);

  void* eraser = DW_CreateBrush(nullptr, (kData + "eraser_10.bru").c_str());
  ASSERT_NE(eraser, nullptr);
  DW_StrokeTo(canvas, eraser, 0x000000, 0, 0, 1.0f, 5.1f);
  DW_StrokeTo(canvas, eraser, 0x000000, 10, 0, 1.0f, 0.05f);
  DW_StrokeTo(canvas, eraser, 0x000000, 10, 0, 1.0f, -1.0f);
  // Alpha is checked along with the colour channels, because painting black would leave alpha at
  // 255 while erasing takes it to 0.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(tiles.pixel(5, 0, c), 0);
  DW_DestroyBursh(nullptr, eraser);
  DW_EndOneStroke(canvas);
  EXPECT_EQ(DW_GetStrokeDirtyCellCount(canvas), 0);
  EXPECT_GT(DW_GetDirtyCellCount(canvas), 0);  // the stroke map and the dirty map are separate
}

TEST_F(BrushEngineTest, PauseOverFiveSecondsResetsWithoutADab) {
  DW_StrokeTo(canvas, brush, 0xFFFFFF, 0, 0, 1.0f, 5.1f);
  DW_StrokeTo(canvas, brush, 0xFFFFFF, 10, 0, 1.0f, 0.05f);
  DW_ClearDirty(canvas);
  const size_t before = tiles.fetches.size();
  // The jump is to a place no earlier dab touched, so a line or a dab drawn towards it would show
  // up as a write fetch or a dirty cell. Read-only fetches are allowed.
  DW_StrokeTo(canvas, brush, 0xFFFFFF, 300, 300, 1.0f, 6.0f);
  EXPECT_EQ(DW_GetDirtyCellCount(canvas), 0);
  for (size_t i = before; i < tiles.fetches.size(); ++i) EXPECT_EQ(tiles.fetches[i].readonly, 1);
  EXPECT_EQ(tiles.pixel(300, 300, 3), 0);
}

TEST_F(BrushEngineTest, PackedColourOverridesTheBrushColour) {
  struct Case {
    // Red sits in the lowest byte: 0x0000FF gives hue 0 with full saturation, while 0x00FF00 gives
    // hue 1/3, which is green. White and black have saturation 0 and differ only in value.
    unsigned color;
    float h, s, v;
  } cases[] = {{0x0000FF, 0, 1, 1}, {0xFFFFFF, 0, 0, 1}, {0x00FF00, 1.0f / 3, 1, 1}, {0x000000, 0, 0, 0}};
  for (const Case& c : cases) {
    // The 5.1 second interval places the brush without a dab, so the colour must be taken over
    // even when nothing is painted.
    DW_StrokeTo(canvas, brush, c.color, 0, 0, 1.0f, 5.1f);
    EXPECT_NEAR(DW_GetBrushParam(canvas, brush, BRUSH_COLOR_H), c.h, 1e-6) << std::hex << c.color;
    EXPECT_NEAR(DW_GetBrushParam(canvas, brush, BRUSH_COLOR_S), c.s, 1e-6) << std::hex << c.color;
    EXPECT_NEAR(DW_GetBrushParam(canvas, brush, BRUSH_COLOR_V), c.v, 1e-6) << std::hex << c.color;
  }
}

TEST_F(BrushEngineTest, InsaneInputFarFromTheOriginPaintsNoLineTowardsIt) {
  // A stroke around (1000, 1000), tiles 15 and 16; one point far beyond any canvas and one without a pressure.
  DW_StrokeTo(canvas, brush, 0xFFFFFF, 1000, 1000, 1.0f, 5.1f);
  DW_StrokeTo(canvas, brush, 0xFFFFFF, 1005, 1000, 1.0f, 0.02f);
  // Had this point been replaced by the origin or followed literally, tiles outside 15 and 16
  // would be fetched.
  DW_StrokeTo(canvas, brush, 0xFFFFFF, 200000000, 1000, 1.0f, 0.02f);
  DW_StrokeTo(canvas, brush, 0xFFFFFF, 1010, 1000, 1.0f, 0.02f);
  DW_StrokeTo(canvas, brush, 0xFFFFFF, 1015, 1000, NAN, 0.02f);
  DW_StrokeTo(canvas, brush, 0xFFFFFF, 1020, 1000, 1.0f, 0.02f);
  DW_StrokeTo(canvas, brush, 0xFFFFFF, 1020, 1000, 1.0f, -1.0f);
  // With no fetches the loop below would pass without checking anything.
  ASSERT_FALSE(tiles.fetches.empty());
  for (const TileFetch& f : tiles.fetches) {
    EXPECT_TRUE(f.x >= 15 && f.x <= 16 && f.y >= 15 && f.y <= 16) << "tile " << f.x << ", " << f.y;
  }
  EXPECT_EQ(tiles.pixel(1015, 1000, 3), 255);  // the stroke itself went on between its sane points
}

TEST_F(BrushEngineTest, FarLastPointIsPaintedByTheEndOfTheStroke) {
  DW_StrokeTo(canvas, brush, 0xFFFFFF, 0, 0, 1.0f, 5.1f);
  DW_StrokeTo(canvas, brush, 0xFFFFFF, 5, 0, 1.0f, 0.02f);
  DW_StrokeTo(canvas, brush, 0xFFFFFF, 10, 0, 1.0f, 0.02f);
  DW_StrokeTo(canvas, brush, 0xFFFFFF, 200, 0, 1.0f, 0.02f);  // far: waits for the next point
  EXPECT_EQ(tiles.pixel(200, 0, 3), 0);
  // The coordinates (0, 0) of this ending call are not the target. The point held back at x = 200
  // is painted, and x = 100 shows that the line leading to it is filled too.
  DW_StrokeTo(canvas, brush, 0xFFFFFF, 0, 0, 1.0f, -1.0f);
  EXPECT_EQ(tiles.pixel(200, 0, 3), 255);
  EXPECT_EQ(tiles.pixel(100, 0, 3), 255);
}

TEST_F(BrushEngineTest, RecordsAreKeptPrintedAndSavedAsText) {
  DW_SetBrushParam(canvas, brush, BRUSH_OPAQUE, 0.75f);
  DW_StrokeTo(canvas, brush, 255, 3, 4, 0.5f, 0.25f);
  DW_AddEventForSetBackGround(canvas, "paper.png");
  // The three calls above account for records 2 to 4, so the three engine calls in SetUp left just
  // two, with CreateCanvas at index 0.
  ASSERT_EQ(DW_GetEventCount(canvas), 5);
  char record[300];
  unsigned id = 0;
  ASSERT_EQ(DW_GetEvent(canvas, 0, record), 0);
  // The canvas number is read back from the first record, so the expected texts below do not
  // depend on how many canvases were created before.
  ASSERT_EQ(std::sscanf(record, "CreateCanvas = %u", &id), 1);
  DW_GetEvent(canvas, 2, record);
  EXPECT_EQ(std::string(record), "SetBrushParam canvas = " + std::to_string(id) +
                                     ", nItem = 0, fValue= 0.750000 \n\r");
  DW_GetEvent(canvas, 3, record);
  EXPECT_EQ(std::string(record), "StrokeTo canvas = " + std::to_string(id) +
                                     ", color=255, x= 3, y= 4, pressure = 0.500000, interval=0.250000\n\r");

  // A record that would be longer than its 300-byte buffer is cut to 299 characters.
  const std::string longPath = "/tmp/" + std::string(400, 'p') + ".bru";
  std::FILE* file = std::fopen(longPath.c_str(), "w");
  if (file) {  // file names of this length may not be allowed everywhere
    std::fclose(file);
    void* extra = DW_CreateBrush(canvas, longPath.c_str());
    ASSERT_NE(extra, nullptr);
    DW_GetEvent(canvas, DW_GetEventCount(canvas) - 1, record);
    EXPECT_EQ(std::strlen(record), 299u);
    DW_DestroyBursh(canvas, extra);
    std::remove(longPath.c_str());
  }

  char path[] = "/tmp/brush_events_XXXXXX";
  // mkstemp creates a unique file; its descriptor is closed because DW_SaveEvents takes a path.
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(DW_SaveEvents(canvas, path), 0);
  std::FILE* saved = std::fopen(path, "r");
  std::string text;
  // ch is an int so that EOF stays distinct from a byte of value 255.
  for (int ch; (ch = std::fgetc(saved)) != EOF;) text += static_cast<char>(ch);
  std::fclose(saved);
  std::remove(path);
  EXPECT_EQ(text.find("CreateCanvas = "), 0u);
  EXPECT_NE(text.find("SetBackGround canvas = " + std::to_string(id) + " file = paper.png\n\r"), std::string::npos);
  EXPECT_EQ(DW_SaveEvents(canvas, "/nonexistent-dir/events.txt"), -1);
  EXPECT_EQ(DW_CreateBrush(canvas, "/nonexistent-dir/brush.bru"), nullptr);
}

// Tries the first id past the table and the one just before it. EXPECT_DEATH runs each call in a
// child process and matches the condition's text on its error output. A null canvas will do, since
// only the id matters here.
TEST(BrushEngineDeathTest, SettingIdsOutsideTheTableStop) {
  Brush brush;
  EXPECT_DEATH(DW_GetBrushParam(nullptr, &brush, BRUSH_SETTINGS_COUNT), "id >= 0 && id < BRUSH_SETTINGS_COUNT");
  EXPECT_DEATH(DW_SetBrushParam(nullptr, &brush, -1, 0.0f), "id >= 0 && id < BRUSH_SETTINGS_COUNT");
}

}  // namespace
