// The editor's panels and bars as the main view shows, hides and feeds them: the panels' delegate, the
// pop-up registry with the scroll wheel, the sliding add-brush panel, the rows read at registration, the
// colour pick and the text caret, and the replay taken over for editing.
#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/AddBrushPanel.h"
#include "editor/BackgroundPanel.h"
#include "editor/CIScrollView.h"
#include "editor/CITableView.h"
#include "editor/ColorPanel.h"
#include "editor/ImageFiltersNamePanel.h"
#include "editor/LayerPanel.h"
#include "editor/PlayBar.h"
#include "editor/PlayView.h"
#include "editor/ToolPanel.h"
#include "editor/ZoomBar.h"
#include "engine/scene/CCActionManager.h"
#include "engine/foundation/CCAutoreleasePool.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCFloat.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/render/CCSprite.h"
#include "engine/scene/CCDirector.h"
#include "tests/app/MainViewTestSupport.h"

using namespace stage2d;

namespace {

// Feeds the main view through the engine's notification centre, as the editor does, and keeps the
// helpers the tests share.
class MainViewPanelsTest : public apptest::MainViewTest {
 protected:
  // The receivers have run by the time this returns, so a test can check the outcome on its next
  // line.
  void post(const char* name, CCObject* object = nullptr) {
    CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
  }
  // Builds the four values a wheel notification carries. x and y are in the coordinates in which
  // the panels are placed, and a dy of 10 over no panel raises the zoom ratio by 0.1.
  void wheel(float x, float y, float dy) {
    CCDictionary* d = CCDictionary::create();
    d->setObject(CCFloat::create(x), "MousePositionX");
    d->setObject(CCFloat::create(y), "MousePositionY");
    d->setObject(CCFloat::create(0), "WheelDeltaX");
    d->setObject(CCFloat::create(dy), "WheelDeltaY");
    post("notificationScrollWheel", d);
  }
  // Drops the values and keeps the order and the repeats of the posts.
  static std::vector<std::string> names(const editortest::BridgeRecorder& r) {
    std::vector<std::string> out;
    for (const auto& n : r.posts) out.push_back(n.name);
    return out;
  }
};

// Closes each of three panels through its own close button and checks the three effects: it leaves
// the main view, its shown flag drops and its close message goes out. The null case runs first,
// while the flags are up and the slots are still empty.
TEST_F(MainViewPanelsTest, ClosingAPanelHidesItClearsItsFlagAndTellsTheAppKitSideButANullPanelDoesNothing) {
  main->showToolPanel(true);
  main->showColorPanel(true);
  main->showLayerPanel(true);
  {
    // No panel is stored: a null panel must not pass for the empty slots.
    editortest::BridgeRecorder recorder;
    // Matching the argument against the slots alone would find null equal to an empty one, so a
    // flag would fall and a close message go out for a panel that does not exist.
    main->closePanel(nullptr);
    EXPECT_TRUE(recorder.posts.empty());
    EXPECT_TRUE(main->isToolPanelShow() && main->isColorPanelShow() && main->isLayerPanelShow());
  }

  ToolPanel* tools = store(ToolPanel::create(), &app::MainView::setToolPanel, 0);
  tools->setContentSize(CCSize(50, 500));
  auto* colours = new ColorPanel();
  ASSERT_TRUE(colours->init());
  colours->autorelease();
  store(colours, &app::MainView::setColorPanel, 0);
  LayerPanel* layers =
      store(LayerPanel::create(CCSize(200, 298), CCSize(200, 50), main->drawView()), &app::MainView::setLayerPanel, 0);
  // Each row pairs a panel with the message its closing posts and with the getter of its shown
  // flag, called below through the member pointer.
  const struct {
    CIPanel* panel;
    const char* posted;
    bool (app::MainView::*shown)() const;
  } cases[] = {
      {tools, "closeToolPanel", &app::MainView::isToolPanelShow},
      {colours, "closeColorPanel", &app::MainView::isColorPanelShow},
      {layers, "closeLayerPanel", &app::MainView::isLayerPanelShow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.posted);
    c.panel->setPanelDelegate(main);
    c.panel->setParentLayer(main);
    // The layer panel's flag was raised before the panel was in its slot, so showing it is asked
    // for again now that there is something to show.
    if (c.panel == layers) main->showLayerPanel(true);
    // Without this the null parent expected after closing would also hold for a panel that was
    // never added.
    ASSERT_EQ(c.panel->getParent(), main);
    // Made anew for each row, so a message from an earlier panel's closing cannot satisfy this
    // one.
    editortest::BridgeRecorder recorder;
    c.panel->closePanel();  // the title bar's close button
    EXPECT_EQ(c.panel->getParent(), nullptr);
    EXPECT_FALSE((main->*c.shown)());
    const std::vector<std::string> heard = names(recorder);
    // Looks for the message among all posts, since closing may post others as well.
    EXPECT_NE(std::find(heard.begin(), heard.end(), c.posted), heard.end());
  }
  // Closing must also take the name out of the pop-up registry, which decides who gets the wheel.
  EXPECT_EQ(main->popUpPanel("LayerPanel"), nullptr);
}

// Sends the wheel to chosen points and checks that exactly one of three receivers moves: the layer
// list, the background list or the zoom ratio. The panels overlap in 250..300 x 150..350, which is
// where their priority shows.
TEST_F(MainViewPanelsTest, TheWheelScrollsTheRegisteredPanelUnderTheMouseLayerPanelFirstElseTheZoom) {
  // Enough layers and backgrounds that both lists scroll.
  for (int i = 0; i < 8; ++i) DWD_Layer_Add(doc(), 0);
  LayerPanel* layers =
      store(LayerPanel::create(CCSize(200, 298), CCSize(200, 50), main->drawView()), &app::MainView::setLayerPanel, 0);
  layers->setParentLayer(main);
  layers->setPosition(CCPoint(100, 100));  // 100..300 x 100..398
  layers->tableViewReload();
  main->showLayerPanel(true);

  const std::string names = root() + "/backgrounds.txt";
  {
    FILE* f = std::fopen(names.c_str(), "w");
    // Seven names, two of them twice: the list has to be long, not varied.
    std::fputs("bg_none bg_paper bg_grid bg_dots bg_linen bg_paper bg_grid", f);
    std::fclose(f);
  }
  BackgroundPanel* backgrounds = BackgroundPanel::create();
  backgrounds->setView(main->drawView());
  backgrounds->readBackgroundImageNameFromFile(names.c_str());
  backgrounds->setContentSize(CCSize(80, 200));
  store(backgrounds, &app::MainView::setBackgroundPanel, app::MainView::kTagBackgroundPanel);
  backgrounds->setParentLayer(main);
  backgrounds->setPosition(CCPoint(250, 150));  // 250..330 x 150..350, over the layer panel's right part
  post("notificationBackgroundPanelOpen");
  // The panel must be in the registry before the wheel is tried, or the checks on its list would
  // fail for a reason unrelated to the mouse position.
  ASSERT_EQ(main->popUpPanel("BackgroundPanel"), backgrounds);
  ZoomBar* zoom = store(ZoomBar::create(), &app::MainView::setZoomBar, app::MainView::kTagZoomBar);
  zoom->setContentSize(CCSize(600, 40));
  // Starting from 1.0, each wheel step of 10 that reaches the bar adds 0.1, so the ratio counts
  // the steps: 1.1, 1.2, then 1.3.
  zoom->setZoomRatio(1.0f);

  auto layerOffset = [&] { return layers->getTableView()->getContentOffset().y; };
  auto backgroundOffset = [&] { return backgrounds->getScrollView()->getContentOffset().y; };
  // The last known offsets. They are taken again after each expected move, so every check covers a
  // single wheel event.
  float layerY = layerOffset(), backgroundY = backgroundOffset();

  wheel(280, 200, -10);  // in both: the layer panel only
  EXPECT_NE(layerOffset(), layerY);
  EXPECT_FLOAT_EQ(backgroundOffset(), backgroundY);
  EXPECT_FLOAT_EQ(zoom->getZoomRatio(), 1.0f);
  layerY = layerOffset();

  // x = 320 is past the layer panel's right edge at 300 but still within 250..330.
  wheel(320, 200, -10);  // the background panel only
  EXPECT_FLOAT_EQ(layerOffset(), layerY);
  EXPECT_NE(backgroundOffset(), backgroundY);
  backgroundY = backgroundOffset();

  wheel(600, 500, 10);  // over neither: the zoom bar
  // The ratio is a sum of float steps, hence a tolerance instead of an exact comparison.
  EXPECT_NEAR(zoom->getZoomRatio(), 1.1f, 1e-4);
  EXPECT_FLOAT_EQ(layerOffset(), layerY);
  EXPECT_FLOAT_EQ(backgroundOffset(), backgroundY);

  // A touch on the canvas closes the pop-up background panel; its name leaves the registry, so the wheel
  // over its former place goes to the zoom bar.
  post("notificationPopUpPanelDisappear");
  EXPECT_EQ(backgrounds->getParent(), nullptr);
  EXPECT_EQ(main->popUpPanel("BackgroundPanel"), nullptr);
  // The same point that scrolled the backgrounds before, so only the panel's leaving can explain
  // the different receiver.
  wheel(320, 200, 10);
  EXPECT_NEAR(zoom->getZoomRatio(), 1.2f, 1e-4);

  main->showLayerPanel(false);
  EXPECT_EQ(layers->getParent(), nullptr);
  // x = 150 is inside the layer panel's 100..300 and left of the background panel's 250, so of the
  // two only the layer panel could have taken this event.
  wheel(150, 200, 10);
  EXPECT_NEAR(zoom->getZoomRatio(), 1.3f, 1e-4) << "a hidden layer panel takes no wheel";
}

// Follows one panel through opening, a repeated request in mid-slide, closing and reopening, with
// the scheduler stepped by hand.
TEST_F(MainViewPanelsTest, TheAddBrushPanelSlidesDownOnceAndUpAgainWhenClosed) {
  const float h = CCDirector::sharedDirector()->getVisibleSize().height;
  post("notificationActiveAddBrushPanel");
  AddBrushPanel* panel = main->addBrushPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(main->getChildByTag(app::MainView::kTagAddBrushPanel), panel);
  EXPECT_EQ(panel->getZOrder(), 0);
  EXPECT_FLOAT_EQ(panel->getPositionY(), h) << "starts above the top edge";
  tick(0.25f);
  // Comes about halfway through the time allowed. A slide begun anew here would have only the 0.3
  // s below to finish.
  post("notificationActiveAddBrushPanel");  // already shown: nothing restarts
  tick(0.3f);
  // 400 is the middle of the 800 wide visible area; with its height of 600 the panel comes to rest
  // at y = 70.
  EXPECT_FLOAT_EQ(panel->getPositionX(), 400);
  EXPECT_FLOAT_EQ(panel->getPositionY(), h - 530);

  // Its own close button: slides back up, then leaves the main view; a new open reuses it.
  panel->closePanel();
  tick(0.6f);
  EXPECT_FLOAT_EQ(panel->getPositionY(), h);
  EXPECT_EQ(panel->getParent(), nullptr);
  post("notificationActiveAddBrushPanel");
  // The same pointer shows that the main view kept the panel after it had left the scene.
  EXPECT_EQ(main->addBrushPanel(), panel);
  EXPECT_EQ(panel->getParent(), main);
}

// Registration reads the slots once, so filling or changing a slot later does not alter who hears
// the notifications until they are registered again.
TEST_F(MainViewPanelsTest, RowsReachAPanelOrBarOnlyWhenItWasStoredBeforeRegistration) {
  ZoomBar* zoom = ZoomBar::create();
  zoom->setContentSize(CCSize(600, 40));
  // Uses the plain setter because store() would register the rows again and hide the difference
  // under test.
  main->setZoomBar(zoom);  // stored, not registered again
  // The notification sets the ratio to 1.0, so a 2.0 that survives means the bar did not hear it.
  zoom->setZoomRatio(2.0f);
  post("notificationSetZoomBar");
  EXPECT_FLOAT_EQ(zoom->getZoomRatio(), 2.0f);
  main->removeObservers();
  main->addObservers();
  post("notificationSetZoomBar");
  EXPECT_FLOAT_EQ(zoom->getZoomRatio(), 1.0f);

  // A slot replaced after registration: the old bar keeps hearing until the next registration, and lives.
  ZoomBar* other = ZoomBar::create();
  other->setContentSize(CCSize(600, 40));
  // From here on the slot no longer names the first bar, yet its registration does, and the bar
  // must still exist when the notification reaches it.
  main->setZoomBar(other);
  zoom->setZoomRatio(2.0f);
  post("notificationSetZoomBar");
  EXPECT_FLOAT_EQ(zoom->getZoomRatio(), 1.0f);
}

// A picked colour takes two steps: setColor hands it to the colour panel, then the value-changed
// notification carries the panel's colour to the drawing view. Without a panel both steps leave
// the view's colour at 0.
TEST_F(MainViewPanelsTest, PickedColoursGoToTheColourPanelAndItsChoiceToTheDrawingView) {
  main->setColor(10, 20, 30);  // no colour panel: nothing
  post("notificationColorPickerValueChanged");
  EXPECT_EQ(main->drawView()->currentColor(), 0);

  auto* colours = new ColorPanel();
  ASSERT_TRUE(colours->init());
  colours->autorelease();
  store(colours, &app::MainView::setColorPanel, 0);
  main->setColor(10, 20, 30);
  int r = 0, g = 0, b = 0;
  colours->getRGBColor(&r, &g, &b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{10, 20, 30}));
  post("notificationColorPickerValueChanged");
  // Red sits in the lowest byte: 10 + 20 * 256 + 30 * 65536 = 1971210, or 0x1E140A.
  EXPECT_EQ(main->drawView()->currentColor(), 10 | 20 << 8 | 30 << 16);
}

TEST_F(MainViewPanelsTest, TheTextCaretIsOneBlinkingMarkerAtTheLastPlace) {
  main->addFocusOnCanvas(CCPoint(120, 80));
  main->addFocusOnCanvas(CCPoint(300, 200));
  int carets = 0;
  for (unsigned i = 0; i < main->getChildrenCount(); ++i) {
    auto* child = static_cast<CCNode*>(main->getChildren()->objectAtIndex(i));
    // The comparison adds 1 for each child with the caret's tag, so a marker left at the first
    // place would make the count 2.
    carets += child->getTag() == app::MainView::kTagTextCaret;
  }
  EXPECT_EQ(carets, 1);
  ASSERT_NE(main->textCaret(), nullptr);
  EXPECT_TRUE(main->textCaret()->getPosition().equals(CCPoint(300, 200)));
  // A second call must not stack another blink on the marker.
  EXPECT_EQ(CCDirector::sharedDirector()->getActionManager()->numberOfRunningActionsInTarget(main->textCaret()), 1u);
  main->removeFocusOnCanvas();
  EXPECT_EQ(main->textCaret(), nullptr);
  EXPECT_EQ(main->getChildByTag(app::MainView::kTagTextCaret), nullptr);
}

// Opens a replay twice, leaving the first and taking over the second, and tells the replayed
// document from the working one by their layers: the working one gets two more after the replay
// has opened.
TEST_F(MainViewPanelsTest, AReplayOpensOverTheCanvasAndIsLeftOrTakenOverForEditing) {
  // A recorded stroke in the working document.
  void* pen = DWD_CreateBrushFromPackage(doc(), "pen_1.bru");
  ASSERT_NE(pen, nullptr);
  DWD_BeginOneStroke(doc());
  // Thirteen points from -60 to 60, a stroke 120 wide, which the bounds check near the end relies
  // on.
  for (int x = -60; x <= 60; x += 10) DWD_StrokeTo(doc(), pen, 0x000000FF, x, 0, 1.0f, 0.02f);
  DWD_EndOneStroke(doc());
  DWD_DestroyBursh(doc(), pen);
  DWD_WaitFinishSaving(doc());
  // The tool buttons need a panel to be pressed on: without one toolCanvasZoom() does nothing.
  ToolPanel* tools = store(ToolPanel::create(), &app::MainView::setToolPanel, 0);
  tools->setContentSize(CCSize(50, 500));

  post("notificationPlay");
  PlayView* replay = main->playView();
  ASSERT_NE(replay, nullptr);
  EXPECT_EQ(replay->getParent(), main);
  EXPECT_TRUE(replay->getContentSize().equals(CCDirector::sharedDirector()->getVisibleSize()));
  post("notificationPlay");
  EXPECT_EQ(main->playView(), replay) << "one replay at a time";
  post("notificationPlayExit");
  EXPECT_EQ(main->playView(), nullptr);

  post("notificationPlay");
  ASSERT_NE(main->playView(), nullptr);
  tick(1.0f);
  // Changes made meanwhile are not in the replay that is taken over.
  DWD_Layer_Add(doc(), 1);
  DWD_Layer_Add(doc(), 2);
  ASSERT_EQ(DWD_Layer_GetCount(doc()), 3);
  // Moves the tool away from Draw, so that finding state 3 after the take-over proves the brush
  // was chosen then.
  main->toolCanvasZoom();
  const std::string working = main->getTempFilePath();
  editortest::BridgeRecorder recorder;
  post("notificationPlayEdit");
  EXPECT_EQ(main->playView(), nullptr);
  bool untitled = false;
  for (const auto& n : recorder.posts)
    untitled |= n.name == "setWindowTitle" && n.value<std::string>("title") == "Untitled";
  EXPECT_TRUE(untitled);
  EXPECT_EQ(main->getTempFilePath(), working) << "the replayed document became the working copy";
  // doc() asks the drawing view again, so this counts the layers of the document taken over: 1,
  // not the 3 counted before.
  EXPECT_EQ(DWD_Layer_GetCount(doc()), 1);
  int l = 0, t = 0, w = 0, hgt = 0;
  main->drawView()->getBoundsRect(&l, &t, &w, &hgt);
  EXPECT_GT(w, 100) << "the replayed stroke";
  EXPECT_EQ(main->drawView()->getDauberyState(), 3) << "the tool panel chose the brush";

  // Once the replays are gone (the frame's pool lets go of them), so are their scratch documents.
  CCPoolManager::sharedPoolManager()->pop();
  GDir* tmp = g_dir_open(g_get_tmp_dir(), 0, nullptr);
  ASSERT_NE(tmp, nullptr);
  std::vector<std::string> left;
  while (const char* name = g_dir_read_name(tmp))
    if (g_str_has_suffix(name, ".qvdb")) left.push_back(name);
  g_dir_close(tmp);
  EXPECT_EQ(left, std::vector<std::string>{}) << "in " << g_get_tmp_dir();
}

}  // namespace
