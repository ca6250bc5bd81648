// The program started in this process as main starts it (app::run, a photo as its argument, private folders
// and D-Bus), its window given other sizes as a user gives them: made larger where no window manager keeps it
// to its size, then full screen under a window manager (openbox on the test's X server) and back. At every size
// the photo fills its pane as at the start, and a stroke drawn with the mouse (through the X server) lands
// under the pointer. Tiny photos, shown at the largest zoom, lie whole in the middle of their pane.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "kits/appkit/Application.h"
#include "tests/app/InProcessProgram.h"
#include "tests/app/ProgramWidgets.h"
#include "tests/app/TwoColourPhoto.h"
#include "tests/app/WorkingCopyQuery.h"
#include "tests/support/WaitFor.h"

// After OpenCV's headers: Xlib's macros would clash with its names.
#include <X11/extensions/XTest.h>

#include "tests/app/TestWindowManager.h"

namespace {

using namespace programtest;
using testsupport::kProgramSeconds;

Display* xDisplay() { return gdk_x11_get_default_xdisplay(); }

// How the photo lies in its pane: the gaps between the photo's box and the pane's edges, in pixels.
struct Placement {
  int left = -1, right = -1, top = -1, bottom = -1;
  int paneWidth = 0, paneHeight = 0;
  // Fitted: touching both edges along one axis, centred along the other.
  bool fills() const {
    if (left < 0 || paneWidth <= 0) return false;
    const bool acrossTheWidth = left <= 2 && right <= 2 && std::abs(top - bottom) <= 2;
    const bool acrossTheHeight = top <= 2 && bottom <= 2 && std::abs(left - right) <= 2;
    return acrossTheWidth || acrossTheHeight;
  }
  std::string text() const {
    return "pane " + std::to_string(paneWidth) + "x" + std::to_string(paneHeight) + ", gaps left " +
           std::to_string(left) + " right " + std::to_string(right) + " top " + std::to_string(top) + " bottom " +
           std::to_string(bottom);
  }
};

class ProgramSession {
 public:
  explicit ProgramSession(const std::string& root) : workingCopy_(root + "/cache/quellane/123123.001200.qvdb") {}

  void run() {
    work();
    quitProgram();
    stopWindowManager(&wm_);
  }

 private:
  void work() {
    ASSERT_TRUE(waitForScribbleView(&window_, &scribble_));
    expectFittedAndMarkedUnderThePointer("at the start");
    if (::testing::Test::HasFatalFailure()) return;

    // No window manager: the window takes whatever size it is given.
    const int w = gtk_widget_get_allocated_width(window_), h = gtk_widget_get_allocated_height(window_);
    XResizeWindow(xDisplay(), gdk_x11_window_get_xid(gtk_widget_get_window(window_)), w + 280, h + 120);
    XFlush(xDisplay());
    ASSERT_TRUE(testsupport::waitFor("the larger window", [&] {
      return gtk_widget_get_allocated_width(window_) == w + 280 && gtk_widget_get_allocated_height(window_) == h + 120;
    }));
    expectFittedAndMarkedUnderThePointer("in a larger window");
    if (::testing::Test::HasFatalFailure()) return;

    // Under a window manager, Window › Full Screen fills the screen, and leaving it gives the size back.
    startWindowManager(&wm_);
    if (::testing::Test::HasFatalFailure()) return;
    const int before = gtk_widget_get_allocated_width(window_);
    ASSERT_TRUE(chooseMenuItem("Window", "Full Screen"));
    const int screenWidth = WidthOfScreen(DefaultScreenOfDisplay(xDisplay()));
    ASSERT_TRUE(testsupport::waitFor("the window full screen", [&](std::string& seen) {
      seen = std::to_string(gtk_widget_get_allocated_width(window_)) + " wide";
      return gtk_widget_get_allocated_width(window_) == screenWidth;
    }));
    expectFittedAndMarkedUnderThePointer("full screen");
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(chooseMenuItem("Window", "Exit Full Screen"));
    ASSERT_TRUE(testsupport::waitFor("the window's size back", [&](std::string& seen) {
      seen = std::to_string(gtk_widget_get_allocated_width(window_)) + " wide";
      return gtk_widget_get_allocated_width(window_) == before;
    }));
    expectFittedAndMarkedUnderThePointer("back from full screen");
  }

  Placement placement() {
    const cv::Mat pixels = pixelsOf(scribble_);
    const cv::Rect r = photoRectIn(pixels);
    Placement p;
    p.paneWidth = pixels.cols;
    p.paneHeight = pixels.rows;
    if (r.width < 100) return p;
    p.left = r.x;
    p.right = pixels.cols - (r.x + r.width);
    p.top = r.y;
    p.bottom = pixels.rows - (r.y + r.height);
    return p;
  }

  void expectFittedAndMarkedUnderThePointer(const std::string& when) {
    Placement last;
    ASSERT_TRUE(testsupport::waitFor("the photo fitted to its pane " + when, [&](std::string& seen) {
      const Placement now = placement();
      seen = now.text();
      const bool same = now.text() == last.text();
      last = now;
      // The same placement twice running: the window has its size and the photo its place.
      return now.fills() && same;
    }, kProgramSeconds)) << when;
    // The segmentation that follows an import or a size change writes the working copy for a while: the mark
    // is made once it rests.
    EXPECT_TRUE(testsupport::waitFor("the chain at rest " + when, [&](std::string& seen) {
      const long long first = lastEvent();
      runFor(2.0);
      seen = std::to_string(first) + " events, then " + std::to_string(lastEvent());
      return first >= 0 && lastEvent() == first;
    }, kProgramSeconds));
    // A subject stroke across the photo's blue half, each lower than the last, drawn through the X server;
    // clear of the marker rectangle's edges (a sixth of the photo in from its sides), which a press would move.
    const cv::Rect photo = photoRectIn(pixelsOf(scribble_));
    const int y = photo.y + photo.height * (30 + 15 * marks_) / 100;
    const int x0 = photo.x + photo.width * 6 / 10, x1 = photo.x + photo.width * 8 / 10;
    ++marks_;
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(scribble_), &ox, &oy);
    GtkAllocation a;
    gtk_widget_get_allocation(scribble_, &a);
    if (!gtk_widget_get_has_window(scribble_)) ox += a.x, oy += a.y;
    Display* d = xDisplay();
    XTestFakeMotionEvent(d, -1, ox + x0, oy + y, 0);
    XTestFakeButtonEvent(d, 1, True, 30);
    for (int i = 1; i <= 12; ++i) XTestFakeMotionEvent(d, -1, ox + x0 + (x1 - x0) * i / 12, oy + y, 20);
    XTestFakeButtonEvent(d, 1, False, 30);
    XFlush(d);
    // The mark: the purple the red mark makes over the blue (not the marker's white), around the stroke.
    cv::Rect mark;
    EXPECT_TRUE(testsupport::waitFor("the mark " + when, [&](std::string& seen) {
      const cv::Mat pixels = pixelsOf(scribble_);
      const cv::Rect band = cv::Rect(x0 - 60, y - 25, x1 - x0 + 120, 50) & cv::Rect(0, 0, pixels.cols, pixels.rows);
      cv::Mat purple(pixels.size(), CV_8U, cv::Scalar(0));
      for (int py = band.y; py < band.y + band.height; ++py)
        for (int px = band.x; px < band.x + band.width; ++px) {
          const cv::Vec4b c = pixels.at<cv::Vec4b>(py, px);
          purple.at<uchar>(py, px) = c[0] > 90 && c[2] > 90 && c[1] < 90 ? 255 : 0;
        }
      mark = cv::boundingRect(purple);
      seen = "mark at " + std::to_string(mark.x) + "," + std::to_string(mark.y) + " " + std::to_string(mark.width) +
             "x" + std::to_string(mark.height) + " for a stroke " + std::to_string(x0) + ".." + std::to_string(x1) +
             " at y " + std::to_string(y);
      // On the pointer's row, ending within the brush's radius past where the pointer was let go, starting
      // no earlier than that radius before where it was pressed (a stroke's first dabs may come late).
      const double r = mark.height / 2.0;
      const int right = mark.x + mark.width;
      return mark.height > 4 && std::abs((mark.y + r) - y) <= 2 && right >= x1 && right <= x1 + r + 2 &&
             mark.x >= x0 - r - 2 && mark.width > (x1 - x0) / 2;
    })) << when;
  }

  long long lastEvent() const {
    return apptest::queryInt(workingCopy_, "SELECT COALESCE(max(EventIndex), 0) FROM EventDataInfo");
  }

  std::string workingCopy_;
  GtkWidget* window_ = nullptr;
  GtkWidget* scribble_ = nullptr;
  GPid wm_ = 0;
  int marks_ = 0;
};

TEST(ProgramWindowSizeTest, ThePhotoFillsItsPaneAndMarksLandUnderThePointerInALargerWindowAndFullScreen) {
  InProcessProgram program("program-size-XXXXXX");
  ASSERT_EQ(program.busError(), "");
  ASSERT_TRUE(writeTwoColourPhoto(program.root() + "/photo.png", imageio::EncodeFormat::Png));
  ProgramSession session(program.root());
  EXPECT_EQ(program.run(session, {program.root() + "/photo.png"}), 0);
}

// Tiny photos, opened one after another with File › Open…: each is shown at the largest zoom, whole (all of its
// pixels, each as large as the others) and in the middle of its pane, not wherever whole canvas units fall; a
// stroke marks the photo's pixels under the pointer.
class TinyPhotoSession {
 public:
  explicit TinyPhotoSession(std::string root) : root_(std::move(root)) {}

  struct Tiny {
    int width, height;
    std::string path;
  };
  std::vector<Tiny> photos;

  void run() {
    work();
    quitProgram();
  }

 private:
  void work() {
    GtkWidget* window = nullptr;
    ASSERT_TRUE(waitForScribbleView(&window, &scribble_));
    for (size_t i = 0; i < photos.size(); ++i) {
      const Tiny& t = photos[i];
      const std::string name = std::to_string(t.width) + "x" + std::to_string(t.height);
      if (i > 0) {
        ASSERT_TRUE(chooseMenuItem("File", "Open..."));
        GtkWidget* panel = nullptr;
        ASSERT_TRUE(testsupport::waitFor("the open panel", [&] { return (panel = shownFileChooser()) != nullptr; }));
        typeIntoOpenDialog(panel, t.path);
        if (::testing::Test::HasFatalFailure()) return;
      }
      // The photo at the largest zoom (32 display pixels a photo pixel): its box that size and centred.
      const int side = 32;
      std::string last;
      EXPECT_TRUE(testsupport::waitFor(name + " whole in the middle of its pane", [&](std::string& seen) {
        const cv::Mat pixels = pixelsOf(scribble_);
        const cv::Rect r = strongPhotoPixels(pixels);
        const int left = r.x, right = pixels.cols - (r.x + r.width);
        const int top = r.y, bottom = pixels.rows - (r.y + r.height);
        seen = "pane " + std::to_string(pixels.cols) + "x" + std::to_string(pixels.rows) + ", photo " +
               std::to_string(r.width) + "x" + std::to_string(r.height) + ", gaps left " + std::to_string(left) +
               " right " + std::to_string(right) + " top " + std::to_string(top) + " bottom " + std::to_string(bottom);
        // The same twice running: the photo has its place.
        const bool same = seen == last;
        last = seen;
        return same && std::abs(r.width - t.width * side) <= 2 && std::abs(r.height - t.height * side) <= 2 &&
               left > 0 && top > 0 && right > 0 && bottom > 0 && std::abs(left - right) <= 4 &&
               std::abs(top - bottom) <= 4;
      }, kProgramSeconds)) << name;
      if (i + 1 == photos.size()) expectAStrokeOnThePixelsUnderThePointer(side);
    }
  }

  // A subject stroke over the last photo's blue half (8 x 8), along its sixth row from a quarter into its sixth
  // pixel to a quarter into its seventh: both pixels are marked (red over the blue), the row three above is not.
  void expectAStrokeOnThePixelsUnderThePointer(int side) {
    // The stroke begins once the photo is in place, on busy cores while the canvas still loads its layers:
    // the mark shows whole either way.
    const cv::Rect photo = strongPhotoPixels(pixelsOf(scribble_));
    const auto at = [&](double px, double py) { return cv::Point(photo.x + int(px * side), photo.y + int(py * side)); };
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(scribble_), &ox, &oy);
    GtkAllocation a;
    gtk_widget_get_allocation(scribble_, &a);
    if (!gtk_widget_get_has_window(scribble_)) ox += a.x, oy += a.y;
    const cv::Point from = at(5.25, 5.25), to = at(6.25, 5.25);
    Display* d = xDisplay();
    XTestFakeMotionEvent(d, -1, ox + from.x, oy + from.y, 0);
    XTestFakeButtonEvent(d, 1, True, 30);
    for (int k = 1; k <= 8; ++k) XTestFakeMotionEvent(d, -1, ox + from.x + (to.x - from.x) * k / 8, oy + from.y, 20);
    XTestFakeButtonEvent(d, 1, False, 30);
    XFlush(d);
    const auto marked = [](const cv::Mat& pixels, cv::Point p) { return pixels.at<cv::Vec4b>(p.y, p.x)[0] > 120; };
    EXPECT_TRUE(testsupport::waitFor("the mark on the pixels under the pointer", [&](std::string& seen) {
      const cv::Mat pixels = pixelsOf(scribble_);
      const bool pressed = marked(pixels, at(5.5, 5.5)), released = marked(pixels, at(6.5, 5.5));
      const bool above = marked(pixels, at(5.5, 2.5));
      seen = std::string("pressed pixel ") + (pressed ? "marked" : "not marked") + ", released pixel " +
             (released ? "marked" : "not marked") + ", three rows above " + (above ? "marked" : "not marked");
      return pressed && released && !above;
    }, kProgramSeconds));
  }

  // The box of the photo's pure red and blue (not the marker's light blue or white, nor the pane's grey).
  static cv::Rect strongPhotoPixels(const cv::Mat& rgba) {
    cv::Mat mask(rgba.size(), CV_8U, cv::Scalar(0));
    for (int y = 0; y < rgba.rows; ++y)
      for (int x = 0; x < rgba.cols; ++x) {
        const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
        const bool red = p[0] > 150 && p[1] < 90 && p[2] < 90, blue = p[2] > 150 && p[0] < 90 && p[1] < 90;
        mask.at<uchar>(y, x) = red || blue ? 255 : 0;
      }
    return cv::boundingRect(mask);
  }

  std::string root_;
  GtkWidget* scribble_ = nullptr;
};

TEST(ProgramWindowSizeTest, TinyPhotosAreShownWholeInTheMiddleOfTheirPane) {
  InProcessProgram program("program-tiny-XXXXXX");
  ASSERT_EQ(program.busError(), "");
  TinyPhotoSession session(program.root());
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{3, 5}, {16, 9}, {7, 2}, {8, 8}}) {
    const std::string path = program.root() + "/tiny" + std::to_string(w) + "x" + std::to_string(h) + ".png";
    ASSERT_TRUE(writeTwoColourPhoto(path, imageio::EncodeFormat::Png, true, w, h));
    session.photos.push_back({w, h, path});
  }
  EXPECT_EQ(program.run(session, {session.photos.front().path}), 0);
}

}  // namespace
