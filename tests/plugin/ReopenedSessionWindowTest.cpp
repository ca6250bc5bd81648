// A session whose marker rectangle and strength the user changed, saved as a document and opened again in the
// real window: the rectangle's outline is drawn where it was left and the strength slider's knob stands where
// it was, read from the window's pixels; taking the session up writes nothing into the document.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <opencv2/core.hpp>

#include "document/DocumentFiles.h"
#include "kits/appkit/Slider.h"
#include "plugin/ImageMattingView.h"
#include "plugin/MyCustomButton.h"
#include "plugin/PluginOverlay.h"
#include "plugin/ScribbleSession.h"
#include "plugin/ShowImageView.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/plugin/PluginHostWindow.h"
#include "tests/support/WaitFor.h"

namespace {

constexpr int kPhotoWidth = 320;
constexpr int kPhotoHeight = 240;

// Dark bluish grains: nothing in the photo is near the outline's white.
cv::Mat darkPhoto() {
  cv::Mat photo(kPhotoHeight, kPhotoWidth, CV_8UC4);
  for (int y = 0; y < kPhotoHeight; ++y)
    for (int x = 0; x < kPhotoWidth; ++x)
      photo.at<cv::Vec4b>(y, x) = cv::Vec4b(20 + (x * 7 + y * 3) % 40, 40 + (x + y) % 30, 90 + (x * y) % 50, 255);
  return photo;
}

bool white(const std::array<guchar, 3>& p) { return p[0] > 215 && p[1] > 215 && p[2] > 215; }

// Whether the outline's white line passes within 4 pixels of (x, y), top-left origin.
bool outlineNear(const synth::ScreenShot& shot, double x, double y) {
  for (int dy = -4; dy <= 4; ++dy)
    for (int dx = -4; dx <= 4; ++dx)
      if (white(shot.at(int(x) + dx, int(y) + dy))) return true;
  return false;
}

// The midpoints of a rectangle's sides (bottom-left origin in a view of the given height) in top-left pixels.
std::vector<cv::Point2d> sideMiddles(const appkit::Rect& r, double height) {
  const double left = r.origin.x, right = r.origin.x + r.size.width;
  const double top = height - (r.origin.y + r.size.height), bottom = height - r.origin.y;
  return {{left, (top + bottom) / 2}, {right, (top + bottom) / 2}, {(left + right) / 2, top}, {(left + right) / 2, bottom}};
}

// The knob's middle in a slider's shot: the knob is the only part taller than the bar, found on a row above it
// against the panel's colour at the slider's left edge; -1 when none shows.
double knobCentre(GtkWidget* slider) {
  GdkRectangle range;
  gtk_range_get_range_rect(GTK_RANGE(slider), &range);
  synth::ScreenShot shot(slider);
  const int row = range.y + range.height / 2 - 6;
  const auto panel = shot.at(0, row);
  int left = -1, right = -1;
  for (int x = 0; x < shot.width(); ++x) {
    const auto p = shot.at(x, row);
    if (std::abs(p[0] - panel[0]) + std::abs(p[1] - panel[1]) + std::abs(p[2] - panel[2]) <= 60) continue;
    if (left < 0) left = x;
    right = x;
  }
  return left < 0 || right - left < 8 ? -1 : (left + right) / 2.0;
}

long changeCounter(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char b[28] = {};
  if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return -1;
  return long(b[24]) << 24 | long(b[25]) << 16 | long(b[26]) << 8 | long(b[27]);
}

class ReopenedSessionWindowTest : public plugin_test::PluginHostWindow {};

}  // namespace

TEST_F(ReopenedSessionWindowTest, TheMovedRectangleAndTheStrengthKnobShowWhereTheyWereLeft) {
  ASSERT_NO_FATAL_FAILURE(runPlugin());
  const std::string photoPath = dir + "/dark.png";
  ASSERT_NO_FATAL_FAILURE(writePng(darkPhoto(), photoPath));
  const size_t imported = endedCount();
  ASSERT_TRUE(openPhoto(photoPath, cv::Size(kPhotoWidth, kPhotoHeight)));
  ASSERT_TRUE(settleImport(imported));
  plugin::RectangleMarkerView* marker = &overlay().markerView();
  const appkit::Rect atImport = marker->getRectangleRect();
  // The import's segmentation took the rectangle as the session holds it, not as it comes back from the
  // marker's points: that would round it, and a session taken up again would drift on every start.
  const plugin::ViewRect held = session().state().markerInImage;
  EXPECT_EQ(std::vector<float>({float(kPhotoWidth / 6.0), float(kPhotoHeight / 6.0), float(2.0 * kPhotoWidth / 3),
                                float(2.0 * kPhotoHeight / 3)}),
            std::vector<float>({held.left, held.top, held.width, held.height}));
  plugin::ShowImageView* preview = overlay().mattingView().showImageView();
  ASSERT_NE(preview, nullptr);
  GtkWidget* slider = preview->blurMetricsSlider().widget();
  double knobAtImport = -1;
  ASSERT_TRUE(testsupport::waitFor("the knob drawn", [&] { return (knobAtImport = knobCentre(slider)) >= 0; }));

  // The right-bottom handle dragged 60 points left and 45 up, and released.
  auto* handle = dynamic_cast<plugin::MyCustomButton*>(marker->viewWithTag(plugin::RectangleMarkerView::kRightBottom));
  ASSERT_NE(handle, nullptr);
  const size_t released = endedCount();
  synth::button(handle->widget(), GDK_BUTTON_PRESS, 1, 15, 15, ++time);
  for (int k = 1; k <= 6; ++k) {
    synth::motion(handle->widget(), 15 - 10 * k, 15 - 7.5 * k, ++time, GDK_BUTTON1_MASK);
    synth::flush();
  }
  synth::button(handle->widget(), GDK_BUTTON_RELEASE, 1, 15 - 60, 15 - 45, ++time, GDK_BUTTON1_MASK);
  synth::flush();
  ASSERT_TRUE(settle(released));
  const appkit::Rect moved = marker->getRectangleRect();
  ASSERT_LT(moved.size.width, atImport.size.width - 40) << "the handle resized the marker";

  // A click at three quarters of the strength slider's trough.
  GdkRectangle range;
  gtk_range_get_range_rect(GTK_RANGE(slider), &range);
  const int x = gtk_widget_get_allocated_width(slider) * 3 / 4, middle = range.y + range.height / 2;
  const size_t clicked = endedCount();
  synth::button(slider, GDK_BUTTON_PRESS, 1, x, middle, ++time);
  synth::button(slider, GDK_BUTTON_RELEASE, 1, x, middle, ++time, GDK_BUTTON1_MASK);
  ASSERT_TRUE(testsupport::waitFor("the strength follows the click", [&] { return preview->blurMetrics() > 2; }));
  const int strength = preview->blurMetrics();
  ASSERT_TRUE(settle(clicked));
  double knobLeft = -1;
  ASSERT_TRUE(testsupport::waitFor("the knob at the click", [&] {
    knobLeft = knobCentre(slider);
    return knobLeft > knobAtImport + 30;
  }));

  // Saved as a document, opened again, the plug-in run on it.
  const std::string saved = dir + "/saved.qvdb";
  char why[512] = "";
  ASSERT_EQ(1, DWD_WaitFinishSaving(document()));
  ASSERT_EQ(0, DWD_SaveCopyTo(document(), saved.c_str(), why, sizeof why)) << why;
  ASSERT_NO_FATAL_FAILURE(reopenDocument(saved));
  const long counter = changeCounter(saved);
  ASSERT_NO_FATAL_FAILURE(runPlugin());
  ASSERT_TRUE(runUntil([&] { return session().state().photoLoaded(); }, 30)) << "the session is taken up";
  marker = &overlay().markerView();
  preview = overlay().mattingView().showImageView();
  slider = preview->blurMetricsSlider().widget();

  // The outline where the user left it, none where the import put it; the knob where it was.
  const double height = marker->frame().size.height;
  std::string seen;
  const bool outline = testsupport::waitFor("the outline where it was left", [&](std::string& what) {
    synth::ScreenShot shot(marker->widget());
    what.clear();
    bool ok = shot.valid();
    for (const cv::Point2d& p : sideMiddles(moved, height)) {
      const bool near = outlineNear(shot, p.x, p.y);
      what += "(" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + (near ? ") drawn " : ") missing ");
      ok = ok && near;
    }
    const std::vector<cv::Point2d> old = sideMiddles(atImport, height);
    for (size_t side : {size_t(1), size_t(3)}) {
      const bool near = outlineNear(shot, old[side].x, old[side].y);
      if (near) what += "and still at the import's side " + std::to_string(side) + " ";
      ok = ok && !near;
    }
    if (!ok) shot.save((dir + "/reopened-marker.png").c_str());
    return ok;
  });
  EXPECT_TRUE(outline);
  EXPECT_EQ(strength, preview->blurMetrics());
  double knob = -1;
  EXPECT_TRUE(testsupport::waitFor("the knob where it was", [&](std::string& what) {
    knob = knobCentre(slider);
    what = "knob at " + std::to_string(knob) + ", was at " + std::to_string(knobLeft);
    return std::abs(knob - knobLeft) <= 2;
  }));
  // The chain taken up has run its course, and the document is as it was saved.
  ASSERT_TRUE(runUntil([&] { return session().processor().isEndThreadStatus() && endedSince(0, 7); }));
  ASSERT_EQ(1, DWD_WaitFinishSaving(document()));
  EXPECT_EQ(counter, changeCounter(saved)) << "taking the session up wrote into the document";
}
