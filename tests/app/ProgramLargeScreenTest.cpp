// The program started in this process as main starts it, on a large screen (the test's X server is as large as
// its CMake entry says): its first window at four fifths of the screen, then made full screen under a window
// manager (openbox) as a user does with Window › Full Screen. The scribble view must show the photo exactly:
// every pixel of it read from the screen is the photo scaled as the zoom in the status bar says, the photo's
// gradient across its whole width, and no run of repeated pixels longer than the scaled photo's own (the edge
// column of a texture smaller than the view, stretched). A pan with the right button then moves the photo as
// far as the pointer.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kits/appkit/Application.h"
#include "kits/imageio/ImageEncoder.h"
#include "tests/app/InProcessProgram.h"
#include "tests/app/ProgramWidgets.h"
#include "tests/support/WaitFor.h"

// After OpenCV's headers: Xlib's macros would clash with its names.
#include <X11/extensions/XTest.h>

#include "tests/app/TestWindowManager.h"

namespace {

using namespace programtest;
using testsupport::kProgramSeconds;

constexpr int kWidth = 1440, kHeight = 960;  // below the size the program reduces photos to

// Red grows across the photo, green down it, and blue waves across it, so that no two neighbouring columns are
// alike: a stretched column shows as a run of equal pixels.
cv::Vec3d photoPixel(int x, int y) {
  return {x * 255.0 / (kWidth - 1), y * 255.0 / (kHeight - 1), 128.0 + 100.0 * std::sin(x / 9.0)};
}

bool writeGradientPhoto(const std::string& path) {
  imageio::Bitmap b;
  b.width = kWidth;
  b.height = kHeight;
  b.rgba.resize(size_t(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const cv::Vec3d c = photoPixel(x, y);
      uint8_t* p = &b.rgba[(size_t(y) * kWidth + x) * 4];
      for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(std::lround(c[i]));
      p[3] = 255;
    }
  std::vector<uint8_t> bytes;
  if (!imageio::encodeImage(b, imageio::EncodeFormat::Png, bytes)) return false;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  return true;
}

// The photo sampled between its pixels, as GL's linear filter does.
cv::Vec3d sampled(double u, double v) {
  u = std::clamp(u, 0.0, kWidth - 1.0);
  v = std::clamp(v, 0.0, kHeight - 1.0);
  const int x0 = int(u), y0 = int(v), x1 = std::min(x0 + 1, kWidth - 1), y1 = std::min(y0 + 1, kHeight - 1);
  const double fx = u - x0, fy = v - y0;
  return photoPixel(x0, y0) * (1 - fx) * (1 - fy) + photoPixel(x1, y0) * fx * (1 - fy) +
         photoPixel(x0, y1) * (1 - fx) * fy + photoPixel(x1, y1) * fx * fy;
}

// The zoom the status bar shows, as a fraction (0 when none is shown).
double shownZoom(GtkWidget* window) {
  GtkWidget* label = find(window, [](GtkWidget* w) {
    if (!GTK_IS_LABEL(w) || !gtk_widget_is_visible(w)) return false;
    const std::string text = gtk_label_get_text(GTK_LABEL(w));
    return text.size() > 1 && text.back() == '%' && std::isdigit(static_cast<unsigned char>(text[0]));
  });
  return label ? std::atof(gtk_label_get_text(GTK_LABEL(label))) / 100.0 : 0.0;
}

// The photo's box in the scribble view: what differs from the pane's colour (its top-left corner lies outside
// the photo).
cv::Rect photoBox(const cv::Mat& pixels) {
  if (pixels.empty()) return cv::Rect();
  const cv::Vec4b pane = pixels.at<cv::Vec4b>(2, 2);
  cv::Mat mask(pixels.size(), CV_8U, cv::Scalar(0));
  for (int y = 0; y < pixels.rows; ++y)
    for (int x = 0; x < pixels.cols; ++x) {
      const cv::Vec4b p = pixels.at<cv::Vec4b>(y, x);
      mask.at<uchar>(y, x) = std::abs(p[0] - pane[0]) + std::abs(p[1] - pane[1]) + std::abs(p[2] - pane[2]) > 30;
    }
  return cv::boundingRect(mask);
}

// What the scribble view shows, compared with the photo scaled by the zoom: empty when they agree.
std::string differences(const cv::Mat& pixels, double zoom) {
  if (pixels.empty()) return "no pixels";
  const cv::Rect box = photoBox(pixels);
  const double z = box.width / double(kWidth);
  std::string seen = "photo at " + std::to_string(box.x) + "," + std::to_string(box.y) + " " +
                     std::to_string(box.width) + "x" + std::to_string(box.height) + " in a pane " +
                     std::to_string(pixels.cols) + "x" + std::to_string(pixels.rows) + ", zoom shown " +
                     std::to_string(zoom);
  if (box.width < kWidth / 2 || std::abs(box.height - kHeight * z) > 3 || std::abs(z - zoom) > 0.011)
    return seen + ": not the photo at that zoom";
  // Rows above and below the marker rectangle (a sixth of the photo in from its edges), across the whole width.
  // The photo scaled up has runs of equal pixels of its own (where its colours change slowly); those shown may
  // be as long, give or take a photo pixel at either end.
  int bad = 0, longestRun = 0, longestWantedRun = 0;
  std::string firstBad;
  for (const double fraction : {0.04, 0.1, 0.9, 0.96}) {
    const int y = box.y + int(box.height * fraction);
    int run = 1, wantedRun = 1;
    cv::Vec3i wantedBefore(-1, -1, -1);
    for (int x = box.x + 2; x < box.x + box.width - 2; ++x) {
      const cv::Vec4b p = pixels.at<cv::Vec4b>(y, x);
      const cv::Vec3d want = sampled((x + 0.5 - box.x) / z - 0.5, (y + 0.5 - box.y) / z - 0.5);
      const bool same = p == pixels.at<cv::Vec4b>(y, x - 1);
      run = same ? run + 1 : 1;
      longestRun = std::max(longestRun, run);
      const cv::Vec3i wanted(int(std::lround(want[0])), int(std::lround(want[1])), int(std::lround(want[2])));
      wantedRun = wanted == wantedBefore ? wantedRun + 1 : 1;
      wantedBefore = wanted;
      longestWantedRun = std::max(longestWantedRun, wantedRun);
      if (std::abs(p[0] - want[0]) > 16 || std::abs(p[1] - want[1]) > 16 || std::abs(p[2] - want[2]) > 16) {
        if (bad++ == 0) {
          firstBad = " (first at " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(p[0]) +
                     " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + " for " +
                     std::to_string(int(want[0])) + " " + std::to_string(int(want[1])) + " " +
                     std::to_string(int(want[2])) + ")";
        }
      }
    }
  }
  if (bad == 0 && longestRun <= longestWantedRun + 2 * int(std::ceil(z))) return "";
  return seen + ": " + std::to_string(bad) + " pixels unlike the photo" + firstBad + ", longest run of equal pixels " +
         std::to_string(longestRun) + " (the photo's own " + std::to_string(longestWantedRun) + ")";
}

class FullScreenSession {
 public:
  void run() {
    work();
    quitProgram();
    stopWindowManager(&wm_);
  }

 private:
  void work() {
    GtkWidget* window = nullptr;
    GtkWidget* scribble = nullptr;
    ASSERT_TRUE(waitForScribbleView(&window, &scribble));
    // The first window covers four fifths of the screen each way, however large the screen (no window manager
    // yet: the work area is the whole screen).
    Display* d = gdk_x11_get_default_xdisplay();
    const int screenWidth = WidthOfScreen(DefaultScreenOfDisplay(d));
    const int screenHeight = HeightOfScreen(DefaultScreenOfDisplay(d));
    // The toolkit's window holds the margins of its own decoration too, alike on every side: its child, which
    // spans the window's frame, tells them.
    EXPECT_TRUE(testsupport::waitFor("the first window at four fifths of the screen", [&](std::string& seen) {
      const int margins = gtk_widget_get_allocated_width(window) -
                          gtk_widget_get_allocated_width(gtk_bin_get_child(GTK_BIN(window)));
      const int w = gtk_widget_get_allocated_width(window) - margins;
      const int h = gtk_widget_get_allocated_height(window) - margins;
      seen = std::to_string(w) + "x" + std::to_string(h) + " on a screen of " + std::to_string(screenWidth) + "x" +
             std::to_string(screenHeight);
      return w == screenWidth * 4 / 5 && h == screenHeight * 4 / 5;
    }));
    startWindowManager(&wm_);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(chooseMenuItem("Window", "Full Screen"));
    ASSERT_TRUE(testsupport::waitFor("the window full screen", [&](std::string& seen) {
      seen = std::to_string(gtk_widget_get_allocated_width(window)) + " wide";
      return gtk_widget_get_allocated_width(window) == screenWidth;
    }, kProgramSeconds));
    std::string last;
    EXPECT_TRUE(testsupport::waitFor("the photo shown exactly full screen", [&](std::string& seen) {
      seen = differences(pixelsOf(scribble), shownZoom(window));
      // The same twice running: the window has its size and the photo its place.
      const bool settled = seen == last;
      last = seen;
      return seen.empty() && settled;
    }, kProgramSeconds));
    if (::testing::Test::HasFailure()) return;

    // A pan with the right button moves the photo as far as the pointer went, as in a small window (the photo
    // fills the pane's width: its right part goes out of the pane).
    const cv::Rect before = photoBox(pixelsOf(scribble));
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(scribble), &ox, &oy);
    GtkAllocation a;
    gtk_widget_get_allocation(scribble, &a);
    if (!gtk_widget_get_has_window(scribble)) ox += a.x, oy += a.y;
    const int x0 = ox + before.x + before.width / 2, y0 = oy + before.y + before.height / 8, shift = 240;
    XTestFakeMotionEvent(d, -1, x0, y0, 0);
    XTestFakeButtonEvent(d, 3, True, 30);
    for (int i = 1; i <= 12; ++i) XTestFakeMotionEvent(d, -1, x0 + shift * i / 12, y0 + shift / 2 * i / 12, 20);
    XTestFakeButtonEvent(d, 3, False, 30);
    XFlush(d);
    EXPECT_TRUE(testsupport::waitFor("the photo moved with the pointer", [&](std::string& seen) {
      const cv::Rect after = photoBox(pixelsOf(scribble));
      seen = "photo from " + std::to_string(before.x) + "," + std::to_string(before.y) + " to " +
             std::to_string(after.x) + "," + std::to_string(after.y) + " for a pan of +" + std::to_string(shift) +
             ",+" + std::to_string(shift / 2);
      return std::abs(after.x - (before.x + shift)) <= 2 && std::abs(after.y - (before.y + shift / 2)) <= 2 &&
             after.x + after.width == before.x + before.width;
    }, kProgramSeconds));
  }

  GPid wm_ = 0;
};

// The case's name carries the screen's size (one program per size, each with an X server of that size).
TEST(ProgramLargeScreenTest, QUELLANE_SCREEN_CASE) {
  InProcessProgram program("program-large-XXXXXX");
  ASSERT_EQ(program.busError(), "");
  ASSERT_TRUE(writeGradientPhoto(program.root() + "/photo.png"));
  FullScreenSession session;
  EXPECT_EQ(program.run(session, {program.root() + "/photo.png"}), 0);
}

}  // namespace
