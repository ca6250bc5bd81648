// The editor's tools in the real window: the program started in process, the plug-in stopped so the canvas
// is the interface, a tool panel constructed in the scene, and clicks travelling through GDK's event queue.
// Also the AppKit side's answers to the editor's requests (apply a transform, clear a layer, pick a
// background) and the live path of a touch and a scroll while the plug-in runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/AppController.h"
#include "editor/ToolPanel.h"
#include "editor/Bridges.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/gui/CCControlButton.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCTouchDispatcher.h"
#include "kits/appkit/FilePanel.h"
#include "tests/app/AppTestSupport.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/support/WaitFor.h"

using namespace stage2d;

namespace {

class MainViewWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new std::string(apptest::usePrivateFolders("main-view-window-XXXXXX"));
    ASSERT_TRUE(appkit::Application::shared().initialize()) << "needs a display";
  }
  static void TearDownTestSuite() {
    testsupport::removeTree(*root_);
    delete root_;
  }
  void SetUp() override {
    controller = std::make_unique<app::AppController>();
    std::string error;
    ASSERT_TRUE(controller->launch(app::WorkingCopyStart::Fresh, &error)) << error;
    apptest::runFrames(0.3);
  }
  void TearDown() override {
    if (controller) controller->shutdown();
    controller.reset();
  }

  app::MainView* main() { return controller->mainView(); }
  DWD_HANDLE doc() { return controller->drawView()->document(); }
  GtkWidget* glWidget() { return controller->glView()->canvas(); }
  int viewHeight() { return controller->glView()->pixelHeight(); }

  // The plug-in's views leave the window: the canvas and the engine's panels are what the user works with.
  void stopPlugIn() {
    DWD_StopPlugin(doc(), app::AppController::kBackgroundBlurPlugin);
    apptest::runFrames(0.2);
  }
  // A tool panel shown in the scene, stored in the main view's slot, its rows registered. Built in the view's
  // context under its lock, as the program's own engine work is.
  ToolPanel* addToolPanel() {
    controller->glView()->lockContext();
    ToolPanel* tools = ToolPanel::create();
    tools->setContentSize(CCSize(50, 520));
    tools->setPosition(CCPoint(10, 40));
    tools->setPanelDelegate(main());
    tools->setParentLayer(main());
    main()->setToolPanel(tools);
    main()->addChild(tools, 1);
    main()->removeObservers();
    main()->addObservers();
    controller->glView()->unlockContext();
    apptest::runFrames(0.2);
    return tools;
  }
  // The centre of a tool button in the GL view's widget (top-left origin).
  CCPoint buttonCentre(ToolPanel* tools, int index) {
    extension::CCControlButton* b = tools->getButton(index);
    const CCPoint p = b->getParent()->convertToWorldSpace(b->getPosition());
    return CCPoint(p.x, viewHeight() - p.y);
  }
  // A press and release at a widget point, through GDK's queue.
  void click(CCPoint p) {
    synth::button(glWidget(), GDK_BUTTON_PRESS, 1, p.x, p.y, time_ += 10);
    synth::flush();
    synth::button(glWidget(), GDK_BUTTON_RELEASE, 1, p.x, p.y, time_ += 10, GDK_BUTTON1_MASK);
    synth::flush();
  }
  void drag(CCPoint from, CCPoint to) {
    synth::button(glWidget(), GDK_BUTTON_PRESS, 1, from.x, from.y, time_ += 10);
    synth::flush();
    for (int i = 1; i <= 5; ++i) {
      synth::motion(glWidget(), from.x + (to.x - from.x) * i / 5, from.y + (to.y - from.y) * i / 5, time_ += 10,
                    GDK_BUTTON1_MASK);
      synth::flush();
    }
    synth::button(glWidget(), GDK_BUTTON_RELEASE, 1, to.x, to.y, time_ += 10, GDK_BUTTON1_MASK);
    synth::flush();
  }
  std::array<guchar, 3> pixel(CCPoint p) {
    return apptest::viewPixel(*controller, static_cast<int>(p.x), static_cast<int>(p.y));
  }
  // The message dialogs that are up.
  static std::vector<GtkWidget*> alerts() {
    std::vector<GtkWidget*> out;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next)
      if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) out.push_back(GTK_WIDGET(l->data));
    g_list_free(tops);
    return out;
  }
  // Presses the alert's button with that label, as the user would.
  static bool press(GtkWidget* alert, const std::string& label) {
    for (int i = 0; i < 4; ++i) {
      GtkWidget* b = gtk_dialog_get_widget_for_response(GTK_DIALOG(alert), i);
      if (b && label == gtk_button_get_label(GTK_BUTTON(b))) {
        gtk_button_clicked(GTK_BUTTON(b));
        synth::flush();
        return true;
      }
    }
    return false;
  }
  std::string path(const std::string& name) { return *root_ + "/" + name; }
  // A document point in the GL view's widget (top-left origin).
  CCPoint widgetPoint(float x, float y) {
    qvpoint p{x, y};
    DWD_ConvertLogicalToView(doc(), &p);
    return CCPoint(p.x, viewHeight() - p.y);
  }
  // Whether the frame's orange shows within six pixels of a widget point (a handle's outline is five away).
  bool frameAt(CCPoint p) {
    synth::ScreenShot shot(controller->glView()->widget());
    for (int dy = -6; dy <= 6; ++dy)
      for (int dx = -6; dx <= 6; ++dx) {
        const auto c = shot.at(static_cast<int>(p.x) + dx, static_cast<int>(p.y) + dy);
        if (c[0] > 200 && c[1] > 70 && c[1] < 190 && c[2] < 110) return true;
      }
    return false;
  }
  // What frameAt found at a point, for a wait's failure message.
  std::string frameSeen(CCPoint p) {
    if (frameAt(p)) return "present";
    return "absent (" + synth::rgbText(pixel(p)) + " at " + std::to_string(int(p.x)) + ", " + std::to_string(int(p.y)) + ")";
  }
  // The box of what the window shows red (widget pixels, edges exclusive on the right and bottom).
  struct Extent {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
    // What a failed wait says it saw.
    std::string text() const {
      if (empty()) return "no red";
      return "red from " + std::to_string(left) + ", " + std::to_string(top) + " to " + std::to_string(right) + ", " +
             std::to_string(bottom) + " (" + std::to_string(right - left) + " pixels wide)";
    }
  };
  Extent redExtent() {
    synth::ScreenShot shot(controller->glView()->widget());
    Extent e;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        if (apptest::near(shot.at(x, y), {230, 20, 20}, 30)) {
          e.left = std::min(e.left, x);
          e.top = std::min(e.top, y);
          e.right = std::max(e.right, x + 1);
          e.bottom = std::max(e.bottom, y + 1);
        }
    return e;
  }
  // Waits until exactly `n` alerts are up (a second one would come with the first).
  static ::testing::AssertionResult alertsUp(size_t n) {
    return testsupport::waitFor(std::to_string(n) + " alert(s)", [n](std::string& seen) {
      seen = std::to_string(alerts().size()) + " up";
      return alerts().size() == n;
    });
  }
  // Waits until the daubery state is `state`.
  ::testing::AssertionResult stateIs(int state) {
    return testsupport::waitFor("tool state " + std::to_string(state), [&](std::string& seen) {
      seen = "state " + std::to_string(controller->drawView()->getDauberyState());
      return controller->drawView()->getDauberyState() == state;
    });
  }
  // Waits until the red the window shows spans from..to (widget pixels) within `tolerance`.
  ::testing::AssertionResult redSpans(const std::string& what, CCPoint from, CCPoint to, int tolerance,
                                      Extent* shown) {
    return testsupport::waitFor(what, [&](std::string& seen) {
      *shown = redExtent();
      const float left = std::min(from.x, to.x), right = std::max(from.x, to.x);
      const float top = std::min(from.y, to.y), bottom = std::max(from.y, to.y);
      seen = shown->text() + "; wanted " + std::to_string(int(from.x)) + ", " + std::to_string(int(from.y)) +
             " to " + std::to_string(int(to.x)) + ", " + std::to_string(int(to.y));
      return std::abs(shown->left - left) <= tolerance && std::abs(shown->right - right) <= tolerance &&
             std::abs(shown->top - top) <= tolerance && std::abs(shown->bottom - bottom) <= tolerance;
    });
  }
  static std::string* root_;
  std::unique_ptr<app::AppController> controller;
  guint32 time_ = 1000;
};
std::string* MainViewWindowTest::root_ = nullptr;

TEST_F(MainViewWindowTest, WhileThePlugInRunsATouchOnTheCanvasOnlyClosesPopUpsAndTheWheelChangesNothing) {
  editortest::EngineRecorder heard({"notificationPopUpPanelDisappear", "notificationScrollWheel"});
  int before[4], after[4];
  DWD_GetPos(doc(), &before[0], &before[1], &before[2], &before[3]);
  const int layers = DWD_Layer_GetCount(doc());
  click(CCPoint(300, 300));
  click(CCPoint(320, 310));
  synth::scroll(glWidget(), GDK_SCROLL_SMOOTH, 0, 3, time_ += 10);
  EXPECT_TRUE(testsupport::waitFor("three notifications", [&] { return heard.names().size() >= 3; }));
  apptest::runFrames(0.2);  // nothing more comes
  EXPECT_EQ(heard.names(), (std::vector<std::string>{"notificationPopUpPanelDisappear",
                                                     "notificationPopUpPanelDisappear", "notificationScrollWheel"}));
  EXPECT_EQ(controller->drawView()->getDauberyState(), 3);
  DWD_GetPos(doc(), &after[0], &after[1], &after[2], &after[3]);
  EXPECT_EQ(std::vector<int>(before, before + 4), std::vector<int>(after, after + 4));
  EXPECT_EQ(DWD_Layer_GetCount(doc()), layers);
}

TEST_F(MainViewWindowTest, TheEditorsRequestsGetAnAlertOrAPicturePanel) {
  // Clearing asks first; Cancel keeps the stroke, Clear takes it away.
  void* pen = DWD_CreateBrushFromPackage(doc(), "pen_1.bru");
  DWD_BeginOneStroke(doc());
  for (int x = -60; x <= 60; x += 10) DWD_StrokeTo(doc(), pen, 0x000000FF, x, 0, 1.0f, 0.02f);
  DWD_EndOneStroke(doc());
  DWD_DestroyBursh(doc(), pen);
  const int layer = DWD_Layer_GetActive(doc());
  // The alpha of the stroke's middle.
  auto strokeAlpha = [&] {
    unsigned char px[4 * 4 * 4] = {};
    DWD_PaintLayer_CopyToContinuousMemory(doc(), layer, DW_RECT{-2, -2, 4, 4}, px);
    return static_cast<int>(px[(2 * 4 + 2) * 4 + 3]);
  };
  ASSERT_GT(strokeAlpha(), 200);
  for (const char* answer : {"Cancel", "Clear"}) {
    bridge::clearLayer();
    ASSERT_TRUE(alertsUp(1));
    EXPECT_EQ(apptest::alertHeadline(alerts()[0]), "Clear the layer?");
    ASSERT_TRUE(press(alerts()[0], answer));
    if (std::string(answer) == "Cancel")
      EXPECT_GT(strokeAlpha(), 200);
    else
      EXPECT_TRUE(testsupport::waitFor("the stroke cleared", [&] { return strokeAlpha() <= 200; }));
  }

  // Two requests while the transform question is up get one alert.
  bridge::alertApplyTransform();
  bridge::alertApplyTransform();
  ASSERT_TRUE(alertsUp(1));
  apptest::runFrames(0.2);  // no second one follows
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(apptest::alertHeadline(alerts()[0]), "Apply the transformation?");
  ASSERT_TRUE(press(alerts()[0], "Cancel"));
  EXPECT_TRUE(alertsUp(0));

  // The background picture: chosen in an open panel, copied into Documents and shown behind the layers.
  const std::string picture = path("paper.png");
  ASSERT_TRUE(apptest::writePicture(picture, 64, 64, {200, 180, 40}));
  bridge::importBackgroundImage();
  std::shared_ptr<appkit::FilePanel> panel;
  ASSERT_TRUE(testsupport::waitFor("an open panel", [&] { return (panel = appkit::FilePanel::visiblePanel()) != nullptr; }));
  gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(panel->dialog()), picture.c_str());
  ASSERT_TRUE(testsupport::waitFor("the panel's file is the picture", [&](std::string& seen) {
    gchar* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(panel->dialog()));
    seen = f ? f : "no file";
    g_free(f);
    return seen == picture;
  }));
  gtk_dialog_response(GTK_DIALOG(panel->dialog()), GTK_RESPONSE_ACCEPT);
  std::string background;
  ASSERT_TRUE(testsupport::waitFor("a background picture", [&](std::string& seen) {
    seen = background = controller->drawView()->backgroundName();
    return !background.empty();
  }));
  EXPECT_EQ(background.rfind(*root_ + "/Documents/", 0), 0u) << background;
  EXPECT_EQ(background.substr(background.size() - 4), ".png");
}

TEST_F(MainViewWindowTest, TheTransformToolFramesTheLayerAndApplyInTheAlertKeepsWhatThePreviewShowed) {
  stopPlugIn();
  // A red square of 200 x 200 document units around the middle of the paint layer.
  std::vector<unsigned char> red(200 * 200 * 4);
  for (size_t i = 0; i < red.size(); i += 4) red[i] = 230, red[i + 1] = 20, red[i + 2] = 20, red[i + 3] = 255;
  ASSERT_EQ(DWD_LayerPaint_ImportImageData(doc(), DWD_Layer_GetActive(doc()), red.data(), 200, 200, -100, -100), 0);
  DWD_StartRefreshing(doc());
  ToolPanel* tools = addToolPanel();
  int l, t, w, h;
  DWD_GetBoundRect(doc(), DWD_Layer_GetActive(doc()), &l, &t, &w, &h);
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  // A point on the frame's bottom edge away from its handles, and its bottom-right corner.
  const CCPoint bottomEdge = widgetPoint(l + w / 4.0f, t + h), corner = widgetPoint(l + w, t + h);
  ASSERT_TRUE(testsupport::waitFor("the square, one view pixel a unit", [&](std::string& seen) {
    const Extent square = redExtent();
    seen = square.text();
    return !square.empty() && std::abs(square.right - square.left - 200) <= 2;
  }));
  EXPECT_FALSE(frameAt(bottomEdge));

  click(buttonCentre(tools, 2));
  EXPECT_TRUE(stateIs(2));
  ASSERT_TRUE(testsupport::waitFor("the frame around the layer", [&](std::string& seen) {
    seen = "frame at bottom edge " + frameSeen(bottomEdge) + ", at corner " + frameSeen(corner);
    return frameAt(bottomEdge) && frameAt(corner);
  }));

  // The bottom-right corner dragged right and down: the frame follows it, the preview stretches the square
  // towards it and the top-left corner stays.
  drag(corner, CCPoint(corner.x + 60, corner.y + 60));
  const qvpoint dragged = controller->drawView()->transformControllerPoints()[2];
  const float sx = (dragged.x - l) / w, sy = (dragged.y - t) / h;
  ASSERT_GT(sx, 1.05f);
  ASSERT_GT(sy, 1.02f);
  EXPECT_TRUE(testsupport::waitFor("the frame moved to the dragged corner", [&](std::string& seen) {
    const CCPoint at = widgetPoint(dragged.x, dragged.y);
    seen = "at the dragged corner " + frameSeen(at) + ", at the old bottom edge " + frameSeen(bottomEdge);
    return frameAt(at) && !frameAt(bottomEdge);
  }));
  Extent preview;
  const CCPoint from = widgetPoint(l + (-100 - l) * sx, t + (-100 - t) * sy);
  const CCPoint to = widgetPoint(l + (100 - l) * sx, t + (100 - t) * sy);
  EXPECT_TRUE(redSpans("the preview stretched towards the corner", from, to, 2, &preview));

  // Another tool: the question comes up; Apply makes the layer what the preview showed.
  click(buttonCentre(tools, 3));
  ASSERT_TRUE(alertsUp(1));
  EXPECT_EQ(apptest::alertHeadline(alerts()[0]), "Apply the transformation?");
  ASSERT_TRUE(press(alerts()[0], "Apply"));
  EXPECT_TRUE(alertsUp(0));
  EXPECT_TRUE(stateIs(3));
  // No preview is left to show it: the layer's own pixels do.
  DWD_Layer_CancelPreviewTransform(doc(), DWD_Layer_GetActive(doc()));
  DWD_StartRefreshing(doc());
  Extent applied;
  EXPECT_TRUE(redSpans("the layer as the preview showed it", CCPoint(preview.left, preview.top),
                       CCPoint(preview.right, preview.bottom), 1, &applied));
}

TEST_F(MainViewWindowTest, TouchHandlersRunInTheViewsOwnContext) {
  stopPlugIn();
  // Between frames the toolkit paints with its own context; a handler that builds nodes makes textures and
  // vertex arrays, which must belong to the context that draws them.
  struct Probe : CCObject, CCTouchDelegate {
    explicit Probe(const appkit::OpenGLView* v) : view(v) {}
    const appkit::OpenGLView* view;
    std::vector<bool> seen;  // whether the view's context was current, for each handler run
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
      seen.push_back(view->isContextCurrent());
      return true;
    }
    void ccTouchMoved(CCTouch*, CCEvent*) override { seen.push_back(view->isContextCurrent()); }
    void ccTouchEnded(CCTouch*, CCEvent*) override { seen.push_back(view->isContextCurrent()); }
  };
  Probe& probe = *new Probe(controller->glView());
  CCTouchDispatcher* touches = CCDirector::sharedDirector()->getTouchDispatcher();
  touches->addTargetedDelegate(&probe, -1000, true);
  apptest::runFrames(0.2);
  drag(CCPoint(300, 300), CCPoint(320, 310));
  EXPECT_TRUE(testsupport::waitFor("press, move and release", [&] { return probe.seen.size() >= 3; }));
  touches->removeDelegate(&probe);
  ASSERT_GE(probe.seen.size(), 3u);
  for (bool current : probe.seen) EXPECT_TRUE(current);
  probe.release();
}

}  // namespace
