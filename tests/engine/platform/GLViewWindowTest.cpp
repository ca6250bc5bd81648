#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "engine/foundation/CCAutoreleasePool.h"
#include "engine/platform/CCDirectorCaller.h"
#include "engine/platform/CCEGLView.h"
#include "engine/platform/CCEventDispatcher.h"
#include "engine/platform/CCWindow.h"
#include "engine/platform/DirectorBridge.h"
#include "engine/platform/EAGLView.h"
#include "kits/appkit/Application.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/support/WaitFor.h"

#include "engine/foundation/CCSet.h"
#include "engine/scene/CCTouch.h"
#include "tests/engine/platform/TouchRecorder.h"

using namespace stage2d;

namespace {

using platform_test::Delivery;
using TouchLog = platform_test::TouchRecorder;

struct KeyLog : CCKeyboardEventDelegate {
  int keys = 0;
  bool ccKeyDown(const appkit::Event&) override {
    ++keys;
    return false;
  }
};

class GLViewWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(appkit::Application::shared().initialize()) << "needs a display"; }
  void SetUp() override {
    CCPoolManager::sharedPoolManager()->push();
    director_bridge::Hooks hooks;
    hooks.mainLoop = [this] {
      ++frames;
      if (onFrame) onFrame();
    };
    hooks.drawScene = [this] { ++drawScenes; };
    hooks.openGLView = [] { return CCEGLView::sharedOpenGLView(); };
    hooks.designResolutionChanged = [](float, float) {};
    director_bridge::setHooks(hooks);

    window = std::make_unique<CCWindow>(appkit::Rect(100, 100, 400, 300), false);
    view = std::make_unique<EAGLView>(appkit::Rect(0, 0, 400, 300));
    window->setContentView(view.get());
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(appkit::Application::shared().runUntil([&] { return view->hasContext(); },
        30 * testsupport::waitScale()));
    synth::flush();
    CCEGLView::sharedOpenGLView()->setTouchDelegate(&touches);
  }
  void TearDown() override {
    if (CCDirectorCaller::hasSharedDirectorCaller()) CCDirectorCaller::sharedDirectorCaller()->end();
    CCEGLView::sharedOpenGLView()->setTouchDelegate(nullptr);
    window->setContentView(nullptr);
    view.reset();
    window.reset();
    delete CCEGLView::sharedOpenGLView();
    director_bridge::setHooks({});
    CCPoolManager::sharedPoolManager()->pop();
  }
  int frames = 0;
  int drawScenes = 0;
  std::function<void()> onFrame;
  TouchLog touches;
  std::unique_ptr<CCWindow> window;
  std::unique_ptr<EAGLView> view;
};

}  // namespace

TEST_F(GLViewWindowTest, TheViewIsSharedOnlyWhileItLives) {
  EXPECT_EQ(EAGLView::sharedEGLView(), view.get());
  EXPECT_TRUE(CCEGLView::sharedOpenGLView()->isOpenGLReady());
  EXPECT_FLOAT_EQ(CCEGLView::sharedOpenGLView()->getFrameSize().width, 400);
  EXPECT_FLOAT_EQ(CCEGLView::sharedOpenGLView()->getDesignResolutionSize().height, 300);
  window->setContentView(nullptr);
  view.reset();
  EXPECT_EQ(EAGLView::sharedEGLView(), nullptr);
  EXPECT_FALSE(CCEGLView::sharedOpenGLView()->isOpenGLReady());
  view = std::make_unique<EAGLView>(appkit::Rect(0, 0, 400, 300));
  window->setContentView(view.get());
}

TEST_F(GLViewWindowTest, FramesFromTheTimerReachTheScreen) {
  onFrame = [this] {
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<unsigned>(bound), view->defaultFramebuffer());
    glViewport(0, 0, view->pixelWidth(), view->pixelHeight());
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  };
  CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(1.0 / 60);
  EXPECT_TRUE(testsupport::waitFor("the blue frame on the screen", [&](std::string& seen) {
    std::array<guchar, 3> p{};
    if (!synth::screenPixel(view->canvas(), 200, 150, &p)) return false;
    seen = synth::rgbText(p) + " after " + std::to_string(frames) + " frames";
    return frames >= 3 && p[0] < 50 && p[1] < 50 && p[2] > 200;
  }));
}

TEST_F(GLViewWindowTest, WorkWaitingForTheFramesRunsWhenTheWindowShowsThemOrWhenItsTimeRunsOut) {
  bool ran = false;
  std::array<guchar, 3> shownWhenRun{};
  view->whenFramesShown(
      [&] {
        ran = true;
        synth::screenPixel(view->canvas(), 200, 150, &shownWhenRun);
      },
      0.05, 30);
  appkit::Application::shared().runFor(0.3);
  EXPECT_FALSE(ran) << "no frame was presented";
  ASSERT_TRUE(view->lockContext());
  glViewport(0, 0, view->pixelWidth(), view->pixelHeight());
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  view->flushBuffer();
  view->unlockContext();
  ASSERT_TRUE(testsupport::waitFor("the work after the green frame", [&](std::string&) { return ran; }));
  EXPECT_TRUE(shownWhenRun[0] < 50 && shownWhenRun[1] > 200 && shownWhenRun[2] < 50)
      << "on screen when it ran: " << synth::rgbText(shownWhenRun);

  // No frame comes: the wait ends with its time.
  ran = false;
  view->whenFramesShown([&] { ran = true; }, 0.05, 0.3);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(testsupport::waitFor("the work after its time", [&](std::string&) { return ran; }));
}

TEST_F(GLViewWindowTest, ATickSurvivesTheDirectorEndingTheCallerInsideIt) {
  KeyLog keys;
  CCEventDispatcher::sharedDispatcher()->addKeyboardDelegate(&keys, 0);
  CCEventDispatcher::sharedDispatcher()->queueEvent(appkit::Event{}, EventSelector::keyDown);
  onFrame = [] {
    // What the director's purge does: end the GL view, which ends the frame timer's caller.
    CCEGLView::sharedOpenGLView()->end();
  };
  CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(1.0 / 60);
  ASSERT_TRUE(appkit::Application::shared().runUntil([&] { return frames >= 1; }, 30 * testsupport::waitScale()));
  appkit::Application::shared().runFor(0.1);  // time for a frame that must not come
  EXPECT_EQ(frames, 1);                                     // the timer stopped
  EXPECT_FALSE(CCDirectorCaller::hasSharedDirectorCaller());  // the caller is gone
  EXPECT_EQ(keys.keys, 1);                                  // the tick still delivered the queued event
  CCEventDispatcher::sharedDispatcher()->removeKeyboardDelegate(&keys);
  // The view left its window; put it back for the tear-down.
  window->setContentView(view.get());
}

TEST_F(GLViewWindowTest, PressDragReleaseThroughGtkIsOneTouchAndFocusLossCancels) {
  GtkWidget* area = view->canvas();
  synth::button(area, GDK_BUTTON_PRESS, 1, 40, 30, 100);
  synth::motion(area, 50, 35, 110, GDK_BUTTON1_MASK);
  synth::motion(area, 60, 45, 120, GDK_BUTTON1_MASK);
  synth::button(area, GDK_BUTTON_RELEASE, 1, 60, 45, 130, GDK_BUTTON1_MASK);
  synth::flush();
  ASSERT_EQ(touches.log.size(), 4u);
  const char phases[] = {'b', 'm', 'm', 'e'};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(touches.log[i].phase, phases[i]);
    EXPECT_EQ(touches.log[i].ids, (std::vector<int>{0}));
  }
  // Top-left view coordinates in design units (design = frame here).
  EXPECT_FLOAT_EQ(touches.log[0].points[0].x, 40);
  EXPECT_FLOAT_EQ(touches.log[0].points[0].y, 30);
  EXPECT_FLOAT_EQ(touches.log[3].points[0].y, 45);

  touches.log.clear();
  synth::button(area, GDK_BUTTON_PRESS, 1, 10, 10, 200);
  synth::motion(area, 12, 12, 210, GDK_BUTTON1_MASK);
  synth::focusOut(GTK_WIDGET(window->gtkWindow()));
  synth::button(area, GDK_BUTTON_RELEASE, 1, 12, 12, 230, GDK_BUTTON1_MASK);
  synth::flush();
  ASSERT_EQ(touches.log.size(), 3u);
  EXPECT_EQ(touches.log[2].phase, 'c');
  EXPECT_EQ(touches.log[2].ids, (std::vector<int>{0}));
  // The slot is free again: the next press gets slot 0.
  synth::button(area, GDK_BUTTON_PRESS, 1, 10, 10, 300);
  synth::flush();
  EXPECT_EQ(touches.log.back().phase, 'b');
  EXPECT_EQ(touches.log.back().ids, (std::vector<int>{0}));
}


TEST_F(GLViewWindowTest, ZoomDividesTouchesAndScalesTheViewport) {
  // Touch conversion at zoom 2: (200, 100) bottom-left -> (100, (height - 100) / 2) top-left.
  view->setFrameZoomFactor(2);
  appkit::Event e;
  e.eventNumber = 4242;
  e.locationInView = appkit::Point{200, 100};
  view->mouseDown(e);
  ASSERT_EQ(touches.log.size(), 1u);
  EXPECT_FLOAT_EQ(touches.log[0].points[0].x, 100);
  EXPECT_FLOAT_EQ(touches.log[0].points[0].y, (view->getHeight() - 100) / 2.0f);
  view->mouseUp(e);

  struct Case {
    float zoom;
    float x, y, w, h;
    GLint expected[4];
  };
  const Case cases[] = {
      {1.5f, 0, 0, 480, 320, {0, 0, 720, 480}},
      {1.0f, 10, 20, 30, 40, {10, 20, 30, 40}},
      {2.0f, 10, 20, 30, 40, {20, 40, 60, 80}},
  };
  view->lockOpenGLContext();
  for (const Case& c : cases) {
    view->setFrameZoomFactor(c.zoom);
    CCEGLView::sharedOpenGLView()->setViewPortInPoints(c.x, c.y, c.w, c.h);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(vp[i], c.expected[i]) << "zoom " << c.zoom << " field " << i;
    CCEGLView::sharedOpenGLView()->setScissorInPoints(c.x, c.y, c.w, c.h);
    glGetIntegerv(GL_SCISSOR_BOX, vp);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(vp[i], c.expected[i]) << "scissor zoom " << c.zoom;
  }
  view->unlockOpenGLContext();
}

TEST_F(GLViewWindowTest, EscapeLeavesFullScreenAndOtherEventsAreQueued) {
  KeyLog keys;
  CCEventDispatcher::sharedDispatcher()->addKeyboardDelegate(&keys, 0);
  view->setFullScreen(true);
  EXPECT_TRUE(view->isFullScreen());
  view->setFullScreen(true);  // same state: nothing
  EXPECT_TRUE(view->isFullScreen());
  synth::key(GTK_WIDGET(window->gtkWindow()), GDK_KEY_PRESS, GDK_KEY_Escape, 500);
  synth::flush();
  EXPECT_FALSE(view->isFullScreen());
  EXPECT_GE(CCEventDispatcher::sharedDispatcher()->queuedEventCount(), 1);
  CCEventDispatcher::sharedDispatcher()->dispatchQueuedEvents();
  EXPECT_GE(keys.keys, 1);
  CCEventDispatcher::sharedDispatcher()->removeKeyboardDelegate(&keys);
}

TEST_F(GLViewWindowTest, EachFrameIsPaintedBeforeTheNextStartsThoughFramesOverrunAndInputKeepsComing) {
  // Frames that take longer than their period (a large window drawn in software), and input handled at the
  // main loop's default priority all the while (a stroke's motions): the window's paint must still show every
  // frame before the next one is drawn, or a stroke stays off screen until the pointer stops.
  struct PaintWatch {
    EAGLView* view;
    long paintedPresent = 0;  // the view's presented frames when it was last painted
    static gboolean painted(GtkWidget*, cairo_t*, PaintWatch* w) {
      w->paintedPresent = w->view->presentedFrames();
      return FALSE;
    }
  } watch{view.get()};
  const long& paintedPresent = watch.paintedPresent;
  const gulong paints = g_signal_connect(view->canvas(), "draw", G_CALLBACK(&PaintWatch::painted), &watch);
  int framesAfterAnUnpaintedOne = 0;
  onFrame = [&] {
    if (paintedPresent < view->presentedFrames()) ++framesAfterAnUnpaintedOne;
    glViewport(0, 0, view->pixelWidth(), view->pixelHeight());
    glClearColor(float(frames % 2), 0, float((frames + 1) % 2), 1);  // each frame differs from the last
    glClear(GL_COLOR_BUFFER_BIT);
    const gint64 until = g_get_monotonic_time() + 40'000;
    while (g_get_monotonic_time() < until) {
    }
  };
  const guint input = g_timeout_add(5, [](gpointer) -> gboolean {
    const gint64 until = g_get_monotonic_time() + 2'000;
    while (g_get_monotonic_time() < until) {
    }
    return G_SOURCE_CONTINUE;
  }, nullptr);
  CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(1.0 / 60);
  appkit::Application::shared().runUntil([&] { return frames >= 15; }, 30 * testsupport::waitScale());
  g_source_remove(input);
  g_signal_handler_disconnect(view->canvas(), paints);
  EXPECT_GE(frames, 15);
  EXPECT_EQ(framesAfterAnUnpaintedOne, 0) << "of " << frames << " frames";
}

TEST_F(GLViewWindowTest, TheWindowIsPaintedWhileInputHandledSlowerThanItComesKeepsTheLoopBusy) {
  // Input handled at the main loop's default priority, each event taking longer than the next takes to come (a
  // stroke's moves drawn over a large view): a source of that priority is always ready, so the toolkit's paint
  // and the frame timer, below it, never get their turn. The frames must still reach the window: a frame and its
  // paint come every 70 ms or so here, some eight events apart. Counted in events rather than time, the bound
  // holds however slowly a busy machine draws and paints (no event is handled meanwhile).
  struct Watch {
    int inputs = 0;               // events handled so far
    int inputsAtLastPaint = 0;
    int mostInputsUnpainted = 0;  // the most events handled between two paints
    std::vector<gint64> paintedAt;
    static gboolean painted(GtkWidget*, cairo_t*, Watch* w) {
      w->paintedAt.push_back(g_get_monotonic_time());
      w->mostInputsUnpainted = std::max(w->mostInputsUnpainted, w->inputs - w->inputsAtLastPaint);
      w->inputsAtLastPaint = w->inputs;
      return FALSE;
    }
    static gboolean input(Watch* w) {
      ++w->inputs;
      const gint64 until = g_get_monotonic_time() + 8'000;
      while (g_get_monotonic_time() < until) {
      }
      return G_SOURCE_CONTINUE;
    }
  } watch;
  const gulong paints = g_signal_connect(view->canvas(), "draw", G_CALLBACK(&Watch::painted), &watch);
  onFrame = [&] {
    glViewport(0, 0, view->pixelWidth(), view->pixelHeight());
    glClearColor(float(frames % 2), 0, float((frames + 1) % 2), 1);  // each frame differs from the last
    glClear(GL_COLOR_BUFFER_BIT);
  };
  CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(1.0 / 60);
  ASSERT_TRUE(appkit::Application::shared().runUntil([&] { return frames >= 2 && watch.paintedAt.size() >= 2; },
                                                      30 * testsupport::waitScale()));
  const guint input = g_timeout_add(2, G_SOURCE_FUNC(&Watch::input), &watch);
  const gint64 start = g_get_monotonic_time();
  const int framesBefore = frames;
  watch.paintedAt.clear();
  watch.mostInputsUnpainted = 0;
  // A hundred events: as many on a busy machine as on an idle one (about 1.5 s there), and the paint starved
  // shows as all of them in a row.
  appkit::Application::shared().runUntil([&] { return watch.inputs >= 100; }, 30 * testsupport::waitScale());
  const gint64 end = g_get_monotonic_time();
  g_source_remove(input);
  g_signal_handler_disconnect(view->canvas(), paints);
  const int mostUnpainted = std::max(watch.mostInputsUnpainted, watch.inputs - watch.inputsAtLastPaint);
  gint64 longest = watch.paintedAt.empty() ? end - start : watch.paintedAt.front() - start;
  for (size_t i = 1; i < watch.paintedAt.size(); ++i)
    longest = std::max(longest, watch.paintedAt[i] - watch.paintedAt[i - 1]);
  if (!watch.paintedAt.empty()) longest = std::max(longest, end - watch.paintedAt.back());
  EXPECT_LE(mostUnpainted, 25) << "events handled in a row without a paint; " << watch.inputs << " events, "
                               << watch.paintedAt.size() << " paints, " << frames - framesBefore << " frames in "
                               << (end - start) / 1000 << " ms, at most " << longest << " µs without a paint";
}

TEST_F(GLViewWindowTest, NoFrameIsDrawnWhileTheToolkitHoldsInputBackUntilItHasPainted) {
  // The toolkit's frame clock takes the input it held and holds the rest back until it has painted: a frame
  // drawn then (a whole one takes hundreds of milliseconds on a large screen) would hold the input back with it.
  CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(1.0 / 60);
  ASSERT_TRUE(appkit::Application::shared().runUntil([&] { return frames >= 2; }, 30 * testsupport::waitScale()));
  ASSERT_TRUE(appkit::Application::shared().runUntil([&] { return view->readyForNextFrame(); },
                                                     30 * testsupport::waitScale()));
  GdkFrameClock* clock = gtk_widget_get_frame_clock(view->canvas());
  ASSERT_NE(clock, nullptr);
  g_signal_emit_by_name(clock, "flush-events");
  EXPECT_FALSE(view->readyForNextFrame());
  const int before = frames;
  CCDirectorCaller::sharedDirectorCaller()->timerFired();
  EXPECT_EQ(frames, before) << "a frame was drawn while the toolkit held input back";
  // Its paint lets the input come again, and the frames go on.
  EXPECT_TRUE(appkit::Application::shared().runUntil([&] { return frames > before; }, 30 * testsupport::waitScale()));
}
