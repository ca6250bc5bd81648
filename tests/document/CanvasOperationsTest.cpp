// Canvas operations through the flat interface that the other canvas tests leave out: a stroke painted while a
// refresh runs, a pan or an undo while the layers above the active one still load, undo and redo redrawn in
// place on a refreshed canvas, the background's undo and its colour,
// transforms (of the active layer and of one beside the selection mask), layer copies, the host's context guard and names longer than
// the buffers they are copied into.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "document/TextLayer.h"
#include "tests/document/CanvasTestFixture.h"
#include "tests/support/WaitScale.h"

using doctest::DifferingBytes;
using rendertest::RGBA;

namespace {

bool IsRed(RGBA p) { return p.r > 200 && p.g < 60; }
bool IsGreen(RGBA p) { return p.g > 200 && p.r < 60; }
bool IsWhite(RGBA p) { return p.r > 200 && p.g > 200 && p.b > 200; }

class CanvasOperationsTest : public doctest::CanvasTest {
 protected:
  // A layer's pixels in a document rectangle, bottom row first.
  std::vector<unsigned char> LayerPixels(int layer, DW_RECT rect) {
    std::vector<unsigned char> pixels(static_cast<size_t>(rect.width) * rect.height * 4);
    EXPECT_EQ(0, DWD_PaintLayer_CopyToContinuousMemory(h, layer, rect, pixels.data()));
    return pixels;
  }
  static int OpaquePixels(const std::vector<unsigned char>& pixels) {
    int n = 0;
    for (size_t i = 3; i < pixels.size(); i += 4) n += pixels[i] > 128;
    return n;
  }
  // Frames until the canvas reaches `status` (the active layer done: 3). Bounded by time, not by a count of
  // frames: a frame in which no cell has arrived yet returns at once, and a loaded machine makes many of them.
  bool FramesUntil(int status) {
    const auto end = std::chrono::steady_clock::now() + testsupport::scaledWait(60);
    while (Canvas()->GetRefreshStatus() != status && std::chrono::steady_clock::now() < end) {
      if (Canvas()->GetRefreshStatus() == CANVAS_REFRESHED) return false;
      DWD_CanvasDisplayPrepare(h);
    }
    return Canvas()->GetRefreshStatus() == status;
  }
  // A layer above the active one with `rows` full rows of opaque cells, so that its refresh takes many frames.
  int FullLayerAbove(int rows) {
    const int active = DWD_Layer_GetActive(h);
    const int top = DWD_Layer_Add(h, 1);
    std::vector<unsigned char> block(512 * 64 * rows * 4);
    for (size_t i = 0; i < block.size(); i += 4) block[i + 2] = 200, block[i + 3] = 200;
    EXPECT_EQ(0, DWD_LayerPaint_ImportImageData(h, top, block.data(), 512, 64 * rows, -256, -256));
    EXPECT_EQ(0, DWD_Layer_SetActive(h, active));
    return top;
  }
};

}  // namespace

TEST_F(CanvasOperationsTest, AStrokeDuringARefreshShowsOverTheSnapshot) {
  Open();
  Stroke(0x0000FFu, -200, -100, 30);
  Refreshed();
  FullLayerAbove(1);
  Refreshed();
  DWD_StartRefreshing(h);
  ASSERT_NE(CANVAS_REFRESHED, Canvas()->GetRefreshStatus());
  // Drawn before any frame of the refresh: the picture is the snapshot with the new stroke over it.
  Stroke(0x00FF00u, -200, 150, 30);
  clearTarget();
  DWD_CanvasDisplay2(h, qvpoint{0, 0}, qvpoint{512, 512}, qvpoint{0, 0}, qvpoint{512, 512});
  EXPECT_TRUE(IsGreen(AtDocument(-150, 150)));
  EXPECT_TRUE(IsRed(AtDocument(-150, -100)));
  Refreshed();
  Show();
  EXPECT_TRUE(IsGreen(AtDocument(-150, 150)));
}

// While the layers above the active one still load (status 3), a pan or an undo must not leave cells of the
// old view or the old picture behind: the result equals a refresh from scratch.
TEST_F(CanvasOperationsTest, APanOrAnUndoWhileUpperLayersLoadLeavesNoStaleCell) {
  Open();
  Stroke(0x0000FFu, -200, 0, 60);
  FullLayerAbove(4);
  Refreshed();
  Canvas()->SetRefreshFrameBudget(std::chrono::microseconds(0));  // one cell a frame: the top layer loads slowly

  DWD_StartRefreshing(h);
  ASSERT_TRUE(FramesUntil(CANVAS_ACTIVE_DONE));
  ASSERT_EQ(0, DWD_MoivingToPos(h, -192, -224, 512, 512));
  Refreshed();
  const std::vector<uint8_t> panned = Picture();
  Close();
  Open();
  ASSERT_EQ(0, DWD_MoivingToPos(h, -192, -224, 512, 512));
  Refreshed();
  EXPECT_EQ(0, DifferingBytes(panned, Picture(), 2));

  Stroke(0x00FF00u, -100, 100, 20);
  Refreshed();
  Canvas()->SetRefreshFrameBudget(std::chrono::microseconds(0));
  DWD_StartRefreshing(h);
  ASSERT_TRUE(FramesUntil(CANVAS_ACTIVE_DONE));
  ASSERT_EQ(0, DWD_UndoStroke(h));
  Refreshed();
  const std::vector<uint8_t> undone = Picture();
  EXPECT_TRUE(IsWhite(AtDocument(-60, 100)));
  // A refresh from scratch of the same state.
  Refreshed();
  EXPECT_EQ(0, DifferingBytes(undone, Picture(), 2));
}

// An undo after the view moved, before the layers reloaded for the new place (as right after pan or wheel
// steps), reloads every layer: the active one alone would leave the layers below it drawn at the old place.
TEST_F(CanvasOperationsTest, AnUndoOnAMovedViewReloadsEveryLayer) {
  Open();
  Stroke(0x00FF00u, -200, 40, 60);
  ASSERT_GT(DWD_Layer_Add(h, 1), 0);  // active, above the green
  Stroke(0xFF0000u, -200, 100, 60);
  Refreshed();
  ASSERT_EQ(0, DWD_MoivingToPos(h, -192, -224, 512, 512));
  ASSERT_EQ(0, DWD_UndoStroke(h));
  DWD_WaitRefreshed2(h);
  const std::vector<uint8_t> undone = Picture();
  // A refresh from scratch of the same state.
  Refreshed();
  EXPECT_EQ(0, DifferingBytes(undone, Picture(), 2));
}

// On a refreshed canvas undo and redo of a stroke on the active layer redraw just its cells, at once: the picture
// equals a refresh from scratch, for cells the stroke left empty, cells it painted over, a layer at half opacity
// and a layer below with its own content.
TEST_F(CanvasOperationsTest, UndoAndRedoOfAStrokeRedrawItsCellsInPlace) {
  for (const int alpha : {255, 128}) {
    SCOPED_TRACE(alpha);
    Open("inplace" + std::to_string(alpha) + ".qvdb");
    Stroke(0x00FF00u, -220, 40, 60);  // below
    ASSERT_GT(DWD_Layer_Add(h, 1), 0);
    if (alpha != 255) {
      ASSERT_EQ(0, DWD_Layer_SetAlpha(h, DWD_Layer_GetActive(h), alpha, true));
    }
    Stroke(0x0000FFu, -220, 0, 40);
    Refreshed();
    const std::vector<uint8_t> before = Picture();
    // Crosses the first stroke and reaches cells nothing was painted in.
    DWD_BeginOneStroke(h);
    for (int i = 0; i < 40; ++i) DWD_StrokeTo(h, pen, 0xFF0000u, -150 + 3 * i, -60 + 6 * i, 1.0f, i ? 0.01f : 5.1f);
    DWD_EndOneStroke(h);
    Refreshed();
    const std::vector<uint8_t> after = Picture();
    ASSERT_GT(DifferingBytes(before, after), 1000);

    ASSERT_EQ(0, DWD_UndoStroke(h));
    EXPECT_EQ(CANVAS_REFRESHED, Canvas()->GetRefreshStatus());
    EXPECT_EQ(0, DifferingBytes(before, Picture(), 2));
    ASSERT_EQ(0, DWD_RedoStroke(h));
    EXPECT_EQ(CANVAS_REFRESHED, Canvas()->GetRefreshStatus());
    EXPECT_EQ(0, DifferingBytes(after, Picture(), 2));
    ASSERT_EQ(0, DWD_UndoStroke(h));
    Refreshed();
    EXPECT_EQ(0, DifferingBytes(before, Picture(), 2));
    Close();
  }
}

TEST_F(CanvasOperationsTest, BackgroundNameAndRatioAreUndoneAndRedone) {
  Open();
  char name[512];
  ASSERT_EQ(0, DWD_GetBackground(h, name));
  const std::string before = name;
  const float ratio = DWD_GetBackgroundRatio(h);
  ASSERT_EQ(0, DWD_SetBackgroundRatio(h, ratio * 2, true));
  DWD_SetBackground(h, "null", false, true);
  ASSERT_EQ(0, DWD_UndoStroke(h));
  ASSERT_EQ(0, DWD_UndoStroke(h));
  EXPECT_FLOAT_EQ(ratio, DWD_GetBackgroundRatio(h));
  ASSERT_EQ(0, DWD_RedoStroke(h));
  EXPECT_FLOAT_EQ(ratio * 2, DWD_GetBackgroundRatio(h));
  ASSERT_EQ(0, DWD_GetBackground(h, name));
  EXPECT_EQ(before, name);
  EXPECT_EQ(0, DWD_GetBackground(h, nullptr));
}

TEST_F(CanvasOperationsTest, TheBackgroundColourShowsWhereNoPictureLiesAndIsNotPartOfTheWork) {
  Open();
  Refreshed();
  const rendertest::RGBA kDark{40, 40, 43, 255}, kBlueish{20, 30, 200, 255};
  const int events = DWD_GetEventIndex(h);
  ASSERT_EQ(0, DWD_SetBackgroundColor(h, 40, 40, 43, 255));
  EXPECT_EQ(events, DWD_GetEventIndex(h)) << "not recorded";
  Show();
  EXPECT_EQ(AtDocument(-200, -200), kDark);
  EXPECT_EQ(AtDocument(200, 150), kDark);

  // A picture lies over the colour, and stays when the colour changes under it.
  const std::string path = WritePng("red.png", 8, 8, [](int, int) { return rendertest::kRed; });
  ASSERT_EQ(0, DWD_SetBackground(h, path.c_str(), false, true));
  ASSERT_EQ(0, DWD_SetBackgroundColor(h, kBlueish.r, kBlueish.g, kBlueish.b, 255));
  Show();
  EXPECT_EQ(AtDocument(-200, -200), rendertest::kRed);

  // Without the picture the new colour shows; the picture's undo brings it back over the colour.
  ASSERT_EQ(0, DWD_SetBackground(h, "null", false, true));
  Show();
  EXPECT_EQ(AtDocument(-200, -200), kBlueish);
  ASSERT_EQ(0, DWD_UndoStroke(h));
  Show();
  EXPECT_EQ(AtDocument(-200, -200), rendertest::kRed);
}

TEST_F(CanvasOperationsTest, TransformMovesALayerAsOneUndoableStrokeAndRefusesOtherTypes) {
  Open();
  const int paint = DWD_Layer_GetActive(h);
  Stroke(0x0000FFu, -200, 0, 20);
  const DW_RECT row{-256, -16, 512, 32};
  const std::vector<unsigned char> original = LayerPixels(paint, row);
  ASSERT_EQ(0, DWD_Layer_ApplyTransform(h, paint, 1, 0, 0, 1, 128, 0));
  Refreshed();
  Show();
  EXPECT_TRUE(IsRed(AtDocument(-150 + 128, 0)));
  EXPECT_TRUE(IsWhite(AtDocument(-190, 0)));
  ASSERT_EQ(0, DWD_UndoStroke(h));
  EXPECT_EQ(original, LayerPixels(paint, row));

  std::vector<unsigned char> photo(64 * 64 * 4, 255);
  ASSERT_EQ(0, DWD_Layer_Add_ImageData(h, QV_LAYER_IMAGE, 1, photo.data(), 64, 64, 0, 0));
  const int image = DWD_Layer_GetActive(h);
  int x = 0, y = 0;
  EXPECT_EQ(-2, DWD_Layer_ApplyTransform(h, image, 2, 0, 0, 2, 0, 0));
  EXPECT_EQ(-1, DWD_Layer_ApplyTransform(h, 4242, 2, 0, 0, 2, 0, 0));
  ASSERT_EQ(0, DWD_Layer_GetOffset(h, image, &x, &y));
  EXPECT_EQ(0, x);
}

// A clear or an import of a layer below the active one is bracketed as a stroke of the active layer: undo and redo
// step the layer it acted on.
TEST_F(CanvasOperationsTest, UndoAndRedoOfAClearOrAnImportStepTheLayerTheyActedOn) {
  Open();
  const int lower = DWD_Layer_GetActive(h);
  Stroke(0x0000FFu, -200, 0, 20);
  const DW_RECT row{-256, -16, 512, 32};
  const std::vector<unsigned char> stroked = LayerPixels(lower, row);
  const int upper = DWD_Layer_Add(h, 1);
  ASSERT_EQ(upper, DWD_Layer_GetActive(h));
  std::vector<unsigned char> block(64 * 64 * 4);
  for (size_t i = 0; i < block.size(); i += 4) block[i + 1] = 255, block[i + 3] = 255;
  ASSERT_EQ(0, DWD_LayerPaint_ImportImageData(h, lower, block.data(), 64, 64, 0, -32));
  Refreshed();
  const std::vector<unsigned char> imported = LayerPixels(lower, row);
  ASSERT_NE(stroked, imported);
  ASSERT_EQ(0, DWD_Layer_Clear(h, lower));
  Refreshed();
  EXPECT_EQ(0, OpaquePixels(LayerPixels(lower, row)));
  const auto step = [&](bool undo) {
    ASSERT_EQ(0, undo ? DWD_UndoStroke(h) : DWD_RedoStroke(h));
    Refreshed();
  };
  step(true);
  EXPECT_EQ(imported, LayerPixels(lower, row)) << "undo of the clear";
  step(true);
  EXPECT_EQ(stroked, LayerPixels(lower, row)) << "undo of the import";
  step(false);
  EXPECT_EQ(imported, LayerPixels(lower, row)) << "redo of the import";
  step(false);
  EXPECT_EQ(0, OpaquePixels(LayerPixels(lower, row))) << "redo of the clear";
  EXPECT_EQ(upper, DWD_Layer_GetActive(h));
}

// With the selection mask on, the mask is the real active layer: a transform of the paint layer is bracketed
// as a stroke of the mask, and undo and redo must still step the paint layer, before and after the next action.
TEST_F(CanvasOperationsTest, UndoAndRedoStepATransformedLayerThatIsNotTheRealActiveOne) {
  Open();
  const int paint = DWD_Layer_GetActive(h);
  Stroke(0x0000FFu, -200, 0, 20);
  const DW_RECT row{-256, -16, 512, 32};
  const std::vector<unsigned char> original = LayerPixels(paint, row);
  ASSERT_EQ(0, DWD_EnableSeletionLayerOperation(h, true));
  ASSERT_EQ(0, DWD_Layer_ApplyTransform(h, paint, 1, 0, 0, 1, 128, 0));
  Refreshed();
  const std::vector<unsigned char> moved = LayerPixels(paint, row);
  ASSERT_NE(original, moved);
  ASSERT_EQ(0, DWD_UndoStroke(h));
  Refreshed();
  EXPECT_EQ(original, LayerPixels(paint, row));
  Show();
  EXPECT_TRUE(IsRed(AtDocument(-190, 0)));
  EXPECT_TRUE(IsWhite(AtDocument(-190 + 128 + 60, 0)));
  ASSERT_EQ(0, DWD_RedoStroke(h));
  Refreshed();
  EXPECT_EQ(moved, LayerPixels(paint, row));
  ASSERT_EQ(0, DWD_UndoStroke(h));
  // The next action cuts the undone transform: the paint layer keeps the picture undo gave it.
  Stroke(0x00FF00u, -200, 150, 10);
  Refreshed();
  EXPECT_EQ(original, LayerPixels(paint, row));
}

TEST_F(CanvasOperationsTest, ACopyKeepsThePixelsOfItsLayer) {
  Open();
  const int paint = DWD_Layer_GetActive(h);
  Stroke(0x0000FFu, -200, 0, 40);
  ASSERT_EQ(0, DWD_Layer_Copy(h, paint));
  const int copy = DWD_Layer_GetActive(h);
  ASSERT_NE(paint, copy);
  const DW_RECT row{-256, -32, 512, 64};
  EXPECT_EQ(LayerPixels(paint, row), LayerPixels(copy, row));
  EXPECT_GT(OpaquePixels(LayerPixels(copy, row)), 100);

}

namespace {

int g_locks = 0, g_unlocks = 0, g_depth = 0, g_deepest = 0;
void Lock(void* context) {
  ++*static_cast<int*>(context);
  ++g_locks;
  g_deepest = std::max(g_deepest, ++g_depth);
}
void Unlock(void*) {
  ++g_unlocks;
  --g_depth;
}

}  // namespace

TEST_F(CanvasOperationsTest, TheContextGuardBracketsCallsThatDrawAndNotTheWorkersReads) {
  Open();
  int context = 0;
  DWD_SetContextGuard(h, &Lock, &Unlock, &context);
  g_locks = g_unlocks = g_depth = g_deepest = 0;
  Stroke(0x0000FFu, -200, 0, 10);
  DWD_UndoStroke(h);
  Refreshed();
  Show();
  EXPECT_GT(g_locks, 10);
  EXPECT_EQ(g_locks, g_unlocks);
  EXPECT_EQ(g_locks, context);
  EXPECT_EQ(0, g_depth);
  EXPECT_EQ(1, g_deepest);  // never taken twice: a host's plain mutex would deadlock

  // The worker's four take the canvas's own lock, not the host's.
  const int before = g_locks;
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<unsigned char> pixels(64 * 64 * 4);
  DWD_GetBoundRect(h, -1, &left, &top, &width, &height);
  DWD_PaintLayer_CopyToContinuousMemory(h, DWD_Layer_GetActive(h), DW_RECT{0, 0, 64, 64}, pixels.data());
  DWD_GetPos(h, &left, &top, &width, &height);
  DWD_GetCanvasSize(h, &width, &height);
  EXPECT_EQ(before, g_locks);
  DWD_SetContextGuard(h, nullptr, nullptr, nullptr);
}

TEST_F(CanvasOperationsTest, NamesLongerThanTheBuffersAreCutAt511Bytes) {
  Open();
  const int text = DWD_Layer_Add2(h, 1, QV_LAYER_TEXT);
  const std::string font = "/nonexistent/" + std::string(700, 'f') + ".ttf";
  DWD_LayerText_SetFont(h, text, font.c_str(), 40, 0);
  std::vector<char> buffer(600, 'z');
  int size = 0, second = 0;
  ASSERT_EQ(0, DWD_LayerText_GetFont(h, text, buffer.data(), size, second));
  EXPECT_EQ(511u, std::strlen(buffer.data()));
  EXPECT_EQ('z', buffer[512]);
  EXPECT_EQ(40, size);
}
