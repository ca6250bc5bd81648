#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <array>
#include <vector>

#include "kits/appkit/Application.h"
#include "kits/appkit/OpenGLView.h"
#include "kits/appkit/Screen.h"
#include "kits/appkit/Timer.h"
#include "kits/appkit/Window.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/kits/appkit/ScreenPixel.h"

using namespace appkit;

namespace {

struct RecordingView : OpenGLView {
  RecordingView() : OpenGLView(200, 150) {}
  std::vector<Event> events;
  int prepared = 0;
  void prepareOpenGL() override { ++prepared; }
  void mouseDown(const Event& e) override { events.push_back(e); }
  void mouseDragged(const Event& e) override { events.push_back(e); }
  void mouseUp(const Event& e) override { events.push_back(e); }
  void rightMouseDown(const Event& e) override { events.push_back(e); }
  void mouseCancelled(const Event& e) override { events.push_back(e); }
  void keyDown(const Event& e) override { events.push_back(e); }
};

class WindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(Application::shared().initialize()) << "needs a display"; }
  void SetUp() override {
    window = std::make_unique<Window>(Rect(100, 100, 200, 150), kWindowTitled | kWindowClosable, "test");
    window->setContentView(&view);
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(Application::shared().runUntil([&] { return view.hasContext() && view.prepared > 0; }, 10));
    synth::flush();
  }
  void TearDown() override { window.reset(); }
  RecordingView view;
  std::unique_ptr<Window> window;
};

}  // namespace

TEST_F(WindowTest, FrameDrawnFromATimerIsOnScreen) {
  ASSERT_TRUE(view.hasContext());
  int frames = 0;
  Timer::schedule(1.0 / 60, true, [&](Timer& t) {
    ASSERT_TRUE(view.lockContext());
    // The area's framebuffer is the window's: it is bound, and it is not 0.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_NE(bound, 0);
    EXPECT_EQ(static_cast<unsigned>(bound), view.defaultFramebuffer());
    glViewport(0, 0, view.pixelWidth(), view.pixelHeight());
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    view.flushBuffer();
    view.unlockContext();
    if (++frames == 3) t.invalidate();
  });
  ASSERT_TRUE(Application::shared().runUntil([&] { return frames == 3; }, 5));
  synth::flush();

  std::array<guchar, 3> p{};
  ASSERT_TRUE(synth::screenPixel(GTK_WIDGET(view.glArea()), 100, 75, &p));
  EXPECT_GT(p[0], 200);
  EXPECT_LT(p[1], 50);
  EXPECT_LT(p[2], 50);
}

TEST_F(WindowTest, PressDragReleaseThroughGdkCarryOneNumberAndBottomLeftLocations) {
  GtkWidget* area = GTK_WIDGET(view.glArea());
  const double h = gtk_widget_get_allocated_height(area);
  synth::button(area, GDK_BUTTON_PRESS, 1, 10, 20, 1000);
  synth::motion(area, 15, 25, 1010, GDK_BUTTON1_MASK);
  synth::motion(area, 30, 40, 1020, GDK_BUTTON1_MASK);
  synth::button(area, GDK_BUTTON_RELEASE, 1, 30, 40, 1030, GDK_BUTTON1_MASK);
  synth::flush();
  ASSERT_EQ(view.events.size(), 4u);
  EXPECT_EQ(view.events[0].type, EventType::LeftMouseDown);
  EXPECT_EQ(view.events[1].type, EventType::LeftMouseDragged);
  EXPECT_EQ(view.events[3].type, EventType::LeftMouseUp);
  for (auto& e : view.events) EXPECT_EQ(e.eventNumber, view.events[0].eventNumber);
  EXPECT_DOUBLE_EQ(view.events[0].locationInView.x, 10);
  EXPECT_DOUBLE_EQ(view.events[0].locationInView.y, h - 20);
  EXPECT_DOUBLE_EQ(view.events[3].locationInView.y, h - 40);
  EXPECT_EQ(view.events[0].clickCount, 1);
  EXPECT_FLOAT_EQ(view.events[0].pressure, 1.0f);

  // The next press is a new contact with a new number.
  synth::button(area, GDK_BUTTON_PRESS, 3, 5, 5, 5000);
  synth::flush();
  ASSERT_EQ(view.events.size(), 5u);
  EXPECT_EQ(view.events[4].type, EventType::RightMouseDown);
  EXPECT_EQ(view.events[4].buttonNumber, 1);
  EXPECT_NE(view.events[4].eventNumber, view.events[0].eventNumber);
}

TEST_F(WindowTest, FocusLossMidDragCancelsThePressAndItsLateReleaseIsIgnored) {
  GtkWidget* area = GTK_WIDGET(view.glArea());
  synth::button(area, GDK_BUTTON_PRESS, 1, 10, 20, 1000);
  synth::motion(area, 12, 22, 1010, GDK_BUTTON1_MASK);
  synth::focusOut(GTK_WIDGET(window->gtkWindow()));
  synth::motion(area, 14, 24, 1020, GDK_BUTTON1_MASK);
  synth::button(area, GDK_BUTTON_RELEASE, 1, 14, 24, 1030, GDK_BUTTON1_MASK);
  synth::flush();
  ASSERT_EQ(view.events.size(), 3u);
  EXPECT_EQ(view.events[2].type, EventType::MouseCancelled);
  EXPECT_EQ(view.events[2].eventNumber, view.events[0].eventNumber);
  EXPECT_FALSE(view.hasActivePress());
}

TEST_F(WindowTest, EscapeLeavesFullScreenOnTheSameWindow) {
  window->setFullScreen(true);
  EXPECT_TRUE(window->isFullScreen());
  gtk_widget_grab_focus(GTK_WIDGET(view.glArea()));
  synth::key(GTK_WIDGET(window->gtkWindow()), GDK_KEY_PRESS, GDK_KEY_Escape, 2000);
  synth::flush();
  EXPECT_FALSE(window->isFullScreen());
  // The view saw the key first, with AppKit's code for Escape.
  ASSERT_FALSE(view.events.empty());
  EXPECT_EQ(view.events.back().keyCode, kKeyCodeEscape);
}

TEST(Screen, PrimaryMonitorGeometry) {
  ASSERT_TRUE(Application::shared().initialize());
  Rect f = screenFrame(), v = screenVisibleFrame();
  EXPECT_GT(f.size.width, 0);
  EXPECT_GT(f.size.height, 0);
  EXPECT_LE(v.size.width, f.size.width);
  EXPECT_LE(v.size.height, f.size.height);
}
