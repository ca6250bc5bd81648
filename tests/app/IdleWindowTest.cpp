// The program in process with a photo open and left alone: an unchanged scene is not drawn again (no GL frame at
// all), the frame timer sleeps instead of waking the program, and the toolkit repaints neither the preview nor
// the window. Whatever
// does change is drawn by the next frames: a canvas change made through the document, a scheduled callback, a
// touch, each shown in the window's real pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <string>

#include "engine/platform/CCDirectorCaller.h"
#include "engine/render/CCDrawingPrimitives.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/scene/CCScheduler.h"
#include "engine/scene/CCTouch.h"
#include "engine/scene/CCTouchDispatcher.h"
#include "tests/app/AppTestSupport.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/support/WaitFor.h"

using namespace stage2d;

namespace {

constexpr std::array<guchar, 3> kPatch{30, 200, 220};  // the photo's flat middle

// The first widget with the given name under top (depth first), or null.
GtkWidget* widgetNamed(GtkWidget* top, const char* name) {
  if (g_strcmp0(gtk_widget_get_name(top), name) == 0) return top;
  if (!GTK_IS_CONTAINER(top)) return nullptr;
  struct Search {
    const char* name;
    GtkWidget* found;
  } search{name, nullptr};
  gtk_container_forall(
      GTK_CONTAINER(top),
      [](GtkWidget* child, gpointer data) {
        auto* s = static_cast<Search*>(data);
        if (!s->found) s->found = widgetNamed(child, s->name);
      },
      &search);
  return search.found;
}

// A square whose colour lives in a plain member, drawn with GL by its own draw(): a change of it reaches the
// screen only when a frame is drawn for another reason (a scheduled callback that ran, a touch), never through
// a node setter.
class Swatch : public CCNode, public CCTouchDelegate {
 public:
  static Swatch* make(float side) {
    auto* s = new Swatch();
    s->autorelease();
    s->setContentSize(CCSize(side, side));
    return s;
  }
  void draw() override {
    ccDrawSolidRect(CCPoint(0, 0), CCPoint(getContentSize().width, getContentSize().height), colour);
  }
  void turnGreen(float) { colour = ccc4f(0, 1, 0, 1); }
  bool ccTouchBegan(CCTouch* touch, CCEvent*) override {
    const CCPoint p = convertTouchToNodeSpace(touch);
    if (p.x < 0 || p.y < 0 || p.x > getContentSize().width || p.y > getContentSize().height) return false;
    colour = ccc4f(0, 0, 1, 1);
    return true;
  }
  ccColor4F colour = ccc4f(1, 0, 1, 1);
};

class IdleWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new std::string(apptest::usePrivateFolders("app-idle-XXXXXX"));
    ASSERT_TRUE(appkit::Application::shared().initialize()) << "needs a display";
  }
  static void TearDownTestSuite() {
    testsupport::removeTree(*root_);
    delete root_;
  }
  void TearDown() override { controller.shutdown(); }

  // Counts the draws of a widget from now on.
  void countDraws(GtkWidget* widget, const char* what) {
    ASSERT_NE(widget, nullptr) << what;
    g_signal_connect(widget, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, int* n) {
                       ++*n;
                       return FALSE;
                     }), &draws[what]);
  }

  // Starts the program, opens a photo and waits until the plug-in's first work on it is over: neither the
  // window nor the GL view has drawn for half a second (at most 30 s).
  void openPhotoAndSettle() {
    const std::string photo = *root_ + "/photo.png";
    ASSERT_TRUE(apptest::writePicture(photo, 600, 400, {40, 120, 70}, kPatch, 160));
    std::string error;
    ASSERT_TRUE(controller.launch(app::WorkingCopyStart::Fresh, &error)) << error;
    GtkWidget* top = GTK_WIDGET(controller.window()->gtkWindow());
    countDraws(widgetNamed(top, "ShowImageView"), "preview");
    countDraws(top, "window");
    controller.openFiles({photo});
    for (int quiet = 0, waited = 0; quiet < 5 && waited < 300; ++waited) {
      const int before = draws["window"];
      const long frames = controller.glView()->flushedFrames();
      apptest::runFrames(0.1);
      quiet = draws["window"] == before && controller.glView()->flushedFrames() == frames ? quiet + 1 : 0;
    }
    ASSERT_GT(draws["preview"], 0) << "the preview was never shown";
  }

  // The widest run of the photo's patch on a row of the scribble view (the canvas shows through it), in pixels.
  int patchWidth() {
    GtkWidget* scribble = widgetNamed(GTK_WIDGET(controller.window()->gtkWindow()), "ScribbleView");
    if (!scribble) return -1;
    synth::ScreenShot shot(scribble);
    int widest = 0;
    for (int y = 0; y < shot.height(); y += 3) {
      for (int x = 0, run = 0; x < shot.width(); ++x) {
        run = apptest::near(shot.at(x, y), kPatch, 16) ? run + 1 : 0;
        widest = std::max(widest, run);
      }
    }
    return widest;
  }

  // A swatch in the running scene over the scribble view's top-left corner (where only the canvas is under
  // the transparent view); its centre in GL view points, top-left origin.
  Swatch* addSwatch(int* centreX, int* centreY) {
    GtkWidget* scribble = widgetNamed(GTK_WIDGET(controller.window()->gtkWindow()), "ScribbleView");
    GtkWidget* area = controller.glView()->canvas();
    int x = 0, y = 0;
    if (!scribble || !gtk_widget_translate_coordinates(scribble, area, 20, 20, &x, &y)) return nullptr;
    const float side = 30;
    Swatch* swatch = Swatch::make(side);
    const float viewHeight = static_cast<float>(controller.glView()->getHeight());
    swatch->setPosition(CCPoint(static_cast<float>(x), viewHeight - y - side));  // the engine's origin is bottom-left
    CCDirector::sharedDirector()->getRunningScene()->addChild(swatch, INT_MAX);
    *centreX = x + static_cast<int>(side / 2);
    *centreY = y + static_cast<int>(side / 2);
    return swatch;
  }

  // Waits until the GL view's pixel at (x, y) (top-left origin) shows the colour.
  ::testing::AssertionResult waitForPixel(const char* what, int x, int y, std::array<guchar, 3> colour) {
    return testsupport::waitFor(what, [&](std::string& seen) {
      const auto p = apptest::viewPixel(controller, x, y);
      seen = synth::rgbText(p);
      return apptest::near(p, colour, 20);
    });
  }

  // Runs the main loop for a while with nothing changing: no GL frame may be drawn meanwhile.
  void expectNoFrameAtRest(const char* after) {
    // The document may still be loading cells for the change: first its frames end (at most 10 s).
    for (int quiet = 0, waited = 0; quiet < 3 && waited < 100; ++waited) {
      const long frames = controller.glView()->flushedFrames();
      apptest::runFrames(0.1);
      quiet = controller.glView()->flushedFrames() == frames ? quiet + 1 : 0;
    }
    const long flushed = controller.glView()->flushedFrames();
    apptest::runFrames(0.5);  // time for frames that must not come
    EXPECT_EQ(controller.glView()->flushedFrames(), flushed) << "frames drawn at rest " << after;
  }

  static std::string* root_;
  app::AppController controller;
  std::map<std::string, int> draws;
};
std::string* IdleWindowTest::root_ = nullptr;

TEST_F(IdleWindowTest, AnIdleProgramDrawsNoFrameAndRepaintsNeitherThePreviewNorTheWindow) {
  openPhotoAndSettle();
  app::CIEAGLView* view = controller.glView();
  const long flushed = view->flushedFrames();
  const int previewBefore = draws["preview"], windowBefore = draws["window"];
  CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
  ASSERT_TRUE(testsupport::waitFor("the frame timer asleep at rest", [&] { return caller->isAsleep(); }));
  // A callback scheduled meanwhile wakes the timer and runs at its time.
  struct Probe : CCObject {
    int runs = 0;
    void tick(float) { ++runs; }
  } probe;
  CCDirector::sharedDirector()->getScheduler()->scheduleSelector(schedule_selector(Probe::tick), &probe, 0.5f, 0,
                                                                 0.5f, false);
  ASSERT_TRUE(testsupport::waitFor("the scheduled callback", [&] { return probe.runs == 1; }));
  const long afterCallback = view->flushedFrames();
  EXPECT_GE(afterCallback, flushed + 1) << "a callback that ran draws the frame it ran in";
  apptest::runFrames(1.0);  // a second at rest: time for frames and repaints that must not come
  EXPECT_EQ(view->flushedFrames(), afterCallback);
  EXPECT_LE(draws["preview"] - previewBefore, 2);
  EXPECT_LE(draws["window"] - windowBefore, 2);
  CCDirector::sharedDirector()->getScheduler()->unscheduleAllForTarget(&probe);
  EXPECT_TRUE(testsupport::waitFor("the frame timer asleep again", [&] { return caller->isAsleep(); }));
}

TEST_F(IdleWindowTest, WhatChangesIsDrawnByTheNextFrames) {
  openPhotoAndSettle();

  // A canvas change through the document (its calls take the view's context): the zoom and the refresh of the
  // layers for it, whose cells come over several frames.
  const int before = patchWidth();
  ASSERT_GT(before, 20) << "the photo is not on the canvas";
  controller.drawView()->onZoomIn();
  EXPECT_TRUE(testsupport::waitFor("the zoomed photo", [&](std::string& seen) {
    const int now = patchWidth();
    seen = "patch " + std::to_string(now) + " px wide, " + std::to_string(before) + " before";
    return now >= before + 6;
  }));
  expectNoFrameAtRest("after the zoom");

  // A scheduled callback that changes what a node draws.
  int x = 0, y = 0;
  Swatch* swatch = addSwatch(&x, &y);
  ASSERT_NE(swatch, nullptr);
  ASSERT_TRUE(waitForPixel("the new swatch", x, y, {255, 0, 255}));
  expectNoFrameAtRest("after the swatch came");
  swatch->scheduleOnce(schedule_selector(Swatch::turnGreen), 0.3f);
  EXPECT_TRUE(waitForPixel("the swatch turned green by its callback", x, y, {0, 255, 0}));
  expectNoFrameAtRest("after the callback");

  // A press on the view: the touch handler changes what the swatch draws.
  CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(swatch, INT_MIN + 1, true);
  appkit::Event press;
  press.type = appkit::EventType::LeftMouseDown;
  press.eventNumber = 4242;
  press.locationInView = appkit::Point{static_cast<double>(x), static_cast<double>(controller.glView()->getHeight() - y)};  // bottom-left origin
  controller.glView()->mouseDown(press);
  press.type = appkit::EventType::LeftMouseUp;
  controller.glView()->mouseUp(press);
  EXPECT_TRUE(waitForPixel("the swatch turned blue by the touch", x, y, {0, 0, 255}));
  CCDirector::sharedDirector()->getTouchDispatcher()->removeDelegate(swatch);
  expectNoFrameAtRest("after the touch");
  swatch->removeFromParent();
}

}  // namespace
