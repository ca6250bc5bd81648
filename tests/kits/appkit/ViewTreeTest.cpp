// Plain views over an OpenGL view, driven through the toolkit's own event delivery: frames, tags within a
// subtree, conversions, hiding, the responder chain into the GL view, tracking areas and drawing.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kits/appkit/Application.h"
#include "kits/appkit/OpenGLView.h"
#include "kits/appkit/Slider.h"
#include "kits/appkit/View.h"
#include "kits/appkit/Window.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/support/WaitFor.h"

using namespace appkit;

namespace {

std::string line(const char* what, const Event& e) {
  std::ostringstream s;
  s << what << " " << e.locationInView.x << "," << e.locationInView.y;
  return s.str();
}

// Records what reaches the canvas.
struct CanvasView : OpenGLView {
  CanvasView() : OpenGLView(300, 200) {}
  std::vector<std::string> log;
  void mouseDown(const Event& e) override { log.push_back(line("down", e)); }
  void mouseUp(const Event& e) override { log.push_back(line("up", e)); }
  void rightMouseDown(const Event& e) override { log.push_back(line("rdown", e)); }
  void rightMouseDragged(const Event& e) override { log.push_back(line("rdrag", e)); }
  void rightMouseUp(const Event& e) override { log.push_back(line("rup", e)); }
  void scrollWheel(const Event& e) override { log.push_back(line("scroll", e)); }
  void mouseCancelled(const Event& e) override { log.push_back(line("cancel", e)); }
};

// A view that takes left presses and hands on the rest; fills itself when given a colour.
struct LeftTaker : View {
  explicit LeftTaker(const Rect& r) : View(r) {}
  std::vector<std::string> log;
  double red = -1;
  void mouseDown(const Event& e) override { log.push_back(line("down", e)); }
  void mouseDragged(const Event& e) override { log.push_back(line("drag", e)); }
  void mouseUp(const Event& e) override { log.push_back(line("up", e)); }
  void mouseEntered(const Event&) override { log.push_back("entered"); }
  void mouseExited(const Event&) override { log.push_back("exited"); }
  void drawRect(cairo_t* cr) override {
    if (red < 0) return;
    cairo_set_source_rgb(cr, red, 0, 0);
    cairo_paint(cr);
  }
};

class ViewTreeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(Application::shared().initialize()) << "needs a display"; }
  void SetUp() override {
    window = std::make_unique<Window>(Rect(50, 50, 300, 200), kWindowTitled, "views");
    window->setContentView(&canvas);
    canvas.addOverlayChild(content.widget());
    content.setNextResponder(&canvas);
    content.addSubview(&a);
    a.addSubview(&b);
    content.addSubview(&c);
    b.setTag(5);
    c.setTag(5);
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(Application::shared().runUntil(
        [&] { return gtk_widget_get_realized(b.widget()) && gtk_widget_get_allocated_width(b.widget()) == 30; },
        30 * testsupport::waitScale()));
    synth::flush();
  }
  void TearDown() override {
    content.removeFromSuperview();
    window.reset();
  }
  // A press, a drag and a release of a button at view-relative points (top-left origin).
  void pressDragRelease(GtkWidget* w, guint button, double x0, double y0, double x1, double y1) {
    const guint mask = button == 1 ? GDK_BUTTON1_MASK : GDK_BUTTON3_MASK;
    synth::button(w, GDK_BUTTON_PRESS, button, x0, y0, ++time);
    synth::motion(w, x1, y1, ++time, mask);
    synth::button(w, GDK_BUTTON_RELEASE, button, x1, y1, ++time, mask);
    synth::flush();
  }

  CanvasView canvas;
  View content{Rect(0, 0, 300, 200)};
  LeftTaker a{Rect(10, 20, 100, 80)};
  View b{Rect(5, 5, 30, 20)};
  View c{Rect(150, 20, 100, 80)};
  std::unique_ptr<Window> window;
  guint32 time = 1000;
};

}  // namespace

TEST_F(ViewTreeTest, FramesTagsAndConversionsFollowTheTree) {
  // Tags are looked up within each subtree.
  EXPECT_EQ(a.viewWithTag(5), &b);
  EXPECT_EQ(c.viewWithTag(5), &c);
  EXPECT_EQ(content.viewWithTag(5), &b);  // depth-first, earlier subviews first
  EXPECT_EQ(a.viewWithTag(7), nullptr);

  // Bottom-left frames: b's origin lies at (15, 25) in the content, which fills the window.
  const Point p = b.convertPoint(Point{0, 0}, &content);
  EXPECT_DOUBLE_EQ(p.x, 15);
  EXPECT_DOUBLE_EQ(p.y, 25);
  const Point w = b.convertPoint(Point{1, 2}, nullptr);
  EXPECT_DOUBLE_EQ(w.x, 16);
  EXPECT_DOUBLE_EQ(w.y, 27);
  const Point back = c.convertPointFromView(Point{1, 2}, &b);
  EXPECT_DOUBLE_EQ(back.x, 16 - 150);
  EXPECT_DOUBLE_EQ(back.y, 27 - 20);
  // Into the GL view, which is another tree: through the window.
  const Point g = b.convertPoint(Point{0, 0}, &canvas);
  EXPECT_DOUBLE_EQ(g.x, 15);
  EXPECT_DOUBLE_EQ(g.y, 25);

  // On screen: b's top-left corner (window top-left origin) is at (15, 200 - 25 - 20).
  int x = -1, y = -1;
  ASSERT_TRUE(gtk_widget_translate_coordinates(b.widget(), gtk_widget_get_toplevel(b.widget()), 0, 0, &x, &y));
  EXPECT_EQ(x, 15);
  EXPECT_EQ(y, 155);

  // A frame change moves the widget; the superview's other children stay.
  b.setFrame(Rect(0, 0, 40, 10));
  EXPECT_TRUE(testsupport::waitFor("b at its new frame", [&](std::string& seen) {
    if (!gtk_widget_translate_coordinates(b.widget(), gtk_widget_get_toplevel(b.widget()), 0, 0, &x, &y)) return false;
    const int width = gtk_widget_get_allocated_width(b.widget());
    seen = std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(width) + " wide";
    return x == 10 && y == 170 && width == 40;
  }));
}

TEST_F(ViewTreeTest, EventsNoViewTakesReachTheCanvasAndTakenOnesStop) {
  // Left presses on b go up to a, which takes them; its location is in a's coordinates.
  pressDragRelease(b.widget(), 1, 10, 15, 20, 5);
  EXPECT_EQ(a.log, (std::vector<std::string>{"down 15,10", "drag 25,20", "up 25,20"}));
  // A right drag goes through a and the content to the canvas, at the canvas's coordinates.
  pressDragRelease(b.widget(), 3, 10, 15, 20, 5);
  EXPECT_EQ(canvas.log, (std::vector<std::string>{"rdown 25,30", "rdrag 35,40", "rup 35,40"}));
  canvas.log.clear();
  synth::scroll(c.widget(), GDK_SCROLL_UP, 0, 0, ++time);
  synth::flush();
  ASSERT_EQ(canvas.log.size(), 1u);
  EXPECT_EQ(canvas.log[0].rfind("scroll", 0), 0u);
  EXPECT_EQ(a.log.size(), 3u);
}

TEST_F(ViewTreeTest, AHandedOnPressIsCancelledWhereItWentAndATakenOneIsNot) {
  synth::button(c.widget(), GDK_BUTTON_PRESS, 3, 10, 10, ++time);
  synth::grabBroken(c.widget());
  synth::flush();
  ASSERT_EQ(canvas.log.size(), 2u);
  EXPECT_EQ(canvas.log[1].rfind("cancel", 0), 0u);
  canvas.log.clear();
  synth::button(a.widget(), GDK_BUTTON_PRESS, 1, 50, 10, ++time);  // a takes it
  synth::grabBroken(a.widget());
  synth::flush();
  EXPECT_TRUE(canvas.log.empty());
}

TEST_F(ViewTreeTest, AHiddenViewIsNotShownByTheWindowAndTakesNothing) {
  a.setHidden(true);
  window->makeKeyAndOrderFront();  // shows everything in the window
  synth::flush();
  EXPECT_FALSE(gtk_widget_get_visible(a.widget()));
  EXPECT_FALSE(gtk_widget_get_mapped(b.widget()));
  a.setHidden(false);
  EXPECT_TRUE(testsupport::waitFor("b mapped", [&] { return gtk_widget_get_mapped(b.widget()); }));
}

TEST_F(ViewTreeTest, ATrackingAreaReportsEnteringAndLeavingThroughTheRealPointer) {
  a.addTrackingArea(TrackingArea{a.bounds(), kTrackingMouseEnteredAndExited | kTrackingActiveInActiveApp, nullptr});
  GdkDevice* pointer = synth::pointer();
  GdkScreen* screen = gdk_screen_get_default();
  int ox = 0, oy = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(window->gtkWindow())), &ox, &oy);
  auto warp = [&](int x, int y) {
    gdk_device_warp(pointer, screen, ox + x, oy + y);
    synth::flush();
    Application::shared().runFor(0.1);
  };
  warp(280, 10);   // outside a
  warp(60, 150);   // inside a (a spans x 10..110, window y 100..180)
  warp(25, 170);   // onto b, still inside a
  warp(200, 190);  // out of both
  EXPECT_TRUE(testsupport::waitFor("two crossings", [&] { return a.log.size() >= 2; }));
  EXPECT_EQ(a.log, (std::vector<std::string>{"entered", "exited"}));
}

TEST_F(ViewTreeTest, APlainViewDrawsWhatItsDrawRectPaintsAndIsClearElsewhere) {
  a.red = 1;
  a.setNeedsDisplay();
  std::array<guchar, 3> inside{}, outside{};
  EXPECT_TRUE(testsupport::waitFor("a drawn red", [&](std::string& seen) {
    if (!synth::screenPixel(a.widget(), 90, 10, &inside)) return false;
    seen = synth::rgbText(inside);
    return inside[0] > 200 && inside[1] < 40;
  }));
  // The content view draws nothing: the GL view shows through (not red).
  ASSERT_TRUE(synth::screenPixel(content.widget(), 280, 10, &outside));
  EXPECT_LT(outside[0], 200);
}

// A layout done from a size-allocate handler (frames set while the toolkit lays the window out) leaves the
// controls under it answering their own changes: a slider's knob follows a new value in the next frame.
TEST_F(ViewTreeTest, ControlsLaidOutDuringTheWindowsLayoutStillFollowTheirValues) {
  Slider slider(Rect(0, 0, 80, 24));
  a.addSubview(&slider);
  struct Layout {
    View* a;
    Slider* slider;
    int runs = 0;
  } layout{&a, &slider};
  const gulong handler = g_signal_connect(
      content.widget(), "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle* r, gpointer d) {
        auto* l = static_cast<Layout*>(d);
        ++l->runs;
        l->a->setFrame(Rect(10, 20, r->width / 2.0, 80));
        l->slider->setFrameOrigin(Point{5, 40});
      }),
      &layout);
  window->setFrame(Rect(50, 50, 320, 210), true);
  ASSERT_TRUE(testsupport::waitFor("the layout ran at the new size", [&] {
    return layout.runs > 0 && gtk_widget_get_allocated_width(a.widget()) == 160;
  }));
  int start = 0, end = 0;
  gtk_range_get_slider_range(GTK_RANGE(slider.widget()), &start, &end);
  const int before = start;
  slider.setDoubleValue(0.9);
  EXPECT_TRUE(testsupport::waitFor("the knob at the new value", [&](std::string& seen) {
    gtk_range_get_slider_range(GTK_RANGE(slider.widget()), &start, &end);
    seen = "knob from " + std::to_string(start) + " (was " + std::to_string(before) + ")";
    return start > before + 30;
  }));
  g_signal_handler_disconnect(content.widget(), handler);
  slider.removeFromSuperview();
}
