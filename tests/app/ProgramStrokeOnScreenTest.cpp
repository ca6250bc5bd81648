// The program started in this process as main starts it, its window as large as a 3840 x 2160 screen, a stroke
// drawn through the X server with the pointer moving every 10 ms as a hand moves it: the stroke is on screen
// while it is drawn, not only after the release, and the window paints only the part of the canvas the dabs
// changed, from the press on, so that a stroke costs the same in any size of window.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/EAGLView.h"
#include "kits/appkit/Application.h"
#include "kits/appkit/Trace.h"
#include "tests/app/InProcessProgram.h"
#include "tests/app/ProgramWidgets.h"
#include "tests/app/TwoColourPhoto.h"
#include "tests/app/WorkingCopyQuery.h"
#include "tests/support/TraceMarks.h"
#include "tests/support/WaitFor.h"

// After OpenCV's headers: Xlib's macros would clash with its names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace {

using namespace programtest;
using testsupport::kProgramSeconds;

// A row of what the screen shows of a widget, from (x, y) on (widget coordinates), width pixels long: reading
// no more than that leaves the X server to the program being watched.
std::vector<std::array<guchar, 3>> screenRow(GtkWidget* widget, int x, int y, int width) {
  std::vector<std::array<guchar, 3>> row;
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  int tx = 0, ty = 0;
  gtk_widget_translate_coordinates(widget, top, x, y, &tx, &ty);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(top), tx, ty, width, 1);
  if (!shot) return row;
  const guchar* p = gdk_pixbuf_get_pixels(shot);
  const int n = gdk_pixbuf_get_n_channels(shot);
  for (int i = 0; i < width; ++i) row.push_back({p[i * n], p[i * n + 1], p[i * n + 2]});
  g_object_unref(shot);
  return row;
}

class StrokeSession {
 public:
  explicit StrokeSession(const std::string& root)
      : root_(root), workingCopy_(root + "/cache/quellane/123123.001200.qvdb") {}

  void run() {
    work();
    quitProgram();
  }

 private:
  void work() {
    GtkWidget* window = nullptr;
    ASSERT_TRUE(waitForScribbleView(&window, &scribble_));
    // The whole screen, as full screen gives it (no window manager: the window takes the size it is given).
    Display* d = gdk_x11_get_default_xdisplay();
    const int sw = WidthOfScreen(DefaultScreenOfDisplay(d)), sh = HeightOfScreen(DefaultScreenOfDisplay(d));
    ASSERT_EQ(sw, 3840);
    XMoveResizeWindow(d, gdk_x11_window_get_xid(gtk_widget_get_window(window)), 0, 0, sw, sh);
    XFlush(d);
    ASSERT_TRUE(testsupport::waitFor("the window as large as the screen", [&](std::string& seen) {
      seen = std::to_string(gtk_widget_get_allocated_width(window)) + "x" +
             std::to_string(gtk_widget_get_allocated_height(window));
      return gtk_widget_get_allocated_width(window) == sw && gtk_widget_get_allocated_height(window) == sh;
    }, kProgramSeconds));
    cv::Rect photo, last;
    ASSERT_TRUE(testsupport::waitFor("the photo fitted to the larger pane", [&](std::string& seen) {
      photo = photoRectIn(pixelsOf(scribble_));
      seen = std::to_string(photo.width) + "x" + std::to_string(photo.height) + " in " +
             std::to_string(gtk_widget_get_allocated_width(scribble_)) + "x" +
             std::to_string(gtk_widget_get_allocated_height(scribble_));
      const bool same = photo == last;
      last = photo;
      return same && photo.width > gtk_widget_get_allocated_width(scribble_) * 9 / 10;
    }, kProgramSeconds));
    // The segmentation that follows the import and the size change writes the working copy for a while: the
    // stroke comes once it rests.
    EXPECT_TRUE(testsupport::waitFor("the chain at rest", [&](std::string& seen) {
      const long long first = lastEvent();
      runFor(2.0);
      seen = std::to_string(first) + " events, then " + std::to_string(lastEvent());
      return first >= 0 && lastEvent() == first;
    }, kProgramSeconds));

    GtkWidget* canvas = stage2d::EAGLView::sharedEGLView()->canvas();
    const double canvasArea =
        double(gtk_widget_get_allocated_width(canvas)) * gtk_widget_get_allocated_height(canvas);
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(scribble_), &ox, &oy);
    GtkAllocation a;
    gtk_widget_get_allocation(scribble_, &a);
    if (!gtk_widget_get_has_window(scribble_)) ox += a.x, oy += a.y;
    // Across the photo's blue half, clear of the marker rectangle's edges.
    const int y = photo.y + photo.height * 45 / 100;
    const int x0 = photo.x + photo.width * 58 / 100, x1 = photo.x + photo.width * 82 / 100;
    constexpr int kMotions = 150;

    // The canvas's paints while the pointer moves: how much of the canvas each covers.
    std::atomic<bool> moving{true};
    struct Paints {
      std::atomic<bool>* moving;
      std::vector<double> areas;
      static gboolean painted(GtkWidget*, cairo_t* cr, Paints* p) {
        double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
        cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
        if (p->moving->load()) p->areas.push_back((cx1 - cx0) * (cy1 - cy0));
        return FALSE;
      }
    } paints{&moving, {}};
    const gulong handler = g_signal_connect(canvas, "draw", G_CALLBACK(&Paints::painted), &paints);
    // The frames drawn meanwhile, from the program's trace: each says whether it drew a part or the whole view.
    // A frame whose pixels equal the last one's is not painted, so the paints alone do not show a whole frame.
    const std::string trace = root_ + "/frames.log";
    appkit::traceTo(trace.c_str());

    // The stroke's first third, as the screen shows it while the pointer is still moving: the pixels of the
    // stroke's row that the mark changed.
    const int x13 = x0 + (x1 - x0) / 3;
    const int rowWidth = gtk_widget_get_allocated_width(scribble_);
    const auto before = screenRow(scribble_, 0, y, rowWidth);
    ASSERT_EQ(int(before.size()), rowWidth);
    const auto marked = [&] {
      const auto row = screenRow(scribble_, 0, y, rowWidth);
      int changed = 0;
      for (size_t i = 0; i < row.size() && i < before.size(); ++i)
        for (int c = 0; c < 3; ++c)
          if (std::abs(int(row[i][c]) - int(before[i][c])) > 40) {
            ++changed;
            break;
          }
      return changed;
    };
    // The hand: its own connection to the X server, a motion every 10 ms, the button held throughout.
    std::thread hand([&] {
      Display* own = XOpenDisplay(nullptr);
      if (!own) {
        moving = false;
        return;
      }
      XTestFakeMotionEvent(own, -1, ox + x0, oy + y, CurrentTime);
      XTestFakeButtonEvent(own, 1, True, CurrentTime);
      XSync(own, False);
      for (int i = 1; i <= kMotions; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        XTestFakeMotionEvent(own, -1, ox + x0 + (x1 - x0) * i / kMotions, oy + y, CurrentTime);
        XSync(own, False);
      }
      moving = false;
      XCloseDisplay(own);
    });
    bool seenWhileMoving = false;
    std::string lastSeen;
    testsupport::waitFor("the stroke's start on screen or the pointer at rest", [&](std::string& seen) {
      const bool stillMoving = moving.load();
      const int changed = marked();
      seen = std::to_string(changed) + " pixels of the stroke's row marked";
      lastSeen = seen;
      // The mark as long as the stroke's first third, seen while the pointer was still moving.
      seenWhileMoving = stillMoving && changed >= x13 - x0;
      return seenWhileMoving || !stillMoving;
    }, kProgramSeconds);
    hand.join();
    appkit::traceTo(nullptr);
    g_signal_handler_disconnect(canvas, handler);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    EXPECT_TRUE(seenWhileMoving) << "the stroke's start was not on screen before the pointer stopped: " << lastSeen;
    EXPECT_TRUE(testsupport::waitFor("the whole stroke on screen after the release", [&](std::string& seen) {
      const int changed = marked();
      seen = std::to_string(changed) + " pixels of the stroke's row marked";
      return changed >= x1 - x0;
    }));
    // Every paint of the canvas during the stroke covered the dabs' part of it, not the whole canvas: the
    // press's first frame too, which a stroke's beginning once made whole.
    ASSERT_FALSE(paints.areas.empty());
    const double largest = *std::max_element(paints.areas.begin(), paints.areas.end());
    std::sort(paints.areas.begin(), paints.areas.end());
    const double median = paints.areas[paints.areas.size() / 2];
    EXPECT_LT(median, canvasArea / 20) << paints.areas.size() << " paints, the largest " << largest
                                       << " of a canvas of " << canvasArea << " pixels";
    EXPECT_LT(largest, canvasArea / 4) << paints.areas.size() << " paints, the median " << median << " of a canvas of "
                                       << canvasArea << " pixels";
    const size_t whole = testsupport::traceMarks(trace, "frame-whole").size();
    const size_t frames = whole + testsupport::traceMarks(trace, "frame-part").size();
    EXPECT_GT(frames, 0u);
    EXPECT_EQ(whole, 0u) << whole << " of the stroke's " << frames << " frames drew the whole view";
    runFor(1.0);
  }

  long long lastEvent() const {
    return apptest::queryInt(workingCopy_, "SELECT COALESCE(max(EventIndex), 0) FROM EventDataInfo");
  }

  std::string root_;
  std::string workingCopy_;
  GtkWidget* scribble_ = nullptr;
};

TEST(ProgramStrokeOnScreenTest, AStrokeOnAWholeLargeScreenIsShownWhileItIsDrawn) {
  InProcessProgram program("program-stroke-XXXXXX");
  ASSERT_EQ(program.busError(), "");
  ASSERT_TRUE(writeTwoColourPhoto(program.root() + "/photo.png", imageio::EncodeFormat::Png));
  StrokeSession session(program.root());
  EXPECT_EQ(program.run(session, {program.root() + "/photo.png"}), 0);
}

}  // namespace
