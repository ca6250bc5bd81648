// The program started in this process on a 3840 x 2160 screen under a window manager, with busy loops on the two
// cores it runs on: a stroke begun a moment after the view changed (Window › Full Screen, ten steps of the wheel,
// each Window › Move Canvas) shows under the pointer while the button is still held, and the document keeps it
// there (the view refreshed from it shows it in the same place); the marks made before move with the photo and
// show once. The pointer moves every 10 ms as a hand moves it, from a thread of its own. Full screen is also
// taken in late: the program busy until the window manager has given the window its new size and the hand has
// pressed, so that the new size and the press wait for the program together.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/CCDirectorCaller.h"
#include "engine/platform/EAGLView.h"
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

// How far the middle of a mark may lie from the pointer's path on screen, with `unit` the on-screen size of one
// canvas unit at the zoom the stroke is drawn at: the pointer's place is cut to whole units, the view's place
// snaps to whole units, the document's scale differs from the view's by the cut of the shown part's size (under a
// unit across the view), and the mark's soft edges move its measured middle by a pixel or two. Well under half a
// Move Canvas step, so a mark off by a step, or shown both before and after one, is told apart.
double slackFor(double unit) { return 3 * unit + 2; }

// A Move Canvas step, in canvas units.
constexpr int kStepUnits = 10;

// Where the screen shows the mark of a path, with `unit` as above: empty when it lies under the path (its middle
// within the slack of the path's row and of the path's middle, along all of the path) and once (no other mark
// within a Move Canvas step of it), else what was seen. `middle`, when given, gets the mark's middle.
std::string misplaced(GtkWidget* scribble, const ScreenPath& p, double unit, cv::Point2d* middle = nullptr) {
  const double slack = slackFor(unit), twice = kStepUnits * unit + slack;
  const int reach = std::max(kReach, int(std::ceil(twice)) + 1);
  const int xm = (p.x0 + p.x1) / 2;
  const cv::Mat column = screenPart(scribble, xm, p.y - reach, 1, 2 * reach + 1);
  const cv::Mat row = screenPart(scribble, p.x0 - reach, p.y, p.x1 - p.x0 + 2 * reach + 1, 1);
  if (column.empty() || row.empty()) return "no pixels";
  // The marked runs of the column, by their middles; the one nearest the path's row is the mark.
  std::vector<double> runs;
  for (int r = 0; r < column.rows;) {
    if (!marked(column.at<cv::Vec3b>(r, 0))) {
      ++r;
      continue;
    }
    int end = r;
    while (end + 1 < column.rows && marked(column.at<cv::Vec3b>(end + 1, 0))) ++end;
    runs.push_back(p.y - reach + (r + end) / 2.0);
    r = end + 1;
  }
  if (runs.empty()) return "no mark within " + std::to_string(reach) + " pixels of the path's middle";
  const auto nearest = std::min_element(runs.begin(), runs.end(), [&](double a, double b) {
    return std::abs(a - p.y) < std::abs(b - p.y);
  });
  const double middleY = *nearest;
  std::string again;
  for (const double y : runs)
    if (y != middleY && std::abs(y - p.y) <= twice) again += " and again at row " + std::to_string(int(y));
  int covered = 0, left = -1, right = -1;
  for (int c = reach; c <= reach + (p.x1 - p.x0); ++c)
    if (marked(row.at<cv::Vec3b>(0, c))) ++covered;
  // The marked run of the row through the path's middle.
  const int mid = xm - (p.x0 - reach);
  if (marked(row.at<cv::Vec3b>(0, mid))) {
    left = right = mid;
    while (left > 0 && marked(row.at<cv::Vec3b>(0, left - 1))) --left;
    while (right + 1 < row.cols && marked(row.at<cv::Vec3b>(0, right + 1))) ++right;
  }
  const double middleX = left < 0 ? -1 : p.x0 - reach + (left + right) / 2.0;
  if (middle) *middle = cv::Point2d(middleX, middleY);
  const double along = covered / double(p.x1 - p.x0 + 1);
  char seen[200];
  std::snprintf(seen, sizeof seen,
                "mark's middle at %.1f,%.1f for the path's %d,%d (slack %.1f), %d%% of the path marked", middleX,
                middleY, xm, p.y, slack, int(along * 100));
  const bool under =
      std::abs(middleY - p.y) <= slack && left >= 0 && std::abs(middleX - xm) <= slack && along >= 0.95;
  return under && again.empty() ? "" : std::string(seen) + again;
}

// The photo's whole rectangle from the part of it a view of `size` shows: a side cut off by the view's edge is
// found from the photo's shape (a move of the canvas pushes a fitted photo partly out of the view).
cv::Rect wholePhoto(const cv::Rect& seen, const cv::Size& size) {
  cv::Rect whole = seen;
  if (seen.x <= 0 || seen.x + seen.width >= size.width) {
    whole.width = int(std::lround(seen.height * double(kPhotoWidth) / kPhotoHeight));
    if (seen.x <= 0) whole.x = seen.x + seen.width - whole.width;
  } else if (seen.y <= 0 || seen.y + seen.height >= size.height) {
    whole.height = int(std::lround(seen.width * double(kPhotoHeight) / kPhotoWidth));
    if (seen.y <= 0) whole.y = seen.y + seen.height - whole.height;
  }
  return whole;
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
        sent_ = i;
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
  // How many motions after the press the X server has taken.
  int sent() const { return sent_; }
  void release() {
    letGo_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> moved_{false}, letGo_{false};
  std::atomic<int> sent_{0};
  std::thread thread_;
};

enum class Change { FullScreen, FullScreenTakenInLate, Wheel, MoveLeft, MoveUp, MoveRight, MoveDown };

bool toFullScreen(Change c) { return c == Change::FullScreen || c == Change::FullScreenTakenInLate; }

const char* nameOf(Change c) {
  switch (c) {
    case Change::FullScreen: return "Full Screen";
    case Change::FullScreenTakenInLate: return "Full Screen taken in with the press";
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

// Whether the canvas had presented a frame since it last took a new size when the program's widgets took in the
// left button's first press from now on: the user presses on the layout the screen shows.
class FirstPressAfterNewSize {
 public:
  FirstPressAfterNewSize()
      : view_(stage2d::EAGLView::sharedEGLView()),
        widgetClass_(g_type_class_ref(GTK_TYPE_WIDGET)),
        signal_(g_signal_lookup("button-press-event", GTK_TYPE_WIDGET)),
        hook_(g_signal_add_emission_hook(signal_, 0, &FirstPressAfterNewSize::pressed, this, nullptr)) {
    width_ = view_->pixelWidth(), height_ = view_->pixelHeight();
    allocated_ = g_signal_connect_after(view_->canvas(), "size-allocate", G_CALLBACK(&FirstPressAfterNewSize::laidOut),
                                        this);
  }
  ~FirstPressAfterNewSize() {
    g_signal_handler_disconnect(view_->canvas(), allocated_);
    g_signal_remove_emission_hook(signal_, hook_);
    g_type_class_unref(widgetClass_);
  }
  // Empty when the first press came after such a frame (or has not come yet), else what was seen.
  std::string misplacedInTime() const { return seen_; }

 private:
  static void laidOut(GtkWidget*, GdkRectangle*, gpointer data) {
    auto* self = static_cast<FirstPressAfterNewSize*>(data);
    const int width = self->view_->pixelWidth(), height = self->view_->pixelHeight();
    if (width == self->width_ && height == self->height_) return;
    self->width_ = width, self->height_ = height;
    self->framesAtNewSize_ = self->view_->presentedFrames();
  }
  static gboolean pressed(GSignalInvocationHint*, guint n, const GValue* values, gpointer data) {
    auto* self = static_cast<FirstPressAfterNewSize*>(data);
    const auto* e = n >= 2 ? static_cast<const GdkEvent*>(g_value_get_boxed(&values[1])) : nullptr;
    if (self->pressedOnce_ || !e || e->type != GDK_BUTTON_PRESS || e->button.button != 1) return TRUE;
    self->pressedOnce_ = true;
    if (self->view_->presentedFrames() <= self->framesAtNewSize_)
      self->seen_ = "the press was taken in before the view showed its new size of " + std::to_string(self->width_) +
                    "x" + std::to_string(self->height_);
    return TRUE;
  }
  stage2d::EAGLView* view_;
  gpointer widgetClass_;
  guint signal_;
  gulong hook_, allocated_ = 0;
  int width_ = 0, height_ = 0;
  long framesAtNewSize_ = -1;
  bool pressedOnce_ = false;
  std::string seen_;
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
      trial(changes_[i], Path{0.6, 0.78, 0.22 + 0.05 * double(i % 12)});
      if (::testing::Test::HasFatalFailure()) return;
    }
  }

  // Rest: no frame owed and the photo where it was at the last look.
  bool atRest(const char* what) {
    cv::Rect last(-1, -1, 0, 0);
    return testsupport::waitFor(what, [&](std::string& seen) {
      runFor(0.3);
      const bool asleep = stage2d::CCDirectorCaller::sharedDirectorCaller()->isAsleep();
      const cv::Mat pixels = pixelsOf(scribble_);
      photo_ = wholePhoto(photoRectIn(pixels), pixels.size());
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
  int screenHeight() const { return HeightOfScreen(DefaultScreenOfDisplay(gdk_x11_get_default_xdisplay())); }

  // Waits, without taking in anything the X server sends the program, until the server has given the window the
  // screen's size (asked through a connection of the test's own).
  bool serverGaveFullScreen() const {
    Display* own = XOpenDisplay(nullptr);
    if (!own) return false;
    const Window xid = GDK_WINDOW_XID(gtk_widget_get_window(window_));
    bool full = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kProgramSeconds);
    while (!full && std::chrono::steady_clock::now() < deadline) {
      Window root;
      int x, y;
      unsigned width = 0, height = 0, border, depth;
      full = XGetGeometry(own, xid, &root, &x, &y, &width, &height, &border, &depth) &&
             int(width) == screenWidth() && int(height) == screenHeight();
      if (!full) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    XCloseDisplay(own);
    return full;
  }

  // The scribble view's top-left corner on the screen.
  void scribbleOrigin(int* x, int* y) const {
    gdk_window_get_origin(gtk_widget_get_window(scribble_), x, y);
    GtkAllocation a;
    gtk_widget_get_allocation(scribble_, &a);
    if (!gtk_widget_get_has_window(scribble_)) *x += a.x, *y += a.y;
  }

  void trial(Change change, const Path& path) {
    const bool full = !toFullScreen(change);
    ASSERT_TRUE(setFullScreen(full)) << nameOf(change);
    // Full screen, the photo fitted: it lies inside the pane, and a move or the wheel keeps the path on it.
    if (full) {
      ASSERT_TRUE(chooseMenuItem("View", "Zoom to Fit"));
      ASSERT_TRUE(atRest("the photo fitted"));
    }
    // Where the photo will be once the view changed, and so where the user draws.
    cv::Rect expected = toFullScreen(change) ? fullScreenPhoto_ : photo_;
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
      case Change::FullScreen:
      case Change::FullScreenTakenInLate: break;
    }
    int ox = 0, oy = 0;
    scribbleOrigin(&ox, &oy);
    // Full screen, the pane lies where it lay when measured full screen.
    if (toFullScreen(change)) ox = fullScreenOrigin_[0], oy = fullScreenOrigin_[1];
    const ScreenPath p = onScreen(path, expected);
    const double unit = expected.width / double(kPhotoWidth);
    // A move shifts the photo by whole units, so it lies just where expected: the marks made before are looked
    // for on it while the stroke is drawn too.
    const bool moved = !toFullScreen(change) && change != Change::Wheel;
    const int released = releases_.count();
    const auto pressTime = toFullScreen(change) ? std::make_unique<FirstPressAfterNewSize>() : nullptr;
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
      case Change::FullScreenTakenInLate: {
        ASSERT_TRUE(chooseMenuItem("Window", "Full Screen"));
        // The window's layout that the toolkit's next frame would make: it tells the window manager that the
        // window may take any size. From here the main thread is busy until the press and a few motions have
        // been sent: the program takes in the window's new size just before them, and nothing has laid the
        // window out for it yet.
        gtk_container_check_resize(GTK_CONTAINER(window_));
        gdk_display_flush(gdk_display_get_default());
        ASSERT_TRUE(serverGaveFullScreen()) << "the window manager gave the window no full screen";
        hand = std::make_unique<Hand>(ox, oy, p, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kProgramSeconds);
        while (hand->sent() < 5 && !hand->moved() && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        break;
      }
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
          seen = misplaced(scribble_, p, unit);
          if (seen.empty() && moved) seen = earlierMarksMisplaced(expected);
          return seen.empty();
        },
        kProgramSeconds))
        << nameOf(change);
    hand->release();
    ASSERT_TRUE(strokeEnded(released));
    if (pressTime) {
      EXPECT_EQ(pressTime->misplacedInTime(), "") << nameOf(change);
    }
    ASSERT_TRUE(atRest("the stroke ended"));
    // The document holds the mark where it was drawn: refreshed from it, the view shows it there still.
    // Where the photo came to rest tells a view that moved after the stroke from a mark stored off its place.
    cv::Point2d middle;
    const std::string seen = misplaced(scribble_, p, photo_.width / double(kPhotoWidth), &middle);
    EXPECT_EQ(seen, "") << "at rest after " << nameOf(change) << "; the photo at " << photo_.x << "," << photo_.y
                        << " " << photo_.width << "x" << photo_.height << ", drawn on as at " << expected.x << ","
                        << expected.y << " " << expected.width << "x" << expected.height;
    // The marks made before show once, where they lay on the photo, however the view changed.
    EXPECT_EQ(earlierMarksMisplaced(photo_), "") << "at rest after " << nameOf(change);
    // Where the new mark came to rest on the photo, for the trials after (the rows repeat after twelve).
    if (!seen.empty()) return;
    if (marks_.size() == 9) marks_.erase(marks_.begin());
    const double dx = middle.x - (p.x0 + p.x1) / 2.0;
    marks_.push_back(Path{(p.x0 + dx - photo_.x) / photo_.width, (p.x1 + dx - photo_.x) / photo_.width,
                          (middle.y - photo_.y) / photo_.height});
  }

  // Empty when each earlier mark shows once where it lay on the photo, now at `photo`; else what was seen.
  std::string earlierMarksMisplaced(const cv::Rect& photo) const {
    std::string all;
    for (size_t i = 0; i < marks_.size(); ++i) {
      const std::string seen = misplaced(scribble_, onScreen(marks_[i], photo), photo.width / double(kPhotoWidth));
      if (!seen.empty()) all += "; the mark made " + std::to_string(marks_.size() - i) + " strokes before: " + seen;
    }
    if (all.empty()) return "";
    return "the photo at " + std::to_string(photo.x) + "," + std::to_string(photo.y) + " " +
           std::to_string(photo.width) + "x" + std::to_string(photo.height) + all;
  }

  std::vector<Change> changes_;
  ReleasesTakenIn releases_;
  GtkWidget* window_ = nullptr;
  GtkWidget* scribble_ = nullptr;
  cv::Rect photo_, fullScreenPhoto_;
  std::vector<Path> marks_;  // where the last strokes' marks lie on the photo, in fractions of it
  int fullScreenOrigin_[2] = {0, 0};
  GPid wm_ = 0;
};

TEST(ProgramStrokeAfterViewChangeTest, AStrokeRightAfterTheViewChangedLandsUnderThePointerAndShows) {
  std::vector<Change> changes{Change::FullScreen, Change::Wheel, Change::MoveLeft, Change::FullScreenTakenInLate,
                              Change::MoveUp, Change::FullScreen, Change::Wheel, Change::MoveRight,
                              Change::MoveDown, Change::FullScreenTakenInLate, Change::FullScreen, Change::Wheel};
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
