// The marker's rectangle resized by a corner handle in the real window, after subject and background marks:
// the release starts a segmentation of the marks in the new rectangle, so a background mark across the subject
// keeps the matte transparent there and the preview's ground stays blurred.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

#include <opencv2/core.hpp>

#include "plugin/ImageMattingView.h"
#include "plugin/MyCustomButton.h"
#include "plugin/PluginOverlay.h"
#include "plugin/ScribbleSession.h"
#include "plugin/ShowImageView.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/kits/appkit/ScreenShotMat.h"
#include "tests/plugin/HostWindowPictures.h"
#include "tests/plugin/PluginHostWindow.h"
#include "tests/plugin/PreviewFixtures.h"
#include "tests/support/WaitFor.h"

namespace {

constexpr int kPhotoWidth = 320;
constexpr int kPhotoHeight = 240;

using synth::pixelsOf;
using plugin_test::subjectOnGround;

class MarkerReleaseWindowTest : public plugin_test::PluginHostWindow {};

}  // namespace

TEST_F(MarkerReleaseWindowTest, AHandleReleasedAfterTheMarksSegmentsTheMarksAndKeepsTheBackgroundOut) {
  ASSERT_NO_FATAL_FAILURE(runPlugin());
  const std::string photoPath = dir + "/subject.png";
  ASSERT_NO_FATAL_FAILURE(writePng(subjectOnGround(kPhotoWidth, kPhotoHeight, 5), photoPath));
  plugin::PluginOverlay& overlay = this->overlay();
  plugin::ShowImageView* preview = overlay.mattingView().showImageView();
  ASSERT_NE(preview, nullptr);
  const size_t imported = endedCount();
  ASSERT_TRUE(openPhoto(photoPath, cv::Size(kPhotoWidth, kPhotoHeight)));
  ASSERT_TRUE(settleImport(imported));
  EXPECT_FALSE(startedSince(imported, 0)) << "the import's first segmentation is the marks'";

  // Subject marks in the ellipse; background marks round it and one across its lower part.
  stroke({{115, 90}, {117, 130}, {118, 170}});
  stroke({{200, 100}, {203, 130}, {205, 165}});
  click(overlay.mattingView().toolButton(202)->widget());
  stroke({{20, 80}, {22, 140}, {25, 200}});
  stroke({{100, 15}, {160, 18}, {220, 20}});
  stroke({{130, 200}, {160, 202}, {190, 200}});
  const cv::Point marked(160, 201);
  const size_t marks = endedCount();
  stroke({{280, 20}, {290, 70}, {300, 120}});
  ASSERT_TRUE(settle(marks));
  auto matteAt = [&](const cv::Point& p) {
    const plugin::SharedImage subject = preview->shownSubject();
    return subject && subject->cols == kPhotoWidth ? int(subject->at<cv::Vec4b>(p)[3]) : -1;
  };
  EXPECT_EQ(0, matteAt(marked)) << "the background mark across the subject, before the release";

  // The right-bottom handle dragged inwards and released, through the toolkit's event queue.
  auto* handle = dynamic_cast<plugin::MyCustomButton*>(
      overlay.markerView().viewWithTag(plugin::RectangleMarkerView::kRightBottom));
  ASSERT_NE(handle, nullptr);
  const appkit::Rect before = overlay.markerView().getRectangleRect();
  GtkWidget* w = handle->widget();
  const size_t released = endedCount();
  synth::button(w, GDK_BUTTON_PRESS, 1, 15, 15, ++time);
  for (int k = 1; k <= 6; ++k) {
    synth::motion(w, 15 - 4 * k, 15 - 3 * k, ++time, GDK_BUTTON1_MASK);
    synth::flush();
  }
  synth::button(w, GDK_BUTTON_RELEASE, 1, 15 - 24, 15 - 18, ++time, GDK_BUTTON1_MASK);
  synth::flush();
  ASSERT_TRUE(settle(released));
  // The full blur's hand-over asked the preview for a redraw, which the main loop makes.
  ASSERT_TRUE(testsupport::waitFor("the preview's redraw after the release", [&] { return !preview->isRefreshing(); }));
  const appkit::Rect after = overlay.markerView().getRectangleRect();
  EXPECT_LT(after.size.width, before.size.width) << "the handle resized the marker";
  EXPECT_TRUE(startedSince(released, 5)) << "the release segments the marks (OneCut)";
  EXPECT_FALSE(startedSince(released, 0)) << "never the rectangle's grab cut alone";
  EXPECT_EQ(0, matteAt(marked)) << "the background mark still counts after the release";

  // The preview's ground stays blurred against the canvas's.
  synth::ScreenShot canvasShot(overlay.scribbleView().widget()), previewShot(preview->widget());
  ASSERT_TRUE(canvasShot.valid() && previewShot.valid());
  const cv::Rect ground = onScreen({30, 30, 50, 40});
  const double canvas = plugin_test::highFrequencyEnergy(pixelsOf(canvasShot), ground);
  const double result = plugin_test::highFrequencyEnergy(pixelsOf(previewShot), ground);
  std::printf("ground: canvas %.1f preview %.1f\n", canvas, result);
  EXPECT_GT(canvas, 100.0);
  EXPECT_LT(result, 0.5 * canvas);
}
