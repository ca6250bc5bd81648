// What "changeTrimap" starts, whoever posts it: a segmentation of the user's marks (OneCut when the preview
// answers 2, GrabCut otherwise), never the rectangle-only grab cut that would throw the marks away.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kits/appkit/Application.h"
#include "kits/appkit/Event.h"
#include "kits/appkit/NotificationCenter.h"
#include "plugin/MyCustomButton.h"
#include "plugin/PluginOverlay.h"
#include "plugin/PreviewSlot.h"
#include "plugin/ScribbleSession.h"
#include "tests/plugin/ImportingSide.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

namespace {

using namespace plugin;
using plugin_test::ImportingSide;

// Only imageCutAlgorithm gives an answer the test can vary. The other overrides do nothing, so the
// command that starts depends on `algorithm` and not on any preview work.
struct FakePreview : PreviewSlot {
  appkit::View area{appkit::Rect(0, 0, 10, 10)};
  int algorithm = 2;
  appkit::View& view() override { return area; }
  void stopThread(bool) override {}
  int imageCutAlgorithm() const override { return algorithm; }
  void blurBackground(bool, const BlurLevelMap&) override {}
  void setMatte(std::shared_ptr<const cv::Mat>) override {}
  void photoImported(std::shared_ptr<const cv::Mat>) override {}
  void changeImageRect(const appkit::Rect&) override {}
};

class ChangeTrimapTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(appkit::Application::shared().initialize()) << "needs a display"; }
  void TearDown() override { testsupport::removeTree(folder); }
  std::string folder = testsupport::makeTempFolder("change-trimap-XXXXXX");
};

TEST_F(ChangeTrimapTest, EverySenderStartsTheSegmentationOfTheMarksForThePreviewsAlgorithm) {
  const std::vector<std::string> senders{"import", "handle release", "moved marker release", "pointer left a handle"};
  struct Answer {
    int algorithm, command;
  };
  // Answer 2 must lead to command 5, while 1 and 0 must both lead to command 1, so 2 is the one
  // special value among those tried.
  for (const Answer answer : {Answer{2, 5}, Answer{1, 1}, Answer{0, 1}}) {
    for (const std::string& sender : senders) {
      SCOPED_TRACE(sender + ", the preview's algorithm " + std::to_string(answer.algorithm));
      PluginOverlay overlay(nullptr);
      FakePreview preview;
      preview.algorithm = answer.algorithm;
      overlay.setPreview(&preview);
      ScribbleSession session(nullptr, &overlay, folder);
      std::mutex mutex;
      std::vector<int> started;
      // The observer shares `started` with the polling below, so both take the mutex. Ends of
      // commands are dropped, which leaves one entry for each start.
      session.processor().setCommandObserver([&](int code, bool begins) {
        std::lock_guard<std::mutex> lock(mutex);
        if (begins) started.push_back(code);
      });
      overlay.connect(session);
      ImportingSide side;
      RectangleMarkerView& marker = overlay.markerView();
      appkit::Event e;
      if (sender == "import") {
        overlay.mattingView().setScribbleView(&side);
        overlay.mattingView().dealOpenImage(folder + "/photo.png");
      } else if (sender == "handle release") {
        // The tag lookup yields a general view, so the cast must succeed before the handle can be
        // pressed.
        auto* handle = dynamic_cast<MyCustomButton*>(marker.viewWithTag(RectangleMarkerView::kRightBottom));
        ASSERT_NE(handle, nullptr);
        handle->mouseDown(e);
        handle->mouseUp(e);
      } else if (sender == "moved marker release") {
        // Press and release use the same default event, so the marker's release is tried without
        // any change of position.
        marker.setCanMove(true);
        marker.mouseDown(e);
        marker.mouseUp(e);
      } else {
        appkit::NotificationCenter::defaultCenter().post("mouseRangeOut");
      }
      // Both conditions are needed: the idle status alone could hold before anything has started,
      // and a first entry alone would end the wait while commands still run.
      const bool ran = appkit::Application::shared().runUntil(
          [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return !started.empty() && session.processor().isEndThreadStatus();
          },
          60 * testsupport::waitScale());
      EXPECT_TRUE(ran) << "no command ran";
      std::lock_guard<std::mutex> lock(mutex);
      // The number of commands is left open, but each must be the expected one: for answer 2, {5,
      // 5} passes and {5, 1} fails. An empty list would pass too, which is why `ran` is checked
      // first.
      EXPECT_EQ(started, std::vector<int>(started.size(), answer.command));
      // The overlay was declared before `side` and `preview` and so outlives them. Its pointers to
      // both are cleared while they still exist.
      overlay.mattingView().setScribbleView(nullptr);
      overlay.disconnect();
      overlay.setPreview(nullptr);
    }
  }
}

}  // namespace
