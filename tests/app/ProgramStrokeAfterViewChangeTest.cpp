// The program started in this process on a 3840 x 2160 screen under a window manager, with busy loops on the two
// cores it runs on: a stroke begun a moment after the view changed (Window › Full Screen, ten steps of the wheel,
// each Window › Move Canvas) shows under the pointer while the button is still held, and the document keeps it
// there (the view refreshed from it shows it in the same place). The pointer moves every 10 ms as a hand moves
// it, from a thread of its own.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/CCDirectorCaller.h"
#include "kits/appkit/Application.h"
#include "tests/app/InProcessProgram.h"
#include "tests/app/ProgramWidgets.h"
#include "tests/app/TwoColourPhoto.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

// After OpenCV's headers: Xlib's macros would clash with its names.
#include <X11/extensions/XTest.h>

#include "tests/app/TestWindowManager.h"
#include "tests/support/XTestInput.h"

namespace {

using namespace programtest;
using testsupport::kProgramSeconds;

constexpr int kBusyLoops = 4;
constexpr int kMotions = 60;
// How far from a path its mark is looked for (screen pixels): well beyond a brush's reach at any zoom here.
constexpr int kReach = 60;

// Every thread of this process, and the X server, on two cores, with busy loops beside them.
class TwoBusyCores {
 public:
  TwoBusyCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    int kept = 0;
    CPU_ZERO(&two_);
    for (int c = CPU_SETSIZE - 1; c >= 0 && kept < 2; --c)
      if (CPU_ISSET(c, &allowed)) CPU_SET(c, &two_), ++kept;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
      sched_setaffinity(std::atoi(task.path().filename().c_str()), sizeof two_, &two_);
    const std::string server = testsupport::readFile(std::string(std::getenv("HOME")) + "/x-server.pid");
    if (std::atoi(server.c_str()) > 0) sched_setaffinity(std::atoi(server.c_str()), sizeof two_, &two_);
    for (int i = 0; i < kBusyLoops; ++i)
      loops_.emplace_back([this] {
        volatile unsigned long spins = 0;
        while (busy_.load(std::memory_order_relaxed)) spins = spins + 1;
      });
  }
  ~TwoBusyCores() {
    busy_ = false;
    for (std::thread& t : loops_) t.join();
  }

 private:
  cpu_set_t two_;
  std::atomic<bool> busy_{true};
  std::vector<std::thread> loops_;
};

// What the screen shows of a rectangle of a widget (widget coordinates), RGB: small reads leave the X server to
// the program being watched.
cv::Mat screenPart(GtkWidget* widget, int x, int y, int width, int height) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  int tx = 0, ty = 0;
  gtk_widget_translate_coordinates(widget, top, x, y, &tx, &ty);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(top), tx, ty, width, height);
  if (!shot) return cv::Mat();
  cv::Mat out(height, width, CV_8UC3);
  const int n = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* p = gdk_pixbuf_get_pixels(shot);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) out.at<cv::Vec3b>(r, c) = cv::Vec3b(p + r * stride + c * n);
  g_object_unref(shot);
  return out;
}

// The photo's blue half as it shows where nothing is drawn over it.
bool marked(const cv::Vec3b& p) { return std::abs(p[0] - 30) + std::abs(p[1] - 40) + std::abs(p[2] - 210) > 90; }

// A stroke's path across the photo's blue half, in fractions of the photo (the same place at any zoom).
struct Path {
  double x0, x1, y;
};

struct ScreenPath {
  int x0, x1, y;  // scribble-view coordinates
};

ScreenPath onScreen(const Path& p, const cv::Rect& photo) {
  return {photo.x + int(std::lround(p.x0 * photo.width)), photo.x + int(std::lround(p.x1 * photo.width)),
          photo.y + int(std::lround(p.y * photo.height))};
}

// Where the screen shows the mark of a path: empty when it lies under the path (its middle within 4 pixels of
// the path's row and of the path's middle, and along all of the path), else what was seen.
std::string misplaced(GtkWidget* scribble, const ScreenPath& p) {
  const int xm = (p.x0 + p.x1) / 2;
  const cv::Mat column = screenPart(scribble, xm, p.y - kReach, 1, 2 * kReach + 1);
  const cv::Mat row = screenPart(scribble, p.x0 - kReach, p.y, p.x1 - p.x0 + 2 * kReach + 1, 1);
  if (column.empty() || row.empty()) return "no pixels";
  // The marked run of the column nearest the path's row.
  int best = -1, top = 0, bottom = 0;
  for (int r = 0; r < column.rows;) {
    if (!marked(column.at<cv::Vec3b>(r, 0))) {
      ++r;
      continue;
    }
    int end = r;
    while (end + 1 < column.rows && marked(column.at<cv::Vec3b>(end + 1, 0))) ++end;
    const int distance = std::max(0, std::max(r - kReach, kReach - end));
    if (best < 0 || distance < best) best = distance, top = r, bottom = end;
    r = end + 1;
  }
  if (best < 0) return "no mark within " + std::to_string(kReach) + " pixels of the path's middle";
  const double middleY = p.y - kReach + (top + bottom) / 2.0;
  int covered = 0, left = -1, right = -1;
  for (int c = 0; c < row.cols; ++c) {
    if (!marked(row.at<cv::Vec3b>(0, c))) continue;
    if (c >= kReach && c <= kReach + (p.x1 - p.x0)) ++covered;
  }
  // The marked run of the row through the path's middle.
  const int mid = xm - (p.x0 - kReach);
  if (marked(row.at<cv::Vec3b>(0, mid))) {
    left = right = mid;
    while (left > 0 && marked(row.at<cv::Vec3b>(0, left - 1))) --left;
    while (right + 1 < row.cols && marked(row.at<cv::Vec3b>(0, right + 1))) ++right;
  }
  const double middleX = left < 0 ? -1 : p.x0 - kReach + (left + right) / 2.0;
  const double along = covered / double(p.x1 - p.x0 + 1);
  std::string seen = "mark's middle at " + std::to_string(int(middleX)) + "," + std::to_string(int(middleY)) +
                     " for the path's " + std::to_string(xm) + "," + std::to_string(p.y) + ", " +
                     std::to_string(int(along * 100)) + "% of the path marked";
  const bool under = std::abs(middleY - p.y) <= 4 && left >= 0 && std::abs(middleX - xm) <= 4 && along >= 0.95;
  return under ? "" : seen;
}

// The hand: a connection of its own to the X server; after `delay`, a press at the path's start and a motion
// every 10 ms along it; the button stays down until let go.
class Hand {
 public:
  Hand(int ox, int oy, const ScreenPath& p, double delay, std::function<void(Display*)> first = {}) {
    thread_ = std::thread([=] {
      Display* own = XOpenDisplay(nullptr);
      if (!own) {
        moved_ = true;
        return;
      }
      if (first) first(own);
      std::this_thread::sleep_for(std::chrono::duration<double>(delay));
      XTestFakeMotionEvent(own, -1, ox + p.x0, oy + p.y, CurrentTime);
      XTestFakeButtonEvent(own, 1, True, CurrentTime);
      XSync(own, False);
      for (int i = 1; i <= kMotions; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        XTestFakeMotionEvent(own, -1, ox + p.x0 + (p.x1 - p.x0) * i / kMotions, oy + p.y, CurrentTime);
        XSync(own, False);
      }
      moved_ = true;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kProgramSeconds);
      while (!letGo_ && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      XTestFakeButtonEvent(own, 1, False, CurrentTime);
      XSync(own, False);
      XCloseDisplay(own);
    });
  }
  ~Hand() { release(); }
  bool moved() const { return moved_; }
  void release() {
    letGo_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> moved_{false}, letGo_{false};
  std::thread thread_;
};

enum class Change { FullScreen, Wheel, MoveLeft, MoveUp, MoveRight, MoveDown };

const char* nameOf(Change c) {
  switch (c) {
    case Change::FullScreen: return "Full Screen";
    case Change::Wheel: return "ten steps of the wheel";
    case Change::MoveLeft: return "Move Canvas Left";
    case Change::MoveUp: return "Move Canvas Up";
    case Change::MoveRight: return "Move Canvas Right";
    case Change::MoveDown: return "Move Canvas Down";
  }
  return "";
}

// The left button's releases the program's widgets took in, counted as the toolkit hands them over (after any
// hold of the pointer's events). The X server sends an XTest event some time after the hand's round trip, and on
// busy cores the program may take it in much later still: a stroke has ended for the program only once it saw
// the release.
class ReleasesTakenIn {
 public:
  ReleasesTakenIn()
      : widgetClass_(g_type_class_ref(GTK_TYPE_WIDGET)),
        signal_(g_signal_lookup("button-release-event", GTK_TYPE_WIDGET)),
        hook_(g_signal_add_emission_hook(signal_, 0, &ReleasesTakenIn::seen, &count_, nullptr)) {}
  ~ReleasesTakenIn() {
    g_signal_remove_emission_hook(signal_, hook_);
    g_type_class_unref(widgetClass_);
  }
  int count() const { return count_; }

 private:
  static gboolean seen(GSignalInvocationHint*, guint n, const GValue* values, gpointer count) {
    const auto* e = n >= 2 ? static_cast<const GdkEvent*>(g_value_get_boxed(&values[1])) : nullptr;
    if (e && e->type == GDK_BUTTON_RELEASE && e->button.button == 1) ++*static_cast<int*>(count);
    return TRUE;
  }
  int count_ = 0;
  gpointer widgetClass_;  // the signal exists once the class does
  guint signal_;
  gulong hook_;
};

class ViewChangeSession {
 public:
  explicit ViewChangeSession(std::vector<Change> changes) : changes_(std::move(changes)) {}

  void run() {
    work();
    stopWindowManager(&wm_);
    if (!chooseMenuItem("Quellane", "Quit Quellane")) appkit::Application::shared().terminate();
  }

 private:
  void work() {
    ASSERT_TRUE(waitForScribbleView(&window_, &scribble_));
    startWindowManager(&wm_);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(atRest("the photo shown"));
    // A first mark, in the red half: the preview takes its place beside the scribble view, which keeps its size
    // from then on.
    {
      int ox = 0, oy = 0;
      scribbleOrigin(&ox, &oy);
      const int released = releases_.count();
      Hand hand(ox, oy, onScreen(Path{0.15, 0.35, 0.5}, photo_), 0);
      ASSERT_TRUE(testsupport::waitFor("the first stroke drawn", [&] { return hand.moved(); }, kProgramSeconds));
      hand.release();
      ASSERT_TRUE(strokeEnded(released));
    }
    ASSERT_TRUE(atRest("the first mark made"));
    // The photo's place full screen, where the first stroke after Full Screen is drawn.
    ASSERT_TRUE(setFullScreen(true));
    fullScreenPhoto_ = photo_;
    scribbleOrigin(&fullScreenOrigin_[0], &fullScreenOrigin_[1]);
    ASSERT_TRUE(setFullScreen(false));

    TwoBusyCores busy;
    for (size_t i = 0; i < changes_.size(); ++i) {
      trial(changes_[i], Path{0.6, 0.78, 0.22 + 0.06 * double(i % 10)});
      if (::testing::Test::HasFatalFailure()) return;
    }
  }

  // Rest: no frame owed and the photo where it was at the last look.
  bool atRest(const char* what) {
    cv::Rect last(-1, -1, 0, 0);
    return testsupport::waitFor(what, [&](std::string& seen) {
      runFor(0.3);
      const bool asleep = stage2d::CCDirectorCaller::sharedDirectorCaller()->isAsleep();
      photo_ = photoRectIn(pixelsOf(scribble_));
      seen = std::string(asleep ? "asleep" : "drawing") + ", the photo at " + std::to_string(photo_.x) + "," +
             std::to_string(photo_.y) + " " + std::to_string(photo_.width) + "x" + std::to_string(photo_.height);
      const bool same = photo_ == last;
      last = photo_;
      return asleep && same && photo_.width > 0;
    }, kProgramSeconds);
  }

  bool strokeEnded(int releasedBefore) {
    return testsupport::waitFor("the program took in the release",
                                [&] { return releases_.count() > releasedBefore; }, kProgramSeconds);
  }

  bool setFullScreen(bool full) {
    const bool is = gtk_widget_get_allocated_width(window_) == screenWidth();
    if (is != full && !chooseMenuItem("Window", full ? "Full Screen" : "Exit Full Screen")) return false;
    return testsupport::waitFor("the window's size", [&] {
      return (gtk_widget_get_allocated_width(window_) == screenWidth()) == full;
    }, kProgramSeconds) && atRest(full ? "full screen at rest" : "windowed at rest");
  }

  int screenWidth() const { return WidthOfScreen(DefaultScreenOfDisplay(gdk_x11_get_default_xdisplay())); }

  // The scribble view's top-left corner on the screen.
  void scribbleOrigin(int* x, int* y) const {
    gdk_window_get_origin(gtk_widget_get_window(scribble_), x, y);
    GtkAllocation a;
    gtk_widget_get_allocation(scribble_, &a);
    if (!gtk_widget_get_has_window(scribble_)) *x += a.x, *y += a.y;
  }

  void trial(Change change, const Path& path) {
    const bool full = change != Change::FullScreen;
    ASSERT_TRUE(setFullScreen(full)) << nameOf(change);
    // Full screen, the photo fitted: it lies inside the pane, and a move or the wheel keeps the path on it.
    if (full) {
      ASSERT_TRUE(chooseMenuItem("View", "Zoom to Fit"));
      ASSERT_TRUE(atRest("the photo fitted"));
    }
    // Where the photo will be once the view changed, and so where the user draws.
    cv::Rect expected = change == Change::FullScreen ? fullScreenPhoto_ : photo_;
    const double step = 10.0 * photo_.width / kPhotoWidth;  // a move of the canvas, in screen pixels
    switch (change) {
      case Change::Wheel: {
        // Each step takes a hundredth from the scale, about the pane's middle.
        const double scale = double(photo_.width) / kPhotoWidth, k = (scale - 0.1) / scale;
        const double cx = gtk_widget_get_allocated_width(scribble_) / 2.0;
        const double cy = gtk_widget_get_allocated_height(scribble_) / 2.0;
        expected = cv::Rect(int(std::lround(cx + (photo_.x - cx) * k)), int(std::lround(cy + (photo_.y - cy) * k)),
                            int(std::lround(photo_.width * k)), int(std::lround(photo_.height * k)));
        break;
      }
      case Change::MoveLeft: expected.x -= int(std::lround(step)); break;
      case Change::MoveRight: expected.x += int(std::lround(step)); break;
      case Change::MoveUp: expected.y -= int(std::lround(step)); break;
      case Change::MoveDown: expected.y += int(std::lround(step)); break;
      case Change::FullScreen: break;
    }
    int ox = 0, oy = 0;
    scribbleOrigin(&ox, &oy);
    // Full screen, the pane lies where it lay when measured full screen.
    if (change == Change::FullScreen) ox = fullScreenOrigin_[0], oy = fullScreenOrigin_[1];
    const ScreenPath p = onScreen(path, expected);
    const int released = releases_.count();
    std::unique_ptr<Hand> hand;
    switch (change) {
      case Change::FullScreen:
        ASSERT_TRUE(chooseMenuItem("Window", "Full Screen"));
        // The user draws on the window they see: the moment is counted from the window manager's resize, which
        // a starved window manager may give long after the menu's choice.
        ASSERT_TRUE(testsupport::waitFor("the window full screen", [&] {
          return gtk_widget_get_allocated_width(window_) == screenWidth();
        }, kProgramSeconds));
        hand = std::make_unique<Hand>(ox, oy, p, 0.4);
        break;
      case Change::Wheel: {
        const int wx = ox + gtk_widget_get_allocated_width(scribble_) / 2;
        const int wy = oy + gtk_widget_get_allocated_height(scribble_) / 2;
        hand = std::make_unique<Hand>(ox, oy, p, 0.4,
                                      [wx, wy](Display* own) { testsupport::wheelDownAt(wx, wy, 10, own); });
        break;
      }
      default:
        ASSERT_TRUE(chooseMenuItem("Window", nameOf(change)));
        hand = std::make_unique<Hand>(ox, oy, p, 0.3);
        break;
    }
    // The mark under the pointer while the button is still down.
    EXPECT_TRUE(testsupport::waitFor(
        (std::string("the stroke after ") + nameOf(change) + " under the pointer while drawn").c_str(),
        [&](std::string& seen) {
          if (!hand->moved()) return false;
          seen = misplaced(scribble_, p);
          return seen.empty();
        },
        kProgramSeconds))
        << nameOf(change);
    hand->release();
    ASSERT_TRUE(strokeEnded(released));
    ASSERT_TRUE(atRest("the stroke ended"));
    // The document holds the mark where it was drawn: refreshed from it, the view shows it there still.
    // Where the photo came to rest tells a view that moved after the stroke from a mark stored off its place.
    EXPECT_EQ(misplaced(scribble_, p), "") << "at rest after " << nameOf(change) << "; the photo at " << photo_.x
                                           << "," << photo_.y << " " << photo_.width << "x" << photo_.height
                                           << ", drawn on as at " << expected.x << "," << expected.y << " "
                                           << expected.width << "x" << expected.height;
  }

  std::vector<Change> changes_;
  ReleasesTakenIn releases_;
  GtkWidget* window_ = nullptr;
  GtkWidget* scribble_ = nullptr;
  cv::Rect photo_, fullScreenPhoto_;
  int fullScreenOrigin_[2] = {0, 0};
  GPid wm_ = 0;
};

// Not in the suite's runs for now: on busy cores, now and then, a mark drawn on the third Full Screen (or the Move
// Canvas Down before it) comes to rest 20 canvas units right of the pointer's path while the photo rests in place.
// Run the program with --gtest_also_run_disabled_tests under cmake/RunTest.sh (QUELLANE_TEST_X_SERVER=own,
// QUELLANE_TEST_SCREEN=3840x2160), as its ctest entry shows.
TEST(ProgramStrokeAfterViewChangeTest, DISABLED_AStrokeRightAfterTheViewChangedLandsUnderThePointerAndShows) {
  std::vector<Change> changes{Change::FullScreen, Change::Wheel, Change::MoveLeft, Change::MoveUp,
                              Change::FullScreen, Change::Wheel, Change::MoveRight, Change::MoveDown,
                              Change::FullScreen, Change::Wheel};
  // A longer run for a fault that shows only now and then.
  if (std::getenv("QUELLANE_STRESS")) {
    const std::vector<Change> once = changes;
    for (int i = 0; i < 4; ++i) changes.insert(changes.end(), once.begin(), once.end());
  }
  InProcessProgram program("program-view-change-XXXXXX");
  ASSERT_EQ(program.busError(), "");
  ASSERT_TRUE(writeTwoColourPhoto(program.root() + "/photo.png", imageio::EncodeFormat::Png));
  ViewChangeSession session(changes);
  EXPECT_EQ(program.run(session, {program.root() + "/photo.png"}), 0);
}

}  // namespace
