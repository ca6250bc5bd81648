// The tool panel's ten state notifications as the main view answers them: the drawing view's tool, the name
// handed to the AppKit side, and what happens to the property bars; the tool buttons pressed on request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/BrushDelegate.h"
#include "editor/BrushesBar.h"
#include "editor/EraserBar.h"
#include "editor/ToolPanel.h"
#include "editor/ZoomBar.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "tests/app/MainViewTestSupport.h"

using namespace stage2d;

namespace {

// Stands in for the receiver of a bar's choices and records the brush names; property changes are
// ignored.
class Brushes : public BrushDelegate {
 public:
  void setBrush(const char* name) override { chosen.push_back(name); }
  void setBrushProperty(int, float) override {}
  std::vector<std::string> chosen;
};

class MainViewToolStatesTest : public apptest::MainViewTest {};

// Searches from the newest post back, so the last state named wins. With no such post the result
// is empty and matches none of the expected names.
std::string LastState(const editortest::BridgeRecorder& recorder) {
  for (auto it = recorder.posts.rbegin(); it != recorder.posts.rend(); ++it)
    if (it->name == "setDauberyState") return it->value<std::string>("state");
  return "";
}

// Runs all ten notifications over one main view. Every row first restores what an earlier one may
// have changed, so the rows do not depend on their order.
TEST_F(MainViewToolStatesTest, EachToolNotificationSetsTheStateNamesItAndTreatsTheBarsAsTheToolNeeds) {
  // One recorder per bar, so that a brush chosen again can be traced to the bar it came from.
  Brushes brushes, erasers;
  BrushesBar* brushBar = store(BrushesBar::create(), &app::MainView::setBrushesBar, app::MainView::kTagBrushesBar);
  brushBar->setContentSize(CCSize(800, 40));
  brushBar->setBrushDelegate(&brushes);
  EraserBar* eraserBar = store(EraserBar::create(), &app::MainView::setEraserBar, app::MainView::kTagEraserBar);
  eraserBar->setContentSize(CCSize(800, 40));
  eraserBar->setBrushDelegate(&erasers);
  ZoomBar* zoomBar = store(ZoomBar::create(), &app::MainView::setZoomBar, app::MainView::kTagZoomBar);
  zoomBar->setContentSize(CCSize(600, 40));
  main->showPropertyPanel(true);

  // state is the number the drawing view must report and name the text posted for it. Only
  // Selection and PickColor take the bars away, and only Draw and Eraser choose a brush again.
  const struct {
    const char* notification;
    int state;
    const char* name;
    bool barsRemoved;
    const char* reselects;  // the bar whose current brush is chosen again
  } cases[] = {
      {"notificationStateSelection", 0, "kDauberyStateSelection", true, ""},
      {"notificationStateLayerPos", 1, "kDauberyStateLayerPos", false, ""},
      {"notificationStateTransformLayer", 2, "kDauberyStateTransform", false, ""},
      {"notificationStateDraw", 3, "kDauberyStateDraw", false, "brush"},
      {"notificationStateEraser", 4, "kDauberyStateEraser", false, "eraser"},
      {"notificationStateText", 5, "kDauberyStateText", false, ""},
      {"notificationStateCanvasZoom", 6, "kDauberyStateCanvasZoom", false, ""},
      {"notificationStateLayerZoom", 7, "kDauberyStateLayerZoom", false, ""},
      {"notificationStatePickColor", 8, "kDauberyStatePickColor", true, ""},
      {"notificationStateImage", 9, "kDauberyStateImage", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notification);
    // Selection removes the zoom bar, so it is brought back each time; otherwise the next row
    // would find it missing without having removed it.
    main->zoomBarAppear();
    ASSERT_EQ(zoomBar->getParent(), main);
    // Storing the bars and the rows before may have chosen brushes already; only choices made by
    // this notification count.
    brushes.chosen.clear();
    erasers.chosen.clear();
    editortest::BridgeRecorder recorder;
    CCNotificationCenter::sharedNotificationCenter()->postNotification(c.notification);
    EXPECT_EQ(main->drawView()->getDauberyState(), c.state);
    EXPECT_EQ(LastState(recorder), c.name);
    // The zoom bar speaks for the bars here: having no parent means it was removed.
    EXPECT_EQ(zoomBar->getParent() == nullptr, c.barsRemoved);
    // Exactly one choice for the matching bar and none for the other: Draw gives 1 and 0, Eraser 0
    // and 1.
    EXPECT_EQ(brushes.chosen.size(), std::string(c.reselects) == "brush" ? 1u : 0u);
    EXPECT_EQ(erasers.chosen.size(), std::string(c.reselects) == "eraser" ? 1u : 0u);
  }
}

// Makes the same call without and with a tool panel; the return value, 0 or 1, tells whether a
// button was pressed.
TEST_F(MainViewToolStatesTest, ToolButtonsArePressedOnTheToolPanelAndWithoutOneNothingHappens) {
  editortest::EngineRecorder heard({"notificationStateCanvasZoom", "notificationBarZoomAppear"});
  EXPECT_EQ(main->toolCanvasZoom(), 0);
  EXPECT_TRUE(heard.heard.empty());
  EXPECT_EQ(main->drawView()->getDauberyState(), 3) << "the tool stays Draw without a tool panel";

  ToolPanel* tools = store(ToolPanel::create(), &app::MainView::setToolPanel, 0);
  tools->setContentSize(CCSize(50, 500));
  EXPECT_EQ(main->toolCanvasZoom(), 1);
  // One press is heard as two notifications: one makes the zoom bar appear, the other changes the
  // tool.
  EXPECT_EQ(heard.names(), (std::vector<std::string>{"notificationBarZoomAppear", "notificationStateCanvasZoom"}));
  EXPECT_EQ(main->drawView()->getDauberyState(), 6);
  // Starts from state 6, so the 3 that follows comes from this press and not from the initial
  // tool.
  main->toolBrush();
  EXPECT_EQ(main->drawView()->getDauberyState(), 3);
}

}  // namespace
