// The region outlines of blur mode 2 in the real window: drawn over the photo in the photo's coordinates, they
// stay on the photo through a zoom and a right-button pan of the canvas. Read from the window's pixels.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "document/DocumentInterface.h"
#include "kits/appkit/Application.h"
#include "kits/appkit/NotificationCenter.h"
#include "plugin/BlurProcessor.h"
#include "plugin/ImageMattingView.h"
#include "plugin/PluginOverlay.h"
#include "plugin/ScribbleSession.h"
#include "plugin/ScribbleSide.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/plugin/PluginHostWindow.h"
#include "tests/support/WaitFor.h"

namespace {

constexpr int kPhotoWidth = 320;
constexpr int kPhotoHeight = 240;
// The outlines: a vertical line over photo columns 179-181 and a horizontal one over photo rows 119-121, near
// the photo's middle, so they stay in sight when zoomed.
constexpr double kLineX = 180.5, kLineY = 120.5;

bool yellow(const std::array<guchar, 3>& p) { return p[0] > 200 && p[1] > 200 && p[2] < 80; }

class OutlinesWindowTest : public plugin_test::PluginHostWindow {
 protected:
  // Where the outlines' lines should be on screen now (scribble view pixels, top-left origin), from the photo's
  // rectangle as the document places it.
  cv::Point2d expectedLines() {
    const cv::Point2d a = inView({0, 0});  // centre of photo pixel (0, 0)
    const double s = overlay().imageRectInView().size.width / kPhotoWidth;
    return {a.x + (kLineX - 0.5) * s, a.y + (kLineY - 0.5) * s};
  }

  // The middle of the yellow run crossing a row (or a column) of the shot near where the line should be.
  static double runMiddle(const synth::ScreenShot& shot, bool alongRow, int at, double expected) {
    const int from = static_cast<int>(expected) - 20, to = static_cast<int>(expected) + 20;
    int first = -1, last = -1;
    for (int i = from; i <= to; ++i) {
      if (!yellow(alongRow ? shot.at(i, at) : shot.at(at, i))) continue;
      if (first < 0) first = i;
      last = i;
    }
    return first < 0 ? -1000 : (first + last + 1) / 2.0;
  }

  // The outlines lie within 2 pixels of where they belong, on a row and a column away from their crossing.
  ::testing::AssertionResult outlinesOnThePhoto(const char* when) {
    GtkWidget* w = overlay().scribbleView().widget();
    return testsupport::waitFor(std::string("the outlines on the photo ") + when, [&](std::string& seen) {
      synth::ScreenShot shot(w);
      if (!shot.valid()) return false;
      const cv::Point2d e = expectedLines();
      const double s = overlay().imageRectInView().size.width / kPhotoWidth;
      const int row = static_cast<int>(e.y + 30 * s), column = static_cast<int>(e.x + 40 * s);
      const double x = runMiddle(shot, true, row, e.x), y = runMiddle(shot, false, column, e.y);
      seen = "vertical line at " + std::to_string(x) + " (expected " + std::to_string(e.x) + "), horizontal at " +
             std::to_string(y) + " (expected " + std::to_string(e.y) + ")";
      return std::abs(x - e.x) <= 2 && std::abs(y - e.y) <= 2;
    });
  }

  bool idle() {
    return runUntil([&] { return session().processor().isEndThreadStatus(); }, 60);
  }
};

}  // namespace

TEST_F(OutlinesWindowTest, TheOutlinesFollowTheZoomAndTheRightButtonPan) {
  ASSERT_NO_FATAL_FAILURE(runPlugin());
  // A plain photo with no yellow in it.
  const std::string path = dir + "/plain.png";
  cv::Mat photo(kPhotoHeight, kPhotoWidth, CV_8UC4, cv::Scalar(40, 60, 140, 255));
  photo(cv::Rect(150, 100, 80, 80)).setTo(cv::Scalar(150, 40, 30, 255));
  ASSERT_NO_FATAL_FAILURE(writePng(photo, path));
  ASSERT_TRUE(openPhoto(path, cv::Size(kPhotoWidth, kPhotoHeight)));
  ASSERT_TRUE(settle(0));
  mainView().onBlurMode(102);
  ASSERT_EQ(2, session().state().blurMode);
  ASSERT_TRUE(idle());
  appkit::Application::shared().runFor(0.3);  // a blur-mode change may queue a late step
  ASSERT_TRUE(idle());

  auto contour = std::make_shared<cv::Mat>(kPhotoHeight, kPhotoWidth, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  (*contour)(cv::Rect(179, 0, 3, kPhotoHeight)).setTo(cv::Scalar(255, 255, 0, 255));
  (*contour)(cv::Rect(0, 119, kPhotoWidth, 3)).setTo(cv::Scalar(255, 255, 0, 255));
  overlay().setContour(contour);
  GtkWidget* scribble = overlay().scribbleView().widget();
  synth::enter(scribble, 5, 5, ++time);
  synth::flush();
  ASSERT_TRUE(testsupport::waitFor("the outlines shown", [&] { return !overlay().contourView().isHidden(); }));
  ASSERT_TRUE(outlinesOnThePhoto("as imported"));

  const float fitted = session().state().scale;
  overlay().scribbleSide()->changeCanvasScale(fitted * 1.5f);
  ASSERT_FLOAT_EQ(fitted * 1.5f, session().state().scale);
  EXPECT_TRUE(outlinesOnThePhoto("after a zoom of 1.5"));

  // The canvas panned as the program's drawing view pans it under a right-button drag (the host's view has
  // no pan of its own), and the notification the main view posts after handing each drag on.
  const cv::Point2d before = inView({0, 0});
  int left = 0, top = 0, width = 0, height = 0;
  ASSERT_EQ(0, DWD_GetPos(document(), &left, &top, &width, &height));
  for (int k = 1; k <= 4; ++k) {
    ASSERT_EQ(0, DWD_MoivingToPos(document(), left - 7 * k, top - 5 * k, width, height));
    appkit::NotificationCenter::defaultCenter().post("changeGrabcutViewFrame");
  }
  ASSERT_TRUE(testsupport::waitFor("the canvas panned", [&] { return std::abs(inView({0, 0}).x - before.x) > 20; }));
  EXPECT_TRUE(outlinesOnThePhoto("after a right-button pan"));

  mainView().onFitToView();
  EXPECT_TRUE(outlinesOnThePhoto("fitted again"));
  if (HasFailure()) synth::ScreenShot(scribble).save((dir + "/outlines.png").c_str());
}
