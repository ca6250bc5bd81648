// The canvas under the scribble view while a photo is on its way, read from the real window frame by frame: the
// hint panels go when the import starts, and what shows in their place is the dark canvas the photo will lie
// on, never the paint document's white paper.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kits/appkit/NotificationCenter.h"
#include "kits/appkit/Timer.h"
#include "plugin/CanvasColour.h"
#include "plugin/ImageMattingView.h"
#include "plugin/PluginOverlay.h"
#include "plugin/ScribbleSession.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/plugin/HostWindowPictures.h"
#include "tests/plugin/PluginHostWindow.h"
#include "tests/support/WaitFor.h"

namespace {

using RGB = std::array<guchar, 3>;

constexpr int kPhotoWidth = 320;
constexpr int kPhotoHeight = 240;
const RGB kCanvas{plugin::kCanvasColour.red, plugin::kCanvasColour.green, plugin::kCanvasColour.blue};
const RGB kHintGrey{18, 18, 18};  // the hint panels over the scribble view before a photo

bool near(const RGB& a, const RGB& b) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(int(a[i]) - int(b[i])) > 2) return false;
  return true;
}

class CanvasBeforePhotoWindowTest : public plugin_test::PluginHostWindow {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PluginHostWindow::SetUp());
    photoPath = dir + "/subject.png";
    ASSERT_NO_FATAL_FAILURE(writePng(plugin_test::subjectOnGround(kPhotoWidth, kPhotoHeight, 5), photoPath));
  }
  void TearDown() override {
    if (poll) poll->invalidate();
    PluginHostWindow::TearDown();
  }

  // Reads what the window shows over the scribble view every few milliseconds while the photo is held back. A
  // read that still shows the hint panels' grey somewhere is passed over (their texts may lie anywhere); in any
  // other, every point of a grid must show the canvas's colour. The first read showing anything else is kept.
  void watchWhileHeldBack() {
    poll = appkit::Timer::schedule(0.005, true, [this](appkit::Timer&) {
      synth::ScreenShot shot(overlay().scribbleView().widget());
      if (!shot.valid() || !badRead.empty()) return;
      std::string bad;
      for (int y = 3; y < shot.height(); y += 16) {
        for (int x = 3; x < shot.width(); x += 16) {
          const RGB p = shot.at(x, y);
          if (near(p, kHintGrey)) return;
          if (!near(p, kCanvas) && bad.empty()) {
            bad = synth::rgbText(p) + " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
          }
        }
      }
      ++canvasReads;
      if (!bad.empty()) badRead = "read " + std::to_string(canvasReads) + " without the hints shows " + bad;
    });
  }

  std::string photoPath;
  std::shared_ptr<appkit::Timer> poll;
  int canvasReads = 0;
  std::string badRead;
};

}  // namespace

TEST_F(CanvasBeforePhotoWindowTest, WhileAPhotoIsOnItsWayTheScribbleViewShowsTheDarkCanvasItWillLieOn) {
  ASSERT_NO_FATAL_FAILURE(runPlugin());
  ASSERT_TRUE(mainView().hintsVisible());
  // The user has seen the hints before the import starts: until the window's first paint, the screen under it
  // shows nothing the program drew.
  ASSERT_TRUE(testsupport::waitFor("the hint panels on the screen", [&](std::string& seen) {
    synth::ScreenShot shot(overlay().scribbleView().widget());
    seen = shot.valid() ? synth::rgbText(shot.at(shot.width() / 2, 3)) + " at the view's top middle" : "no window";
    return shot.valid() && near(shot.at(shot.width() / 2, 3), kHintGrey);
  }));
  // The photo is held back after the import started: its first frame is as late as the test likes.
  mainView().holdImports(true);
  watchWhileHeldBack();
  appkit::NotificationCenter::defaultCenter().post("openImage", nullptr,
                                                   {{"paths", std::vector<std::string>{photoPath}}});
  EXPECT_TRUE(testsupport::waitFor("reads of the canvas in place of the hints while the photo is held back",
                                   [&](std::string& seen) {
                                     seen = std::to_string(canvasReads) + " reads without the hints; hints " +
                                            (mainView().hintsVisible() ? "shown" : "gone");
                                     return canvasReads >= 20 || !badRead.empty();
                                   }));
  EXPECT_EQ(badRead, "");
  EXPECT_FALSE(session().state().photoLoaded());
  poll->invalidate();

  // The photo comes; around it the canvas keeps the same colour.
  mainView().holdImports(false);
  ASSERT_TRUE(runUntil([&] { return session().state().photoLoaded(); }, 60));
  const cv::Rect photo = onScreen(cv::Rect(0, 0, kPhotoWidth, kPhotoHeight));
  GtkWidget* scribble = overlay().scribbleView().widget();
  // The photo is wider than the view for its height: the canvas shows above and below it.
  ASSERT_GT(photo.y, 8);
  const cv::Point margin(gtk_widget_get_allocated_width(scribble) / 2, photo.y / 2);
  EXPECT_TRUE(testsupport::waitFor("the photo on the canvas, the canvas's colour around it", [&](std::string& seen) {
    synth::ScreenShot shot(scribble);
    const RGB inPhoto = shot.at(photo.x + photo.width / 2, photo.y + photo.height / 2);
    const RGB around = shot.at(margin.x, margin.y);
    seen = "the photo's middle " + synth::rgbText(inPhoto) + ", the canvas at (" + std::to_string(margin.x) + ", " +
           std::to_string(margin.y) + ") " + synth::rgbText(around);
    return !near(inPhoto, kCanvas) && near(around, kCanvas);
  }));
}
