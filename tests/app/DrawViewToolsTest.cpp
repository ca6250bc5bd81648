// The drawing view's tools on a real document: what a touch does in each tool, the layer move, the
// auto-select of the layer under the touch, the colour picker's read of the view's pixels, the tool
// switch away from a text layer, the bars following a layer switch, and the brush delegate.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/BrushConfig.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCInteger.h"
#include "tests/app/DrawViewTestSupport.h"

using namespace stage2d;
using app::tagDauberyState;

namespace {

using drawviewtest::DrawViewTest;

struct LayerState {
  int active;
  std::vector<int> ids;
  std::vector<std::pair<int, int>> offsets;
  bool operator==(const LayerState& o) const { return active == o.active && ids == o.ids && offsets == o.offsets; }
};

// Everything a view's notification might tell a panel or bar.
const std::vector<std::string> kViewNotifications = {
    "notificationPopUpPanelDisappear",   "notificationLayerPosSetLayerAlpha", "notificationTableViewReloadCell",
    "notificationTableViewAddLayer",     "notificationSetTransformBar",       "notificationSetImageFilterBar",
    "notificationSetTextBarEditbox",     "notificationSetTextBarGeneralDrawingFormat",
    "notificationSetZoomBar",            "notificationSetBackgroundCell",     "notificationSetPointBezierPathPanel"};

class DrawViewToolsTest : public DrawViewTest {
 protected:
  LayerState layerState() {
    LayerState s{DWD_Layer_GetActive(doc), layersBottomUp(), {}};
    for (int id : s.ids) {
      int x = 0, y = 0;
      DWD_Layer_GetOffset(doc, id, &x, &y);
      s.offsets.emplace_back(x, y);
    }
    return s;
  }


 public:
  // Paints one pixel of the bound target (GL coordinates).
  void paintPixel(int x, int y, float r, float g, float b) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, 1, 1);
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  }
  void paintAll(float r, float g, float b) {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
};

TEST_F(DrawViewToolsTest, InTheToolsWithoutTouchesATouchOnlyClosesThePopUps) {
  addImageLayer(-50, -50, 100, 100, 0, 0, 255);
  for (tagDauberyState tool : {app::kDauberyStateSelection, app::kDauberyStateDraw, app::kDauberyStateEraser,
                               app::kDauberyStateLayerZoom, app::kDauberyStateImage}) {
    SCOPED_TRACE(tool);
    view->setDauberyState(tool);
    const LayerState before = layerState();
    int l0, t0, w0, h0, l1, t1, w1, h1;
    DWD_GetPos(doc, &l0, &t0, &w0, &h0);
    editortest::EngineRecorder heard(kViewNotifications);
    tap(CCPoint(200, 150));
    drag(CCPoint(100, 100), CCPoint(180, 40));
    EXPECT_EQ(heard.names(),
              (std::vector<std::string>{"notificationPopUpPanelDisappear", "notificationPopUpPanelDisappear"}));
    EXPECT_TRUE(layerState() == before);
    DWD_GetPos(doc, &l1, &t1, &w1, &h1);
    EXPECT_EQ(std::vector<int>({l0, t0, w0, h0}), std::vector<int>({l1, t1, w1, h1}));
    EXPECT_TRUE(parent->colours.empty());
    EXPECT_EQ(parent->brushCalls + parent->textCalls, 0);
  }
}

// The move is scaled by the view rectangle the document shows when the touch begins, even one the view
// itself never stored (here set on the document directly, as no pan of the view did).
TEST_F(DrawViewToolsTest, ALayerMoveFollowsTheViewScaleAsOneUndoStep) {
  struct Case {
    int viewSide;
    int expected;
  };
  for (const Case& c : {Case{2048, 10}, Case{1024, 5}, Case{4096, 20}}) {
    SCOPED_TRACE(c.viewSide);
    DWD_MoivingToPos(doc, -c.viewSide / 2, -c.viewSide / 2, c.viewSide, c.viewSide);
    const int layer = addImageLayer(0, 0, 64, 64, 255, 0, 0);
    view->setDauberyState(app::kDauberyStateLayerPos);
    drag(CCPoint(200, 150), CCPoint(210, 160));
    int x = 0, y = 0;
    DWD_Layer_GetOffset(doc, layer, &x, &y);
    // Up on the screen is up in the document, whose y grows downwards.
    EXPECT_EQ(x, c.expected);
    EXPECT_EQ(y, -c.expected);
    view->onUndo();
    DWD_Layer_GetOffset(doc, layer, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
  }
}

TEST_F(DrawViewToolsTest, AutoSelectEndsOnTheTopmostLayerUnderTheTouchUnlessTheLowestWasActive) {
  const CCPoint touch(200, 150);
  qvpoint d{touch.x, touch.y};
  DWD_ConvertViewToLogical(doc, &d);
  const int x = static_cast<int>(d.x), y = static_cast<int>(d.y);
  const int paint = DWD_Layer_GetActive(doc);
  const int lower = addImageLayer(x - 60, y - 60, 100, 100, 255, 0, 0);
  const int upper = addImageLayer(x - 40, y - 40, 100, 100, 0, 255, 0);
  const int elsewhere = addImageLayer(x + 300, y + 300, 100, 100, 0, 0, 255);
  struct Case {
    int activeBefore;
    int activeAfter;
    int switches;
  };
  const Case cases[] = {{lower, lower, 0}, {upper, upper, 2}, {paint, upper, 2}, {elsewhere, upper, 2}};
  view->LayerPos_EnableAutoSlectLayer(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.activeBefore);
    DWD_Layer_SetActive(doc, c.activeBefore);
    view->setDauberyState(app::kDauberyStateLayerPos);
    editortest::EngineRecorder heard({"notificationLayerPosSetLayerAlpha"});
    tap(touch);
    EXPECT_EQ(DWD_Layer_GetActive(doc), c.activeAfter);
    // Each switch tells the layer-position bar of the new layer.
    EXPECT_EQ(static_cast<int>(heard.heard.size()), c.switches);
  }
  view->LayerPos_EnableAutoSlectLayer(false);
  DWD_Layer_SetActive(doc, paint);
  tap(touch);
  EXPECT_EQ(DWD_Layer_GetActive(doc), paint);
}

// The picker reads the pixels of the framebuffer the view draws into (here the bound target), under the
// view's context lock, and keeps its 3 x 3 block inside the framebuffer.
TEST_F(DrawViewToolsTest, ThePickerAveragesTheBlockUnderTheTouch) {
  view->setDauberyState(app::kDauberyStatePickColor);
  struct Case {
    const char* what;
    void (*paint)(DrawViewToolsTest*);
    CCPoint touch;
    editortest::Colour expected;
  };
  const Case cases[] = {
      {"red and black alternating, five reds",
       [](DrawViewToolsTest* t) {
         t->paintAll(0, 0, 1);
         for (int j = 0; j < 3; ++j)
           for (int i = 0; i < 3; ++i) t->paintPixel(50 + i, 50 + j, (i + j) % 2 == 0 ? 1.0f : 0.0f, 0, 0);
       },
       CCPoint(51, 51), {141, 0, 0}},
      {"white", [](DrawViewToolsTest* t) { t->paintAll(1, 1, 1); }, CCPoint(200, 150), {255, 255, 255}},
      {"red, bottom-left corner", [](DrawViewToolsTest* t) { t->paintAll(1, 0, 0); }, CCPoint(0, 0), {255, 0, 0}},
      {"red, top-right corner", [](DrawViewToolsTest* t) { t->paintAll(1, 0, 0); }, CCPoint(399, 299),
       {255, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    target().bind();
    c.paint(this);
    parent->colours.clear();
    const int locksBefore = locks;
    tap(c.touch);
    ASSERT_EQ(parent->colours.size(), 2u);  // the press and the release
    EXPECT_EQ(parent->colours.back(), c.expected);
    EXPECT_GT(locks, locksBefore);
    EXPECT_EQ(locks, unlocks);
  }
}

TEST_F(DrawViewToolsTest, DrawingToolsLeaveATextLayerForTheTopmostPaintLayer) {
  const int bottomPaint = DWD_Layer_GetActive(doc);
  DWD_Layer_Add(doc, 1);
  const int topPaint = DWD_Layer_GetActive(doc);
  addImageLayer(0, 0, 10, 10, 0, 0, 0);
  DWD_Layer_Add2(doc, DWD_Layer_GetCount(doc), 1);
  const int text = DWD_Layer_GetActive(doc);
  ASSERT_EQ(DWD_Layer_GetType(doc, text), 1);
  for (tagDauberyState tool : {app::kDauberyStateDraw, app::kDauberyStateEraser}) {
    DWD_Layer_SetActive(doc, text);
    view->setDauberyState(tool);
    EXPECT_EQ(DWD_Layer_GetActive(doc), topPaint) << tool;
  }
  // Without a paint layer the text layer stays; no switch is reported either way.
  DWD_Layer_Delete(doc, topPaint, false);
  DWD_Layer_Delete(doc, bottomPaint, false);
  DWD_Layer_SetActive(doc, text);
  view->setDauberyState(app::kDauberyStateDraw);
  EXPECT_EQ(DWD_Layer_GetActive(doc), text);
  EXPECT_EQ(parent->brushCalls + parent->textCalls, 0);
}

TEST_F(DrawViewToolsTest, ALayerSwitchBringsTheToolsBarsToTheNewLayer) {
  const int paint = DWD_Layer_GetActive(doc);
  DWD_Layer_Add2(doc, 1, 1);
  const int text = DWD_Layer_GetActive(doc);
  struct Case {
    tagDauberyState tool;
    int layer;
    int brushCalls, textCalls, alphaPosts;
  };
  const Case cases[] = {
      {app::kDauberyStateText, paint, 1, 0, 0},     {app::kDauberyStateText, text, 0, 0, 0},
      {app::kDauberyStateDraw, text, 0, 1, 0},      {app::kDauberyStateEraser, text, 0, 1, 0},
      {app::kDauberyStateDraw, paint, 0, 0, 0},     {app::kDauberyStateLayerPos, paint, 0, 0, 1},
      {app::kDauberyStateCanvasZoom, text, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tool " << c.tool << " layer " << c.layer);
    DWD_Layer_SetActive(doc, paint);
    view->setDauberyState(c.tool);
    DWD_Layer_SetActive(doc, c.layer);
    parent->brushCalls = parent->textCalls = 0;
    editortest::EngineRecorder heard({"notificationLayerPosSetLayerAlpha"});
    view->cbLayerswitched();
    EXPECT_EQ(parent->brushCalls, c.brushCalls);
    EXPECT_EQ(parent->textCalls, c.textCalls);
    ASSERT_EQ(static_cast<int>(heard.heard.size()), c.alphaPosts);
    if (c.alphaPosts) {
      auto* info = dynamic_cast<CCDictionary*>(heard.heard[0].object);
      ASSERT_NE(info, nullptr);
      auto* alpha = dynamic_cast<CCInteger*>(info->objectForKey("Alpha"));
      ASSERT_NE(alpha, nullptr);
      EXPECT_EQ(alpha->getValue(), DWD_Layer_GetAlpha(doc, c.layer));
    }
  }
}

TEST_F(DrawViewToolsTest, TheBrushDelegateKeepsSettingFiveAndRecordsItForANewBrush) {
  const float before = DWD_GetBrushParam(doc, view->brush(), 5);
  view->setBrushProperty(5, 0.8f);
  EXPECT_FLOAT_EQ(DWD_GetBrushParam(doc, view->brush(), 5), before);
  EXPECT_FLOAT_EQ(view->brushProperty5(), 0.8f);
  view->setBrushProperty(0, 0.25f);
  EXPECT_NEAR(DWD_GetBrushParam(doc, view->brush(), 0), 0.25f, 1e-5);

  BrushConfig* config = BrushConfig::sharedBrushConfig();
  ASSERT_FALSE(config->doesHaveRecord("pen_2"));
  view->setBrush("pen_2");
  ASSERT_NE(view->brush(), nullptr);
  float first = 0, second = 0, third = 0, fourth = 0;
  config->readBrushParam("pen_2", &first, &second, &third, &fourth);
  EXPECT_FLOAT_EQ(first, DWD_GetBrushParam(doc, view->brush(), 3));
  EXPECT_FLOAT_EQ(second, DWD_GetBrushParam(doc, view->brush(), 0));
  EXPECT_FLOAT_EQ(third, 0.8f);
  EXPECT_FLOAT_EQ(fourth, DWD_GetBrushParam(doc, view->brush(), 4));

  // Names the package does not hold, however long, leave no brush and no record; a later good name works.
  for (const std::string& name : {std::string("no_such_brush"), std::string(200, 'b')}) {
    view->setBrush(name.c_str());
    EXPECT_EQ(view->brush(), nullptr);
    EXPECT_FALSE(config->doesHaveRecord(name.c_str()));
  }
  view->setBrush("brush_3");
  EXPECT_NE(view->brush(), nullptr);
}

}  // namespace
