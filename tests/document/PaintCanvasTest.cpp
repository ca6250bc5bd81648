// The paint canvas on a real document through the flat interface: the layer stack and its operations, strokes
// with their events, undo and redo with the redo cut, the refresh into the three position textures and the
// display into the bound frame buffer, the plug-in registry, and handles that are no document.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <climits>

#include <cstring>
#include <filesystem>
#include <functional>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <string>
#include <utility>
#include <vector>

#include "brush/BrushEngine.h"
#include "document/DocumentInterface.h"
#include "document/PaintCanvas.h"
#include "document/TextLayer.h"
#include "document/VirtualLayer.h"
#include "engine/scene/CCDirector.h"
#include "tests/document/CanvasTestFixture.h"
#include "tests/document/DocumentGLTestSupport.h"
#include "tests/document/DocumentTestSupport.h"

using doctest::DifferingBytes;
using doctest::Near;
using rendertest::RGBA;
using rendertest::kClear;
using rendertest::kWhite;

namespace {

// The application callback's calls, and the thread each came on.
std::vector<std::pair<int, int>> g_notices;
bool g_noticeOffThread = false;
std::thread::id g_mainThread;
// The canvas's refresh status each time a layer's completed refresh was taken (notice (2, 2)).
CPaintCanvas* g_canvas = nullptr;
std::vector<int> g_statusAtLayerDone;

int Notify(int a, int b) {
  g_notices.emplace_back(a, b);
  if (g_canvas && a == 2 && b == 2) g_statusAtLayerDone.push_back(g_canvas->GetRefreshStatus());
  if (std::this_thread::get_id() != g_mainThread) g_noticeOffThread = true;
  return 0;
}

class PaintCanvasTest : public doctest::CanvasTest {
 protected:
  void SetUp() override {
    CanvasTest::SetUp();
    g_notices.clear();
    g_noticeOffThread = false;
    g_mainThread = std::this_thread::get_id();
    path = dir.File("canvas.qvdb");
  }

  // The document at `path`, its notices going to Notify.
  void Open() { CanvasTest::Open("canvas.qvdb", &Notify); }
  int EventCount(int eventClass) {
    EXPECT_EQ(1, DWD_WaitFinishSaving(h));
    doctest::RawDb raw(path);
    return static_cast<int>(raw.Int(("SELECT COUNT(*) FROM EventDataInfo WHERE EventClass = " +
                                     std::to_string(eventClass)).c_str()));
  }

  std::string path;
};

}  // namespace

TEST_F(PaintCanvasTest, NewDocumentHasOnePaintLayerAndOrderValuesFollowTheStack) {
  Open();
  ASSERT_EQ(1, DWD_Layer_GetCount(h));
  const int first = DWD_Layer_GetIDWithOrder(h, 0);
  EXPECT_EQ(first, DWD_Layer_GetActive(h));
  EXPECT_EQ(QV_LAYER_PAINT, DWD_Layer_GetType(h, first));
  EXPECT_EQ(1, EventCount(EVENT_LAYER_ADD));

  // Bottom (x 9/10), top (+1), between (mean): the new layer lands where asked and becomes the active one.
  const int bottom = DWD_Layer_Add(h, 0);
  const int top = DWD_Layer_Add(h, 2);
  const int middle = DWD_Layer_Add(h, 2);
  ASSERT_GT(bottom, first);
  EXPECT_EQ(std::vector<int>({bottom, first, middle, top}),
            std::vector<int>({DWD_Layer_GetIDWithOrder(h, 0), DWD_Layer_GetIDWithOrder(h, 1),
                              DWD_Layer_GetIDWithOrder(h, 2), DWD_Layer_GetIDWithOrder(h, 3)}));
  EXPECT_DOUBLE_EQ(0.9, Canvas()->GetLayerFromLayerID(bottom)->GetOrderPara());
  EXPECT_DOUBLE_EQ(2.0, Canvas()->GetLayerFromLayerID(top)->GetOrderPara());
  EXPECT_DOUBLE_EQ(1.5, Canvas()->GetLayerFromLayerID(middle)->GetOrderPara());
  EXPECT_EQ(middle, DWD_Layer_GetActive(h));

  // Moving to the same place records nothing; deleting the top activates the one below it.
  const int orders = EventCount(EVENT_LAYER_ORDER);
  EXPECT_EQ(0, DWD_Layer_ChangeOrder(h, top, 3));
  EXPECT_EQ(orders, EventCount(EVENT_LAYER_ORDER));
  EXPECT_EQ(-1, DWD_Layer_ChangeOrder(h, top, 4));
  EXPECT_EQ(0, DWD_Layer_SetActive(h, top));
  EXPECT_EQ(0, DWD_Layer_Delete(h, top, false));
  EXPECT_EQ(middle, DWD_Layer_GetActive(h));

  // Reopened, the stack is the same and no layer is added.
  Close();
  Open();
  EXPECT_EQ(3, DWD_Layer_GetCount(h));
  EXPECT_EQ(middle, DWD_Layer_GetIDWithOrder(h, 2));
  EXPECT_EQ(1, EventCount(EVENT_LAYER_ADD) - 3);

  // Moved to the bottom, a layer takes 9/10 of the bottom layer's value, and keeps it in the file.
  ASSERT_EQ(0, DWD_Layer_ChangeOrder(h, middle, 0));
  EXPECT_DOUBLE_EQ(0.81, Canvas()->GetLayerFromLayerID(middle)->GetOrderPara());
  Close();
  Open();
  EXPECT_EQ(middle, DWD_Layer_GetIDWithOrder(h, 0));
  EXPECT_DOUBLE_EQ(0.81, Canvas()->GetLayerFromLayerID(middle)->GetOrderPara());
}

TEST_F(PaintCanvasTest, OutsideInputGetsAnErrorAndChangesNothing) {
  Open();
  const int layer = DWD_Layer_GetActive(h);
  const int events = Canvas()->GetMaxEventIndex();
  struct Case {
    const char* what;
    int result;
  } cases[] = {
      {"a type other than paint, text and image", DWD_Layer_Add2(h, 0, 7)},
      {"deleting an unknown id", DWD_Layer_Delete(h, 4242, false)},
      {"activating an unknown id", DWD_Layer_SetActive(h, 4242)},
      {"re-activating the active layer", DWD_Layer_SetActive(h, layer)},
      {"the alpha saved last", DWD_Layer_SetAlpha(h, layer, 255, true)},
      {"cells of an unknown layer", DWD_SetCellsColor(h, 4242, 0, 0, 0xFF0000FFu, 1, 1)},
      {"clearing an unknown layer", DWD_Layer_Clear(h, 4242)},
      {"a copy of a layer without cells", DWD_Layer_Copy(h, layer)},
  };
  for (const Case& c : cases) EXPECT_EQ(-1, c.result) << c.what;
  EXPECT_EQ(1, DWD_Layer_GetCount(h));
  EXPECT_EQ(events, Canvas()->GetMaxEventIndex());
  int left = 1, top = 1, width = 1, height = 1;
  EXPECT_EQ(0, DWD_GetBoundRect(h, 4242, &left, &top, &width, &height));
  EXPECT_EQ(0, width);
  EXPECT_EQ(0, height);
}

// The document's bounds, which the drawing view asks for on open, are exact for cells at both ends of the area
// the canvas addresses: 2^31 - 64 pixels across, more than a float holds exactly.
TEST_F(PaintCanvasTest, BoundsOfCellsAtBothEndsOfTheAddressableAreaAreExact) {
  Open();
  const int layer = DWD_Layer_GetActive(h);
  Close();
  {
    CDatabase db(path.c_str(), 8000);
    for (int end : {kMinCellIndex, kMaxCellIndex}) {
      const auto cell = doctest::MakeCell(1, end, end);
      ASSERT_EQ(0, db.SaveCellInfo(cell.data(), end, end, 1, layer));
    }
  }
  Open();
  int left = 0, top = 0, width = 0, height = 0;
  EXPECT_EQ(0, DWD_GetBoundRect(h, -1, &left, &top, &width, &height));
  EXPECT_EQ(kMinCellIndex * kCellSide, left);
  EXPECT_EQ(kMinCellIndex * kCellSide, top);
  EXPECT_EQ(INT_MAX - 63, width);
  EXPECT_EQ(INT_MAX - 63, height);
}

TEST_F(PaintCanvasTest, StrokeUndoRedoAndTheRedoCut) {
  Open();
  Refreshed();
  const std::vector<uint8_t> blank = Picture();
  const int before = Canvas()->GetMaxEventIndex();
  Stroke(0x0000FFu, -100, 0, 40);
  const RGBA background = AtDocument(-200, 200);
  // A stroke of 40 points writes 42 events, the current index at its end.
  EXPECT_EQ(before + 42, Canvas()->GetMaxEventIndex());
  EXPECT_EQ(Canvas()->GetMaxEventIndex(), Canvas()->GetCurEventIndex());
  Refreshed();
  const std::vector<uint8_t> one = Picture();
  ASSERT_NE(blank, one);
  Stroke(0xFF0000u, -100, 40, 40);
  Refreshed();
  const std::vector<uint8_t> two = Picture();

  // One undo reverts a whole stroke; getters and re-activating the active layer keep redo.
  ASSERT_EQ(0, DWD_UndoStroke(h));
  Refreshed();
  EXPECT_EQ(one, Picture());
  EXPECT_EQ(255, DWD_Layer_GetAlpha(h, DWD_Layer_GetActive(h)));
  EXPECT_EQ(-1, DWD_Layer_SetActive(h, DWD_Layer_GetActive(h)));
  ASSERT_EQ(0, DWD_RedoStroke(h));
  Refreshed();
  EXPECT_EQ(two, Picture());

  // Undone to the start, then a new stroke: redo has nothing left, and the new stroke's cells stand alone.
  ASSERT_EQ(0, DWD_UndoStroke(h));
  ASSERT_EQ(0, DWD_UndoStroke(h));
  EXPECT_EQ(-1, DWD_UndoStroke(h));
  Refreshed();
  EXPECT_EQ(blank, Picture());
  Stroke(0x00FF00u, -100, 80, 40);
  EXPECT_EQ(-1, DWD_RedoStroke(h));
  Refreshed();
  const std::vector<uint8_t> green = Picture();
  EXPECT_GT(AtDocument(-50, 80).g, 200);
  EXPECT_EQ(background, AtDocument(-50, 0));
  EXPECT_EQ(0, EventCount(EVENT_STROKE_POINT) - 40);
  // The new history survives a reopen: one undo back to blank.
  Close();
  Open();
  Refreshed();
  EXPECT_EQ(green, Picture());
  ASSERT_EQ(0, DWD_UndoStroke(h));
  Refreshed();
  EXPECT_EQ(blank, Picture());
}

TEST_F(PaintCanvasTest, LayerOperationsUndoAndRedoInOrder) {
  Open();
  const int first = DWD_Layer_GetActive(h);
  Stroke(0x0000FFu, -100, 0, 20);
  const int second = DWD_Layer_Add(h, 1);
  Stroke(0xFF0000u, -100, 0, 20);
  ASSERT_EQ(0, DWD_Layer_SetVisible(h, first, false));
  ASSERT_EQ(0, DWD_Layer_SetAlpha(h, second, 128, true));
  ASSERT_EQ(0, DWD_Layer_ChangeOrder(h, second, 0));
  Refreshed();
  const std::vector<uint8_t> last = Picture();
  std::vector<std::vector<uint8_t>> pictures;
  for (int i = 0; i < 5; ++i) {
    pictures.push_back(Picture());
    ASSERT_EQ(0, DWD_UndoStroke(h)) << i;
    Refreshed();
  }
  // Undone past the second layer's stroke and its addition: one layer, its stroke shown.
  EXPECT_EQ(1, DWD_Layer_GetCount(h));
  EXPECT_TRUE(DWD_Layer_IsVisible(h, first));
  for (int i = 4; i >= 0; --i) {
    ASSERT_EQ(0, DWD_RedoStroke(h)) << i;
    Refreshed();
    EXPECT_EQ(pictures[i], Picture()) << i;
  }
  EXPECT_EQ(last, Picture());
  EXPECT_EQ(0, DWD_Layer_GetOrder(h, second));
  EXPECT_EQ(128, DWD_Layer_GetAlpha(h, second));
}

TEST_F(PaintCanvasTest, RedStrokeShowsWhereTheViewPutsItAndHalvesWithAlpha) {
  Open();
  Refreshed();
  DWD_BeginOneStroke(h);
  for (int i = 0; i < 50; ++i) DWD_StrokeTo(h, pen, 0x0000FFu, -100 + 4 * i, 30, 1.0f, i == 0 ? 5.1f : 0.01f);
  DWD_EndOneStroke(h);
  Refreshed();
  Show();
  // The background is opaque: the stroke is red on it, and the background shows everywhere else.
  const RGBA on = AtDocument(0, 30);
  const RGBA background = AtDocument(-200, 200);
  EXPECT_GT(on.r, 200);
  EXPECT_LT(on.g, 40);
  EXPECT_FALSE(on == background);
  EXPECT_EQ(background, AtDocument(0, 90));
  EXPECT_EQ(background, AtDocument(-200, 30));
  EXPECT_EQ(background, AtDocument(150, 30));

  ASSERT_EQ(0, DWD_Layer_SetAlpha(h, DWD_Layer_GetActive(h), 128, true));
  Refreshed();
  Show();
  // Half the stroke over the background.
  auto half = [&](uint8_t stroke, uint8_t under) { return static_cast<uint8_t>(stroke / 2 + under / 2); };
  EXPECT_TRUE(Near(AtDocument(0, 30), RGBA{half(on.r, background.r), half(on.g, background.g),
                                            half(on.b, background.b), 255},
                   3));
  const RGBA halved = AtDocument(0, 30);
  Close();
  Open();
  Refreshed();
  Show();
  EXPECT_TRUE(Near(AtDocument(0, 30), halved));
}

TEST_F(PaintCanvasTest, RefreshFillsTheThreePositionTexturesAndNotifiesOnce) {
  Open();
  const int bottom = DWD_Layer_GetActive(h);
  Stroke(0x0000FFu, -200, -100, 30);
  const int middle = DWD_Layer_Add(h, 1);
  Stroke(0x00FF00u, -200, 0, 30);
  const int top = DWD_Layer_Add(h, 2);
  Stroke(0xFF0000u, -200, 100, 30);
  ASSERT_EQ(0, DWD_Layer_SetActive(h, middle));
  ASSERT_NE(bottom, top);

  g_notices.clear();
  g_canvas = Canvas();
  g_statusAtLayerDone.clear();
  DWD_StartRefreshing(h);
  while (Canvas()->GetRefreshStatus() != CANVAS_REFRESHED) {
    DWD_CanvasDisplayPrepare(h);
    std::this_thread::yield();
  }
  g_canvas = nullptr;
  // Bottom and middle are taken while running (1); the top after the active layer finished (3).
  EXPECT_EQ(std::vector<int>({CANVAS_REFRESHING, CANVAS_REFRESHING, CANVAS_ACTIVE_DONE}), g_statusAtLayerDone);
  int completions = 0;
  for (const auto& n : g_notices) completions += n == std::make_pair(1, 0);
  EXPECT_EQ(1, completions);
  EXPECT_FALSE(g_noticeOffThread);
  // Row y of the document is texture row 256 + y from the top, GL row 255 - y.
  auto at = [](CDisplayTexture* t, int y) { return PixelAt(*t, 256 - 150, 255 - y); };
  EXPECT_GT(at(Canvas()->GetBelowTexture(), -100).r, 200);
  EXPECT_EQ(0, at(Canvas()->GetBelowTexture(), 0).a);
  EXPECT_GT(at(Canvas()->GetActiveTexture(), 0).g, 200);
  EXPECT_EQ(0, at(Canvas()->GetActiveTexture(), 100).a);
  EXPECT_GT(at(Canvas()->GetAboveTexture(), 100).b, 200);
  EXPECT_GT(at(Canvas()->GetCompositeTexture(), -100).a, 200);
}

// The position textures are made when first needed: a canvas whose active layer is the top one has no above
// texture, and one is made when a layer comes to lie above the active one. What the view shows and what an
// export holds are the same whichever layer is active.
TEST_F(PaintCanvasTest, TexturesMadeWhenFirstNeededShowAndExportTheSameWhicheverLayerIsActive) {
  Open();
  const int bottom = DWD_Layer_GetActive(h);
  Stroke(0x0000FFu, -200, -100, 30);
  DWD_Layer_Add(h, 1);
  Stroke(0xFF0000u, -200, 100, 30);
  Refreshed();
  const std::vector<uint8_t> topActive = Picture();
  ASSERT_GT(AtDocument(-150, -100).r, 200);
  ASSERT_GT(AtDocument(-150, 100).b, 200);
  std::vector<unsigned char> exported(512 * 512 * 4), exportedAgain(512 * 512 * 4);
  int w = 512, hh = 512;
  ASSERT_EQ(0, DWD_ExportAllToImageBuf(h, exported.data(), &w, &hh));

  ASSERT_EQ(0, DWD_Layer_SetActive(h, bottom));
  Refreshed();
  EXPECT_EQ(0, DifferingBytes(Picture(), topActive, 2));
  EXPECT_GT(AtDocument(-150, 100).b, 200) << "the layer above the active one shows";
  int w2 = 512, h2 = 512;
  ASSERT_EQ(0, DWD_ExportAllToImageBuf(h, exportedAgain.data(), &w2, &h2));
  EXPECT_EQ(hh, h2);
  EXPECT_EQ(0, DifferingBytes(exportedAgain, exported));
}

TEST_F(PaintCanvasTest, APanShowsTheSnapshotShiftedUntilTheRefreshCompletes) {
  Open();
  Stroke(0x0000FFu, -100, 0, 40);
  Refreshed();
  Show();
  ASSERT_GT(AtDocument(0, 0).r, 200);
  const RGBA before = pixelFromTop(256, 256);
  // The view moves 64 document pixels right: until refreshed, the snapshot is drawn 64 pixels to the left.
  ASSERT_EQ(0, DWD_MoivingToPos(h, -192, -256, 512, 512));
  clearTarget();
  DWD_CanvasDisplay2(h, qvpoint{0, 0}, qvpoint{512, 512}, qvpoint{0, 0}, qvpoint{512, 512});
  EXPECT_TRUE(Near(pixelFromTop(256 - 64, 256), before));
  // Zoomed out twice: the snapshot is drawn at half size around the centre.
  ASSERT_EQ(0, DWD_MoivingToPos(h, -512, -512, 1024, 1024));
  clearTarget();
  DWD_CanvasDisplay2(h, qvpoint{0, 0}, qvpoint{512, 512}, qvpoint{0, 0}, qvpoint{512, 512});
  EXPECT_TRUE(Near(pixelFromTop(256, 256), before, 40));
  Refreshed();
  int left = 0, top = 0, width = 0, height = 0;
  DWD_GetPos(h, &left, &top, &width, &height);
  EXPECT_EQ(-512, left);
  EXPECT_EQ(1024, width);
  EXPECT_EQ(left, Canvas()->GetShownRect().left);
}

// An undo or a redo that reloads the active layer while a whole refresh is under way (a step that made another
// layer active came just before it, as with the marks a blur type draws) shows, from the frame right after it
// until the reloaded picture is complete, a whole picture: never the background alone. The layers finish in
// order, and nothing on standard output says otherwise.
TEST_F(PaintCanvasTest, AnActiveLayerStepDuringARefreshShowsAWholePictureInEveryFrame) {
  Open();
  const int bottom = DWD_Layer_GetActive(h);
  Stroke(0x0000FFu, -200, -100, 30);
  const int top = DWD_Layer_Add(h, 1);
  ASSERT_EQ(0, DWD_Layer_SetActive(h, bottom));
  Refreshed();
  const std::vector<uint8_t> bottomOnly = Picture();
  ASSERT_EQ(0, DWD_Layer_SetActive(h, top));
  Stroke(0xFF0000u, -200, 100, 30);
  ASSERT_EQ(0, DWD_Layer_SetActive(h, bottom));
  Refreshed();
  const std::vector<uint8_t> both = Picture();
  ASSERT_GT(DifferingBytes(both, bottomOnly, 2), 0);

  // Every frame from the one right after the step (drawn before any frame's share of the refresh) until the
  // refresh completes shows one of the two pictures, and the last one shows `expected`. The answer names the
  // first frame that does not; it is checked once standard output, which the checks would write to, is back.
  auto framesShowOnly = [&](const std::vector<uint8_t>& expected) -> std::string {
    auto whole = [&](const std::vector<uint8_t>& frame) {
      return DifferingBytes(frame, both, 2) == 0 || DifferingBytes(frame, bottomOnly, 2) == 0;
    };
    if (Canvas()->GetRefreshStatus() == CANVAS_REFRESHED) return "no refresh under way";
    clearTarget();
    DWD_CanvasDisplay2(h, qvpoint{0, 0}, qvpoint{512, 512}, qvpoint{0, 0}, qvpoint{512, 512});
    target().bind();
    if (!whole(doctest::ReadFrame())) return "the frame right after it";
    for (int frame = 1; Canvas()->GetRefreshStatus() != CANVAS_REFRESHED; ++frame) {
      if (!whole(Picture())) return "frame " + std::to_string(frame);
      std::this_thread::yield();
    }
    return DifferingBytes(Picture(), expected, 2) == 0 ? "" : "the refreshed picture";
  };

  testing::internal::CaptureStdout();
  // Undo: the top layer active again starts a whole refresh, and its stroke is taken back during it. Redo (from
  // one more undo, refreshed): the top layer active again, and its stroke again during that refresh.
  const bool undoSteps = DWD_UndoStroke(h) == 0 && DWD_Layer_GetActive(h) == top && DWD_UndoStroke(h) == 0;
  const std::string undone = undoSteps ? framesShowOnly(bottomOnly) : "its steps failed";
  const bool redoSteps = DWD_UndoStroke(h) == 0 && DWD_StartRefreshing(h) == 0 && DWD_WaitRefreshed2(h) == 0 &&
                         DWD_RedoStroke(h) == 0 && DWD_RedoStroke(h) == 0;
  const std::string redone = redoSteps ? framesShowOnly(both) : "its steps failed";
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ("", undone) << "undo";
  EXPECT_EQ("", redone) << "redo";
  EXPECT_EQ(std::string::npos, out.find("its not continuous refresh error!")) << out;
}

// A stroke drawn while the view still shows the snapshot of a pan or a zoom shows where it was drawn in the view
// as it is now, and the older marks in its cells, which the stroke's cells carry too, show once, where they were.
TEST_F(PaintCanvasTest, AStrokeBeforeTheRefreshAfterAPanOrAZoomShowsWhereItIsDrawn) {
  Open();
  Stroke(0x0000FFu, -100, 20, 50);  // red, x -100 to 96
  Refreshed();
  struct Move {
    const char* name;
    double left, top, side;
    int x0;  // where the new stroke begins (y 44, in the red mark's cells)
  };
  // A document point in the view moved to (the whole view is the 512 x 512 frame).
  const auto inView = [&](const Move& m, double x, double y) {
    return pixelFromTop(static_cast<int>((x - m.left) * 512 / m.side), static_cast<int>((y - m.top) * 512 / m.side));
  };
  const auto count = [&](bool green) {
    target().bind();
    const std::vector<uint8_t> frame = doctest::ReadFrame();
    int n = 0;
    for (size_t i = 0; i + 3 < frame.size(); i += 4) {
      const bool isGreen = frame[i + 1] > 200 && frame[i] < 60, isRed = frame[i] > 200 && frame[i + 1] < 60;
      n += green ? isGreen : isRed;
    }
    return n;
  };
  for (const Move& m : {Move{"a pan right and down", -192, -216, 512, -100}, Move{"a pan left and up", -300, -290, 512, -40},
                        Move{"a zoom out", -512, -512, 1024, 20}}) {
    ASSERT_EQ(0, DWD_MoveToViewRect(h, m.left, m.top, m.side, m.side)) << m.name;
    Show();
    const int red = count(false);
    ASSERT_GT(red, 100) << m.name << ": the snapshot shows the red mark";
    DWD_BeginOneStroke(h);
    for (int i = 0; i < 10; ++i) DWD_StrokeTo(h, pen, 0x00FF00u, m.x0 + 4 * i, 44, 1.0f, i == 0 ? 5.1f : 0.01f);
    ASSERT_NE(CANVAS_REFRESHED, Canvas()->GetRefreshStatus()) << m.name;
    Show();
    const RGBA drawn = inView(m, m.x0 + 18, 44);
    EXPECT_TRUE(drawn.g > 200 && drawn.r < 60) << m.name << ": the new mark where it was drawn";
    EXPECT_LE(std::abs(count(false) - red), red / 20) << m.name << ": the red mark shown once";
    const RGBA old = inView(m, -40, 20);
    EXPECT_GT(old.r, 200) << m.name << ": the red mark where it was";
    DWD_EndOneStroke(h);
    Refreshed();
    Show();
    EXPECT_TRUE(Near(drawn, inView(m, m.x0 + 18, 44), 40)) << m.name << ": refreshed, the same";
    ASSERT_EQ(0, DWD_MoveToViewRect(h, -256, -256, 512, 512));
    Refreshed();
  }
}

// A layer made while the view still shows the snapshot of a pan (the program refreshes only once the steps pause)
// loads the view moved to: refreshed, its cells show where they are in the document, not moved by the pan.
TEST_F(PaintCanvasTest, ALayerMadeBeforeTheRefreshAfterAPanShowsWhereItsCellsAre) {
  struct Case {
    const char* name;
    unsigned stroke;            // the colour of a stroke from x -100 to 96 at y 0 on the first layer
    std::function<int()> make;  // makes the layer; -1 when it could not
    float at, off;              // points at y 0 that show it green: one where it is, one only if the pan moved it
  };
  std::vector<unsigned char> picture(64 * 64 * 4);
  for (size_t i = 0; i < picture.size(); i += 4) picture[i + 1] = picture[i + 3] = 255;
  const Case cases[] = {
      {"a copy of a layer", 0x00FF00u,
       [&] {
         const int source = DWD_Layer_GetActive(h);
         if (DWD_Layer_Copy(h, source) != 0) return -1;
         return DWD_Layer_SetVisible(h, source, false);  // the copy shows alone
       },
       -80, 140},
      {"a picture imported as a layer", 0x0000FFu,
       [&] { return DWD_Layer_Add_ImageData(h, QV_LAYER_IMAGE, 1, picture.data(), 64, 64, -64, -32) < 0 ? -1 : 0; },
       -32, 32},
  };
  for (const Case& c : cases) {
    Open();
    Stroke(c.stroke, -100, 0, 50);
    Refreshed();
    // The view moves 64 document pixels right; the layer is made before the refresh for the new view.
    ASSERT_EQ(0, DWD_MoveToViewRect(h, -192, -256, 512, 512)) << c.name;
    ASSERT_GE(c.make(), 0) << c.name;
    Refreshed();
    Show();
    const RGBA at = AtDocument(c.at, 0), off = AtDocument(c.off, 0);
    const auto green = [](const RGBA& p) { return p.g > 200 && p.r < 60; };
    EXPECT_TRUE(green(at)) << c.name << ": where its cells are";
    EXPECT_FALSE(green(off)) << c.name << ": nothing where the pan would have moved it";
    Close();
    std::filesystem::remove(path);
  }
}

// A stroke drawn while the view shows the snapshot asks the next frame for the part of the view where its cells
// show, not for the whole view: on a large screen a whole frame for each point kept the stroke off the screen.
TEST_F(PaintCanvasTest, AStrokeDuringARefreshAsksTheFrameForThePartWhereItShows) {
  Open();
  Refreshed();
  stage2d::CCDirector* director = stage2d::CCDirector::sharedDirector();
  struct Move {
    const char* name;
    double left, top, side;
  };
  for (const Move& m : {Move{"a pan", -192, -216, 512}, Move{"a zoom out", -512, -512, 1024}}) {
    ASSERT_EQ(0, DWD_MoveToViewRect(h, m.left, m.top, m.side, m.side)) << m.name;
    Show();              // places the snapshot in the view
    director->mainLoop();  // draws what the move owed
    DWD_BeginOneStroke(h);
    for (int i = 0; i < 4; ++i) DWD_StrokeTo(h, pen, 0x00FF00u, 20 + 4 * i, 44, 1.0f, i == 0 ? 5.1f : 0.01f);
    ASSERT_NE(CANVAS_REFRESHED, Canvas()->GetRefreshStatus()) << m.name;
    ASSERT_TRUE(director->needsRedraw()) << m.name;
    director->mainLoop();
    int box[4] = {0, 0, 0, 0};
    ASSERT_TRUE(director->lastFramePart(box)) << m.name << ": the whole view was drawn";
    EXPECT_LT(box[2] * box[3], kSide * kSide / 8) << m.name;
    // The mark's middle, where the snapshot shows it (GL rows count from the bottom).
    const int x = static_cast<int>((30 - m.left) * kSide / m.side);
    const int y = kSide - 1 - static_cast<int>((44 - m.top) * kSide / m.side);
    EXPECT_TRUE(x >= box[0] && x < box[0] + box[2] && y >= box[1] && y < box[1] + box[3])
        << m.name << ": (" << x << ", " << y << ") outside the part " << box[0] << ", " << box[1] << ", " << box[2]
        << " x " << box[3];
    Show();
    const RGBA shown = pixelFromTop(x, kSide - 1 - y);
    EXPECT_TRUE(shown.g > 200 && shown.r < 60) << m.name << ": the mark shown there";
    DWD_EndOneStroke(h);
    ASSERT_EQ(0, DWD_MoveToViewRect(h, -256, -256, 512, 512));
    Refreshed();
  }
}

// A view that outgrows the display textures gets textures of its size: the view rectangle grows about its centre
// with them (a document pixel keeps its size on screen), what was shown stays shown, centred, until the refresh
// completes, and the refreshed textures show the stroke where it lies. A size GL cannot make, or one asked for
// while a stroke is drawn, changes nothing.
TEST_F(PaintCanvasTest, NewDisplaySizeKeepsTheZoomAndShowsWhatWasShownUntilRefreshed) {
  Open();
  Stroke(0x0000FFu, -100, 0, 40);
  Refreshed();

  DWD_BeginOneStroke(h);
  EXPECT_EQ(-2, DWD_SetCanvasSize(h, 600, 600));
  DWD_EndOneStroke(h);
  int largestWidth = 0, largestHeight = 0;
  ASSERT_EQ(0, DWD_GetLargestCanvasSize(h, &largestWidth, &largestHeight));
  GLint textureLimit = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureLimit);
  EXPECT_GT(largestWidth, 0);
  EXPECT_LE(largestWidth, textureLimit);
  EXPECT_EQ(-1, DWD_SetCanvasSize(h, largestWidth + 1, 64));
  EXPECT_EQ(-1, DWD_SetCanvasSize(h, 64, largestHeight + 1));
  EXPECT_EQ(-1, DWD_SetCanvasSize(h, 0, 64));
  int w = 0, ht = 0;
  DWD_GetCanvasSize(h, &w, &ht);
  EXPECT_EQ(kSide, w);
  EXPECT_EQ(kSide, ht);
  int left = 0, top = 0, width = 0, height = 0;
  DWD_GetPos(h, &left, &top, &width, &height);
  EXPECT_EQ((std::vector<int>{-256, -256, 512, 512}), (std::vector<int>{left, top, width, height}));

  ASSERT_EQ(0, DWD_SetCanvasSize(h, 1024, 768));
  DWD_GetCanvasSize(h, &w, &ht);
  EXPECT_EQ(1024, w);
  EXPECT_EQ(768, ht);
  DWD_GetPos(h, &left, &top, &width, &height);
  EXPECT_EQ((std::vector<int>{-512, -384, 1024, 768}), (std::vector<int>{left, top, width, height}));
  // Until refreshed: the middle 512 x 512 of the new textures shows what was shown, the stroke at its place.
  const auto middle = [&] {
    clearTarget();
    DWD_CanvasDisplay2(h, qvpoint{256, 128}, qvpoint{768, 640}, qvpoint{0, 0}, qvpoint{512, 512});
  };
  const auto red = [](RGBA p) { return p.r > 200 && p.g < 60; };
  middle();
  EXPECT_TRUE(red(pixelFromTop(256, 256)));
  EXPECT_FALSE(red(pixelFromTop(256, 300)));
  // A stroke drawn meanwhile shows on that picture where its place is.
  const auto green = [](RGBA p) { return p.g > 200 && p.r < 60; };
  DWD_BeginOneStroke(h);
  for (int i = 0; i < 4; ++i) DWD_StrokeTo(h, pen, 0x00FF00u, 20 + 4 * i, -150, 1.0f, i == 0 ? 5.1f : 0.01f);
  middle();
  EXPECT_TRUE(green(pixelFromTop(256 + 26, 256 - 150)));
  EXPECT_FALSE(green(pixelFromTop(256 + 26 + 40, 256 - 150)));
  DWD_EndOneStroke(h);
  Refreshed();
  ASSERT_EQ(1024, Canvas()->GetActiveTexture()->GetValidWidth());
  ASSERT_EQ(768, Canvas()->GetActiveTexture()->GetValidHeight());
  // Document (0, 0) is the textures' centre: column 512, GL row 767 - 384.
  EXPECT_GT(PixelAt(*Canvas()->GetActiveTexture(), 512, 383).r, 200);
  EXPECT_GT(PixelAt(*Canvas()->GetActiveTexture(), 512 - 90, 383).r, 200);
  EXPECT_EQ(0, PixelAt(*Canvas()->GetActiveTexture(), 512, 383 - 40).a);
  middle();
  EXPECT_TRUE(red(pixelFromTop(256, 256)));
  EXPECT_TRUE(red(pixelFromTop(256 - 90, 256)));
  EXPECT_FALSE(red(pixelFromTop(256, 300)));

  // Back to the first size: the first view again.
  ASSERT_EQ(0, DWD_SetCanvasSize(h, kSide, kSide));
  DWD_GetPos(h, &left, &top, &width, &height);
  EXPECT_EQ((std::vector<int>{-256, -256, 512, 512}), (std::vector<int>{left, top, width, height}));
  Refreshed();
  Show();
  EXPECT_TRUE(red(AtDocument(0, 0)));
}

// At rest the canvas keeps only the display textures its frames draw: the active layer's and a position texture
// that holds a layer (a background, even of tiles, needs none); the composite, the scratch texture and an empty
// position texture go once the refresh completes. Each follows the display size both ways.
TEST_F(PaintCanvasTest, AtRestOnlyTheTexturesAFrameDrawsAreKeptAtEveryDisplaySize) {
  const auto textures = [](int width, int height, int count) { return size_t(width) * height * 4 * count; };
  Open();
  // White tiles 16 pixels wide with a black first column: canvas x 0 is one.
  const RGBA kBlack{0, 0, 0, 255};
  const std::string tiles = WritePng("tiles.png", 16, 16, [&](int x, int) { return x == 0 ? kBlack : kWhite; });
  ASSERT_EQ(0, DWD_SetBackground(h, tiles.c_str(), false, true));
  Stroke(0x0000FFu, -100, 0, 40);
  DWD_Layer_Add(h, 1);  // active, above the stroke's layer, and empty
  Refreshed();
  EXPECT_EQ(textures(kSide, kSide, 2), Canvas()->DisplayTextureBytes()) << "below and active";

  ASSERT_EQ(0, DWD_SetCanvasSize(h, 1024, 768));
  // The moment after: the active texture at the new size, and what was shown kept at its size until refreshed.
  EXPECT_EQ(textures(1024, 768, 1) + textures(kSide, kSide, 1), Canvas()->DisplayTextureBytes())
      << "the moment after: active and composite";
  Refreshed();
  EXPECT_EQ(textures(1024, 768, 2), Canvas()->DisplayTextureBytes());
  Show();
  EXPECT_TRUE(Near(AtDocument(-100, 0), rendertest::kRed, 40)) << "the layer below still shows";
  EXPECT_EQ(AtDocument(16, 100), kBlack) << "the tiles show";
  EXPECT_EQ(AtDocument(24, 100), kWhite);

  ASSERT_EQ(0, DWD_SetCanvasSize(h, kSide, kSide));
  ASSERT_EQ(0, DWD_MoivingToPos(h, -192, -256, 512, 512));
  Refreshed();
  EXPECT_EQ(textures(kSide, kSide, 2), Canvas()->DisplayTextureBytes()) << "after a size change back and a pan";
  Show();
  EXPECT_TRUE(Near(AtDocument(-100, 0), rendertest::kRed, 40));
  EXPECT_EQ(AtDocument(32, 100), kBlack) << "the tiles follow the pan";
  EXPECT_EQ(AtDocument(40, 100), kWhite);
}

namespace {

struct FakePlugin {
  int created = 0, destroyed = 0, runs = 0, undos = 0;
  void* lastDocument = nullptr;
  // Each creation hands out the next of these as its instance; the registry must pass that one back.
  int instances[4] = {};
  std::vector<void*> ran, stopped, destroyedInstances, undone;
};
FakePlugin g_plugin;

QV_PLUGIN_MODULE FakeModule() {
  QV_PLUGIN_MODULE m{};
  m.pfnCreate = [](void* document, void*) -> void* {
    g_plugin.lastDocument = document;
    return &g_plugin.instances[g_plugin.created++ % 4];
  };
  m.pfnDestroy = [](void* instance) {
    g_plugin.destroyedInstances.push_back(instance);
    return ++g_plugin.destroyed, 0;
  };
  m.pfnRun = [](void* instance) {
    g_plugin.ran.push_back(instance);
    return ++g_plugin.runs, 0;
  };
  m.pfnStop = [](void* instance) { return g_plugin.stopped.push_back(instance), 0; };
  m.pfnUndo = [](void* instance, void* event) {
    EXPECT_EQ(EVENT_PLUGIN, static_cast<myeventinfo*>(event)->EventClass);
    g_plugin.undone.push_back(instance);
    return ++g_plugin.undos, 0;
  };
  m.pfnRedo = [](void*, void*) { return 0; };
  m.pfnGetPluginID = [](void*) { return 3; };
  return m;
}

}  // namespace

TEST_F(PaintCanvasTest, PluginRegistryDestroysReplacedAndRemainingInstances) {
  g_plugin = FakePlugin{};
  Open();
  ASSERT_EQ(0, DWD_RegisterPlugin(h, FakeModule(), nullptr));
  EXPECT_EQ(h, g_plugin.lastDocument);
  void* const first = &g_plugin.instances[0];
  DWD_RunPlugin(h, 3);
  DWD_RunPlugin(h, 2);
  DWD_StopPlugin(h, 3);
  EXPECT_EQ(std::vector<void*>{first}, g_plugin.ran) << "run gets the instance create returned";
  EXPECT_EQ(std::vector<void*>{first}, g_plugin.stopped);
  // A second registration under the same id releases the first instance.
  ASSERT_EQ(0, DWD_RegisterPlugin(h, FakeModule(), nullptr));
  EXPECT_EQ(std::vector<void*>{first}, g_plugin.destroyedInstances);
  void* const second = &g_plugin.instances[1];

  // A plug-in event after an undo is a new action: it cuts the redo branch and is undone through the module.
  Stroke(0x0000FFu, -100, 0, 10);
  ASSERT_EQ(0, DWD_UndoStroke(h));
  myeventinfo event;
  event.EventClass = EVENT_PLUGIN;
  event.Para2 = 3;
  Canvas()->setPaintingStatus(PAINTING_USER);
  DWD_RecordEvent(h, &event);
  EXPECT_EQ(Canvas()->GetMaxEventIndex(), Canvas()->GetCurEventIndex());
  EXPECT_EQ(-1, DWD_RedoStroke(h));
  ASSERT_EQ(0, DWD_UndoStroke(h));
  EXPECT_EQ(std::vector<void*>{second}, g_plugin.undone);

  // Unregistering destroys the instance, once; then nothing is left to run or to release on close.
  DWD_UnregisterPlugin(h, 3);
  EXPECT_EQ((std::vector<void*>{first, second}), g_plugin.destroyedInstances);
  DWD_UnregisterPlugin(h, 3);
  DWD_RunPlugin(h, 3);
  EXPECT_EQ(1, g_plugin.runs);
  Close();
  EXPECT_EQ(2, g_plugin.destroyed);

  // Closing the document releases what is still registered.
  Open();
  ASSERT_EQ(0, DWD_RegisterPlugin(h, FakeModule(), nullptr));
  Close();
  EXPECT_EQ(3, g_plugin.destroyed);
  EXPECT_EQ(&g_plugin.instances[2], g_plugin.destroyedInstances.back());
  DWD_UnregisterPlugin(nullptr, 3);
}

TEST_F(PaintCanvasTest, NullHandleAndDamagedFileAreNoDocument) {
  EXPECT_EQ(-1, DWD_Layer_GetActive(nullptr));
  EXPECT_EQ(-1, DWD_UndoStroke(nullptr));
  EXPECT_EQ(-1, DWD_WaitFinishSaving(nullptr));
  DWD_CloseDatabase(nullptr);
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    const std::string junk(8192, 'x');
    std::fwrite(junk.data(), 1, junk.size(), f);
    std::fclose(f);
  }
  EXPECT_EQ(nullptr, DWD_OpenDatabaseAndTable2(path.c_str(), &Notify, -256, -256, 512, 512, 512, 512));
  char name[600];
  std::memset(name, 'z', sizeof name);
  EXPECT_EQ(-1, DWD_GetBackground(nullptr, name));
}

TEST_F(PaintCanvasTest, TextAndFilterChangesAreRecordedAndUndone) {
  Open();
  const int paint = DWD_Layer_GetActive(h);
  const int text = DWD_Layer_Add2(h, 1, QV_LAYER_TEXT);
  ASSERT_GT(text, paint);
  ASSERT_EQ(0, DWD_LayerText_SetText(h, text, "hello"));
  char buffer[8];
  std::memset(buffer, 'z', sizeof buffer);
  EXPECT_EQ(5, DWD_LayerText_GetText(h, text, buffer, 3));
  EXPECT_STREQ("hel", buffer);
  // The getters answer with numbers, not with texts that look like them.
  EXPECT_EQ(-2, DWD_LayerText_GetText(h, paint, buffer, 3));
  EXPECT_EQ(-1, DWD_LayerText_GetText(h, 4242, nullptr, 0));
  EXPECT_EQ(-2, DWD_LayerText_SetText(h, paint, "x"));
  DRAWING_TEXT_FORMAT defaults{};
  CTextLayer::InitTextFormat(&defaults);
  const DRAWING_TEXT_FORMAT missing = DWD_LayerText_GetDrawingTextFormat(h, 4242);
  EXPECT_EQ(0, std::memcmp(&defaults, &missing, sizeof defaults));

  char name[512] = {};
  ASSERT_EQ(0, DWD_GetAlgorithmName(0, name));
  ASSERT_EQ(0, DWD_Layer_AddImageFilter(h, paint, name));
  EXPECT_EQ(1, DWD_Layer_GetImageFiltersCount(h, paint));
  char filter[512] = {};
  EXPECT_EQ(0, DWD_Layer_GetFilterName(h, paint, 0, filter));
  EXPECT_STREQ(name, filter);
  EXPECT_EQ(0, DWD_Layer_GetFilterName(h, paint, 0, nullptr));
  const int filterEvents = EventCount(EVENT_FILTERS);

  ASSERT_EQ(0, DWD_UndoStroke(h));
  EXPECT_EQ(0, DWD_Layer_GetImageFiltersCount(h, paint));
  ASSERT_EQ(0, DWD_UndoStroke(h));
  EXPECT_EQ(0, DWD_LayerText_GetText(h, text, buffer, 7));
  ASSERT_EQ(0, DWD_RedoStroke(h));
  EXPECT_EQ(5, DWD_LayerText_GetText(h, text, nullptr, 0));
  ASSERT_EQ(0, DWD_RedoStroke(h));
  EXPECT_EQ(1, DWD_Layer_GetImageFiltersCount(h, paint));
  EXPECT_EQ(filterEvents, EventCount(EVENT_FILTERS));
}

// The tile count covers the content's cells with a cell of margin on each side, by the formula the exporter and
// its callers share: one cell of content takes one 256 tile, two cells take two.
TEST_F(PaintCanvasTest, ExportTileCountsFollowTheContentsCells) {
  Open();
  const int layer = DWD_Layer_GetActive(h);
  std::vector<unsigned char> cell(64 * 64 * 4, 255);
  ASSERT_EQ(0, DWD_LayerPaint_ImportImageData(h, layer, cell.data(), 64, 64, 0, 0));
  int countX = 0, countY = 0;
  ASSERT_EQ(0, DWD_GetExprotImageCount(h, &countX, &countY, 256, 256));
  EXPECT_EQ(1, countX) << "(64 + 256 + 191) / 256";
  EXPECT_EQ(1, countY);
  ASSERT_EQ(0, DWD_LayerPaint_ImportImageData(h, layer, cell.data(), 64, 64, 64, 64));
  ASSERT_EQ(0, DWD_GetExprotImageCount(h, &countX, &countY, 256, 256));
  EXPECT_EQ(2, countX) << "(128 + 256 + 191) / 256";
  EXPECT_EQ(2, countY);
}

// Content wider than the export square and a tile at the content's edge: the output holds the content where
// it lies, rows top first, and nothing is written past the output's last row and column (ASan checks).
TEST_F(PaintCanvasTest, ExportClipsToTheOutputAndKeepsRowsTopFirst) {
  Open();
  const int layer = DWD_Layer_GetActive(h);
  // Cells -6 .. 5 across (768 pixels) on cell row 1 (document rows 64 .. 127), opaque red.
  std::vector<unsigned char> band(768 * 64 * 4);
  for (size_t i = 0; i < band.size(); i += 4) band[i] = 255, band[i + 3] = 255;
  ASSERT_EQ(0, DWD_LayerPaint_ImportImageData(h, layer, band.data(), 768, 64, -384, 64));
  ASSERT_EQ(1, DWD_WaitFinishSaving(h));
  int left = 0, top = 0, width = 0, height = 0;
  ASSERT_EQ(0, DWD_GetBoundRect(h, -1, &left, &top, &width, &height));
  ASSERT_EQ(768, width);

  // The whole content into a 512 square: reduced, full width, the height in proportion.
  std::vector<unsigned char> square(512 * 512 * 4, 7);
  int w = 512, hh = 512;
  ASSERT_EQ(0, DWD_ExportAllToImageBuf(h, square.data(), &w, &hh));
  EXPECT_EQ(512, w);
  // 14 cell columns and 3 rows with the margins: 15 x 15 cells a display tile, the height (3 + 1) rows.
  EXPECT_EQ((3 + 1) * 512 / 15, hh);
  auto pixel = [&](const std::vector<unsigned char>& image, int width, int x, int y) {
    const unsigned char* p = &image[(static_cast<size_t>(y) * width + x) * 4];
    return RGBA{p[0], p[1], p[2], p[3]};
  };
  // The red band lies below the top margin row and above the bottom margin, across the middle.
  int redRows = 0, firstRed = -1;
  for (int y = 0; y < hh; ++y) {
    const RGBA p = pixel(square, w, w / 2, y);
    if (p.r > 200 && p.g < 40) {
      ++redRows;
      if (firstRed < 0) firstRed = y;
    }
  }
  EXPECT_GT(redRows, 0);
  EXPECT_GT(firstRed, 0);
  EXPECT_EQ(7, square.back());  // rows past the output were left alone

  // A 256 x 256 tile whose cells run past the content: clipped to what it covers.
  int countX = 0, countY = 0;
  ASSERT_EQ(0, DWD_GetExprotImageCount(h, &countX, &countY, 256, 256));
  EXPECT_EQ((768 + 256 + 191) / 256, countX);
  std::vector<unsigned char> tile(256 * 256 * 4, 7);
  int tw = 0, th = 0;
  ASSERT_EQ(0, DWD_ExportToImageBuf(h, tile.data(), 256, 256, &tw, &th, countX - 1, 0));
  EXPECT_LE(tw, 256);
  EXPECT_LE(th, 256);
  // Row 0 is the margin cell above the content (document row 0), rows 64 .. 127 the red band.
  EXPECT_GT(pixel(tile, tw, 0, 64 + 10).r, 200);
  EXPECT_LT(pixel(tile, tw, 0, 64 + 10).g, 40);
  EXPECT_GT(pixel(tile, tw, 0, 10).g, 200);

  // Sizes that are no square multiple of the display are refused.
  w = 500, hh = 500;
  EXPECT_EQ(-1, DWD_ExportAllToImageBuf(h, square.data(), &w, &hh));
  w = 512, hh = 1024;
  EXPECT_EQ(-1, DWD_ExportAllToImageBuf(h, square.data(), &w, &hh));
}

// Writes that the file system refuses (a file size limit, its signal ignored) are reported through the
// interface: the wait says the actions are not all in the file, with SQLite's code and message.
TEST_F(PaintCanvasTest, AFailingWriteIsReported) {
  Open();
  Stroke(0x0000FFu, -100, 0, 20);
  ASSERT_EQ(1, DWD_WaitFinishSaving(h));
  char message[256] = "unchanged";
  EXPECT_EQ(0, DWD_GetSaveError(h, message, sizeof message));

  struct rlimit old {};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct stat st {};
  ASSERT_EQ(0, stat(path.c_str(), &st));
  struct rlimit limited = old;
  limited.rlim_cur = static_cast<rlim_t>(st.st_size);
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limited));
  for (int i = 0; i < 8; ++i) Stroke(0x00FF00u, -250, -250 + 60 * i, 120);
  const int waited = DWD_WaitFinishSaving(h);
  const int code = DWD_GetSaveError(h, message, sizeof message);
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &old));
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(-1, waited);
  EXPECT_NE(0, code);
  EXPECT_STRNE("", message);
}
