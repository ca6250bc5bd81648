// A stroke drawn while the last stroke's chain still works, in the real window: the worker blurs and hands its
// results over to the main thread, and the main thread still draws the new marks under the pointer as they are
// made, so the user sees the stroke before that chain ends (and long before the chain the new stroke starts).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "plugin/PluginOverlay.h"
#include "plugin/ScribbleView.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/kits/appkit/ScreenShotMat.h"
#include "tests/plugin/HostWindowPictures.h"
#include "tests/plugin/PluginHostWindow.h"
#include "tests/support/WaitFor.h"

namespace {

// Large enough that the chain a stroke starts (segmentation, fast blur, matting, full blur) takes a while.
constexpr int kPhotoWidth = 1472;
constexpr int kPhotoHeight = 980;

class StrokeDuringChainWindowTest : public plugin_test::PluginHostWindow {
 protected:
  // How many of the points along the line the window shows changed from `before` (a dab's middle, in the
  // scribble view's pixels).
  int changedAlong(const cv::Mat& before, const std::vector<cv::Point2d>& line) {
    const cv::Mat now = synth::pixelsOf(synth::ScreenShot(overlay().scribbleView().widget()));
    int changed = 0;
    for (const cv::Point2d& p : line) {
      const cv::Vec4b a = before.at<cv::Vec4b>(int(p.y), int(p.x)), b = now.at<cv::Vec4b>(int(p.y), int(p.x));
      if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60) ++changed;
    }
    return changed;
  }
};

}  // namespace

TEST_F(StrokeDuringChainWindowTest, AStrokeDrawnWhileTheLastStrokesChainWorksIsOnScreenBeforeThatChainEnds) {
  ASSERT_NO_FATAL_FAILURE(runPlugin());
  const std::string photoPath = dir + "/subject.png";
  ASSERT_NO_FATAL_FAILURE(writePng(plugin_test::subjectOnGround(kPhotoWidth, kPhotoHeight, 9), photoPath));
  const size_t imported = endedCount();
  ASSERT_TRUE(openPhoto(photoPath, cv::Size(kPhotoWidth, kPhotoHeight)));
  ASSERT_TRUE(settleImport(imported));

  // The first stroke, released: its chain starts.
  const size_t first = endedCount();
  stroke({{150, 70}, {160, 130}, {170, 190}});  // through the subject
  ASSERT_TRUE(runUntil([&] { return startedSince(first, 1) || startedSince(first, 5); }))
      << "the first stroke's segmentation never started";

  // The second stroke, on the ground far from the first, pressed and dragged while that chain works; not
  // released yet (a release would stop the chain).
  GtkWidget* scribble = overlay().scribbleView().widget();
  const std::vector<cv::Point> photoLine = {{800, 150}, {800, 450}, {800, 800}};
  std::vector<cv::Point2d> line;
  for (size_t i = 1; i < photoLine.size(); ++i)
    for (int k = 0; k < 6; ++k) line.push_back(inView(photoLine[i - 1] + (photoLine[i] - photoLine[i - 1]) * k / 6));
  line.push_back(inView(photoLine.back()));
  const cv::Mat before = synth::pixelsOf(synth::ScreenShot(scribble));
  ASSERT_FALSE(before.empty());
  synth::button(scribble, GDK_BUTTON_PRESS, 1, line.front().x, line.front().y, ++time);
  for (size_t i = 1; i < line.size(); ++i) {
    synth::motion(scribble, line[i].x, line[i].y, ++time, GDK_BUTTON1_MASK);
    synth::flush();
  }
  bool chainEndedFirst = false;
  const bool shown = runUntil([&] {
    // Read before the screen: a chain that ends while the pixels are read did not end before they showed.
    chainEndedFirst = endedSince(first, 7);
    return changedAlong(before, line) >= int(line.size()) * 3 / 4;
  });
  EXPECT_TRUE(shown) << "the second stroke never showed under the pointer";
  EXPECT_FALSE(chainEndedFirst) << "the second stroke showed only once the first stroke's chain had ended";

  const size_t second = endedCount();
  synth::button(scribble, GDK_BUTTON_RELEASE, 1, line.back().x, line.back().y, ++time, GDK_BUTTON1_MASK);
  synth::flush();
  EXPECT_TRUE(settle(second)) << "the second stroke's chain ran to its full blur";
}
