#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core/utility.hpp>

#include "kits/appkit/NotificationCenter.h"
#include "plugin/BlurProcessor.h"
#include "MarkedPhoto.h"
#include "ProcessorFakes.h"

namespace {

using namespace std::chrono_literals;
using plugin::BlurProcessor;
using plugintest::FakeSource;
using plugintest::RecordingViews;
using plugintest::serveMainThread;

// The status texts the worker posts, in order.
class StatusLog {
 public:
  StatusLog() {
    appkit::NotificationCenter::defaultCenter().addObserver(
        this, BlurProcessor::kStatusNotification, nullptr, [this](const appkit::Notification& n) {
          std::lock_guard<std::mutex> lock(mutex_);
          texts_.push_back(n.value<std::string>("text"));
        });
  }
  ~StatusLog() { appkit::NotificationCenter::defaultCenter().removeObserversOf(this); }
  std::vector<std::string> texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> texts_;
};

// OpenCV's thread pool (TBB) is not built for ThreadSanitizer, which then cannot see its synchronisation: the
// OpenCV calls of these tests run on the calling thread.
const int kOpenCvSequential = (cv::setNumThreads(0), 0);

const std::string kBusy = "Image processing is in progress...";
const std::string kFine = "Fine processing is in progress...";

// A photo with a bright disc (the subject, off-centre so that a flipped row order shows) on a dark textured
// background; subject marks on the disc, background marks round the border. Photo and scribble layer are bottom
// row first, as the document and the image reader hand them over.
struct SyntheticPhoto : plugintest::MarkedPhoto {
  static constexpr int w = 200, h = 150, cx = 100, cy = 55, radius = 40;
  SyntheticPhoto() : MarkedPhoto(w, h, inside) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double d = std::hypot(x - cx, y - cy);
        if (d < 15 || (std::abs(y - cy) < 3 && d < radius - 8))
          mark(x, y, plugintest::kSubjectMark);
        else if (x < 8 || x >= w - 8 || y < 8 || y >= h - 8)
          mark(x, y, {0, 0, 255, 255});
      }
  }
  static bool inside(int x, int y) { return std::hypot(x - cx, y - cy) <= radius; }
};

// How far a matte's subject (alpha 128 and up) lies on the photo's disc: the share of their union that both
// cover. The matte's rows are the matting objects' (top first).
double subjectOverlap(const cv::Mat& matte) {
  int both = 0, either = 0;
  for (int y = 0; y < matte.rows; ++y)
    for (int x = 0; x < matte.cols; ++x) {
      const bool subject = matte.at<cv::Vec4b>(y, x)[3] >= 128;
      const bool truth = SyntheticPhoto::inside(x, y);
      both += subject && truth;
      either += subject || truth;
    }
  return either ? double(both) / either : 0.0;
}

TEST(BlurProcessor, OnlyTheNewestOfTheCommandsQueuedWhileBusyRunsWithItsChain) {
  StatusLog status;
  RecordingViews views;
  FakeSource source;
  BlurProcessor processor(&source, &views);
  views.hold(true);
  processor.queueCommand(7);
  views.waitForBlurs(1);
  processor.queueCommand(1);
  processor.queueCommand(8);
  processor.queueCommand(10);
  views.hold(false);
  views.waitForBlurs(3);
  appkit::waitOnMainThread([&] { return processor.isEndThreadStatus(); });
  serveMainThread(50ms);
  EXPECT_EQ(views.events(), (std::vector<std::string>{"blur-full", "blur-fast", "blur-full"}));
  EXPECT_EQ(status.texts(), (std::vector<std::string>{kFine, "", kBusy, "", kFine, ""}));
  EXPECT_FALSE(views.offMain);
}

TEST(BlurProcessor, AStopDuringACommandEndsItWithoutItsSuccessorAndUnknownCodesRunNothing) {
  StatusLog status;
  RecordingViews views;
  BlurProcessor processor(nullptr, &views);
  views.hold(true);
  processor.queueCommand(10);
  views.waitForBlurs(1);
  processor.stopCutOutImageThread();
  EXPECT_TRUE(views.stopped);
  views.hold(false);
  appkit::waitOnMainThread([&] { return processor.isEndThreadStatus(); });
  serveMainThread(50ms);
  EXPECT_EQ(views.events(), (std::vector<std::string>{"blur-fast"}));  // 7 never queued
  EXPECT_EQ(status.texts(), (std::vector<std::string>{kBusy, ""}));

  processor.queueCommand(12);
  serveMainThread(50ms);
  appkit::waitOnMainThread([&] { return processor.isEndThreadStatus(); });
  EXPECT_EQ(status.texts(), (std::vector<std::string>{kBusy, "", ""}));
  EXPECT_FALSE(views.stopped);  // a command clears the stop it starts with
}

// Each code as the command table gives it, without a photo (the steps find nothing to work on, the chain still
// goes on): the status text it starts with, and the commands that follow it unstopped.
TEST(BlurProcessor, EachCodeShowsItsStatusAndQueuesItsSuccessorsAsTheCommandTableSays) {
  const std::string kDetailed = "Detailed processing...";
  const struct {
    int code;
    std::vector<int> ran;
    std::vector<std::string> texts;
  } cases[] = {
      {0, {0}, {""}},
      {1, {1}, {kBusy, ""}},
      {2, {2, 3}, {kBusy, "", kDetailed, ""}},
      {3, {3}, {kDetailed, ""}},
      {4, {4, 6, 7}, {kFine, "", kFine, "", kFine, ""}},
      {5, {5}, {kBusy, ""}},
      {6, {6, 7}, {kFine, "", kFine, ""}},
      {7, {7}, {kFine, ""}},
      {8, {8, 9, 4, 6, 7}, {kBusy, "", kBusy, "", kFine, "", kFine, "", kFine, ""}},
      {9, {9, 4, 6, 7}, {kBusy, "", kFine, "", kFine, "", kFine, ""}},
      {10, {10, 7}, {kBusy, "", kFine, ""}},
      {11, {11, 7}, {kBusy, "", kFine, ""}},
      {12, {12}, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code));
    StatusLog status;
    RecordingViews views;
    FakeSource source;  // blur mode 1
    BlurProcessor processor(&source, &views);
    std::mutex mutex;
    std::vector<int> ran;
    int ended = 0;
    processor.setCommandObserver([&](int code, bool started) {
      std::lock_guard<std::mutex> lock(mutex);
      if (started) ran.push_back(code);
      else ++ended;
    });
    processor.queueCommand(c.code);
    // The chain has ended once the worker stays idle with every command it started ended.
    auto done = [&] {
      std::lock_guard<std::mutex> lock(mutex);
      return processor.isEndThreadStatus() && ended == int(ran.size()) && !ran.empty();
    };
    for (int quiet = 0; quiet < 3;) {
      appkit::waitOnMainThread(done);
      serveMainThread(50ms);
      quiet = done() ? quiet + 1 : 0;
    }
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(status.texts(), c.texts);
  }
}

// A stop that comes while the full-size levels (6) run: the step returns early, 7 never follows, "" is posted and
// the worker goes idle.
TEST(BlurProcessor, AStopDuringTheFullLevelsEndsThemWithoutTheFullBlur) {
  SyntheticPhoto photo;
  StatusLog status;
  RecordingViews views;
  BlurProcessor processor(nullptr, &views);
  std::mutex mutex;
  std::condition_variable changed;
  bool inSix = false, released = false;
  std::vector<int> started;
  processor.setCommandObserver([&](int code, bool start) {
    std::unique_lock<std::mutex> lock(mutex);
    if (!start) return;
    started.push_back(code);
    if (code != 6) return;
    inSix = true;
    changed.notify_all();
    changed.wait(lock, [&] { return released; });
  });
  ASSERT_EQ(processor.setPhoto(photo.rgba.data(), photo.w, photo.h), 0);
  processor.watershedSegmentation(false);
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return inSix; });
  }
  processor.stopCutOutImageThread();
  {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
  }
  changed.notify_all();
  appkit::waitOnMainThread([&] { return processor.isEndThreadStatus(); });
  serveMainThread(50ms);
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(std::vector<int>({6}), started);
  }
  EXPECT_EQ(views.count("blur-full"), 0u);
  EXPECT_EQ(views.count("contour"), 0u);
  EXPECT_EQ(status.texts(), (std::vector<std::string>{kFine, ""}));
}

TEST(BlurProcessor, CancelWaitsForTheRunningCommandAndReturnsAtOnceWhenIdle) {
  StatusLog status;
  RecordingViews views;
  BlurProcessor processor(nullptr, &views);
  processor.cancelCutOutImageThread();  // idle: nothing to wait for, nothing stopped
  EXPECT_FALSE(views.stopped);

  views.hold(true);
  processor.queueCommand(10);
  views.waitForBlurs(1);
  std::thread release([&] {
    std::this_thread::sleep_for(50ms);
    views.hold(false);
  });
  processor.cancelCutOutImageThread();
  EXPECT_TRUE(processor.isEndThreadStatus());
  EXPECT_EQ(status.texts().back(), "");
  release.join();
}

// A cancel (the program's end, a new import) while the full-size matte (4) runs: it comes back once the command
// has posted its end, the worker idle; nothing of the matte reaches the view and the full levels never follow.
TEST(BlurProcessor, ACancelWhileTheFullSizeMatteRunsComesBackOnceItHasPostedItsEnd) {
  SyntheticPhoto photo;
  StatusLog status;
  RecordingViews views;
  FakeSource source;
  photo.handTo(source, 1);
  BlurProcessor processor(&source, &views);
  std::mutex mutex;
  std::condition_variable changed;
  bool inFour = false, released = false, fourEnded = false;
  std::vector<int> started;
  processor.setCommandObserver([&](int code, bool start) {
    std::unique_lock<std::mutex> lock(mutex);
    if (!start) {
      fourEnded = fourEnded || code == 4;
      return;
    }
    started.push_back(code);
    if (code != 4) return;
    inFour = true;
    changed.wait(lock, [&] { return released; });
  });
  ASSERT_EQ(processor.setPhoto(photo.rgba.data(), photo.w, photo.h), 0);
  processor.grabCutWithScribble();
  appkit::waitOnMainThread([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return inFour;
  });
  const size_t mattes = views.count("matte");
  // The matte goes on from a main-thread task, which runs only while the cancel, its stop raised, waits.
  appkit::runOnMainThread(
      [&] {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
      },
      false);
  processor.cancelCutOutImageThread();
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(fourEnded);
  }
  EXPECT_TRUE(processor.isEndThreadStatus());
  EXPECT_EQ(status.texts().back(), "");
  serveMainThread(50ms);
  EXPECT_EQ(views.count("matte"), mattes);
  EXPECT_EQ(views.count("blur-full"), 0u);
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(started.back(), 4);
}

// The whole subject chain on a real photo: the segmentation's matte and trimap mask come back, the kept mask
// queues the low-resolution levels, then the quick blur, the full matte from the mask, the full levels with
// their outlines and the full blur. The last matte covers the subject.
TEST(BlurProcessor, ScribblesInSubjectModeRunTheWholeChainAndTheMatteCoversTheSubject) {
  SyntheticPhoto photo;
  RecordingViews views;
  FakeSource source;
  photo.handTo(source, 1);
  BlurProcessor processor(&source, &views);
  ASSERT_EQ(processor.setPhoto(photo.rgba.data(), photo.w, photo.h), 0);
  processor.grabCutWithScribble();
  appkit::waitOnMainThread([&] { return views.count("blur-full") == 1; });
  appkit::waitOnMainThread([&] { return processor.isEndThreadStatus(); });
  serveMainThread(50ms);
  // The outlines go to the main thread without holding the worker, so they may arrive after the last blur began.
  const std::vector<std::string> events = views.events();
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 4),
            (std::vector<std::string>{"no-contour", "matte", "blur-fast", "matte"}));
  EXPECT_EQ(views.count("contour"), 1u);
  EXPECT_EQ(views.count("blur-full"), 1u);
  EXPECT_FALSE(views.offMain);
  ASSERT_TRUE(processor.keptTrimapMask());
  EXPECT_EQ(processor.keptTrimapMask()->size(), size_t(photo.w) * photo.h * 4);
  EXPECT_FALSE(processor.levelMap().levels().empty());

  ASSERT_TRUE(views.lastMatte);
  const cv::Mat& matte = *views.lastMatte;
  ASSERT_EQ(matte.size(), cv::Size(photo.w, photo.h));
  EXPECT_GE(subjectOverlap(matte), 0.95);
}

// An import commits its photo before the matting objects are made (they come with the first command, after the
// photo has shown): the first segmentation works on the new photo, not on the objects of the one before.
TEST(BlurProcessor, APhotoCommittedToBePreparedIsTheOneTheFirstCommandSegments) {
  SyntheticPhoto photo;
  RecordingViews views;
  FakeSource source;
  photo.handTo(source, 1);
  BlurProcessor processor(&source, &views);
  std::vector<unsigned char> before(size_t(40) * 30 * 4, 128);
  ASSERT_EQ(processor.setPhoto(before.data(), 40, 30), 0);
  processor.commitPhotoToPrepare(std::make_shared<const std::vector<unsigned char>>(photo.rgba), photo.w, photo.h);
  EXPECT_TRUE(processor.photoLoaded());
  EXPECT_TRUE(processor.preparationPending());
  processor.grabCutWithScribble();
  EXPECT_FALSE(processor.preparationPending());
  appkit::waitOnMainThread([&] { return views.count("blur-full") == 1; });
  appkit::waitOnMainThread([&] { return processor.isEndThreadStatus(); });
  ASSERT_TRUE(views.lastMatte);
  const cv::Mat& matte = *views.lastMatte;
  ASSERT_EQ(matte.size(), cv::Size(photo.w, photo.h));
  EXPECT_GE(subjectOverlap(matte), 0.95);
}

// A blur type or strength chosen before the photo's segmentation came back (a preset follows every import a
// moment later; on a busy machine the segmentation is still running then) does not drop it: the segmentation
// runs again and its chain brings the levels and both blurs, so the subject shows before the first mark.
TEST(BlurProcessor, ABlurTypeOrStrengthChosenBeforeTheSegmentationCameBackRunsItAgainWithItsChain) {
  SyntheticPhoto photo;
  FakeSource source;
  source.inputs.scribbleLayer = std::make_shared<const std::vector<unsigned char>>(photo.scribble);
  source.inputs.markerX = 1;
  source.inputs.markerY = 1;
  source.inputs.markerWidth = photo.w - 2;
  source.inputs.markerHeight = photo.h - 2;
  for (const bool strength : {false, true}) {
    SCOPED_TRACE(strength ? "strength" : "blur type");
    RecordingViews views;
    BlurProcessor processor(&source, &views);
    ASSERT_EQ(processor.setPhoto(photo.rgba.data(), photo.w, photo.h), 0);
    processor.grabCutWithScribble();
    // At once: the segmentation is stopped or never starts, whatever the machine's speed.
    strength ? processor.blurBackgroundSmallAndBig() : processor.watershedSegmentAndBlur();
    appkit::waitOnMainThread([&] { return views.count("blur-full") == 1 && processor.isEndThreadStatus(); });
    serveMainThread(50ms);
    EXPECT_TRUE(processor.keptTrimapMask()) << "the segmentation came back";
    EXPECT_FALSE(processor.segmentationOwed());
    EXPECT_GE(views.count("matte"), 2u) << "the segmentation's matte, then the full one from its mask";
    EXPECT_FALSE(processor.levelMap().levels().empty());
  }
}

// The preview's subject filter runs on the main thread once a new matte has arrived. It must come after the
// segmentation's trimap mask has queued the rest of the chain (the low-resolution levels, whose marks the
// document hands over on the main thread), not hold the chain up.
TEST(BlurProcessor, TheSegmentationsMaskQueuesTheChainBeforeWorkTheNewMatteSchedules) {
  SyntheticPhoto photo;
  std::mutex mutex;
  std::vector<std::string> mainThread;
  auto note = [&](const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex);
    mainThread.push_back(what);
  };
  struct FilteringViews : RecordingViews {
    std::function<void(const std::string&)> note;
    void setMatte(std::shared_ptr<const cv::Mat> rgba) override {
      RecordingViews::setMatte(std::move(rgba));
      note("matte");
      appkit::runOnMainThread([this] { note("subject filter"); }, false);
    }
  } views;
  views.note = note;
  struct NotingSource : FakeSource {
    std::function<void(const std::string&)> note;
    plugin::CommandInputs captureInputs(int code) override {
      note("capture " + std::to_string(code));
      return FakeSource::captureInputs(code);
    }
  } source;
  source.note = note;
  photo.handTo(source);
  BlurProcessor processor(&source, &views);
  ASSERT_EQ(processor.setPhoto(photo.rgba.data(), photo.w, photo.h), 0);
  processor.grabCutWithScribble();
  appkit::waitOnMainThread([&] { return views.count("blur-fast") == 1; });
  processor.cancelCutOutImageThread();
  serveMainThread(50ms);  // the filters the mattes scheduled run while the views are still there
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_GE(mainThread.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(mainThread.begin(), mainThread.begin() + 4),
            (std::vector<std::string>{"capture 1", "matte", "capture 8", "subject filter"}));
}

TEST(BlurProcessor, ARefusedPhotoKeepsThePreviousAndANewOneDropsTheOldResults) {
  SyntheticPhoto photo;
  RecordingViews views;
  BlurProcessor processor(nullptr, &views);
  EXPECT_EQ(processor.setPhoto(nullptr, 10, 10), -1);
  EXPECT_FALSE(processor.photoLoaded());
  ASSERT_EQ(processor.setPhoto(photo.rgba.data(), photo.w, photo.h), 0);
  processor.watershedSegmentation(true);
  appkit::waitOnMainThread([&] { return views.count("blur-fast") == 1; });
  processor.stopCutOutImageThread();
  appkit::waitOnMainThread([&] { return processor.isEndThreadStatus(); });
  ASSERT_FALSE(processor.levelMap().levels().empty());

  EXPECT_EQ(processor.setPhoto(photo.rgba.data(), 0, photo.h), -1);
  EXPECT_TRUE(processor.photoLoaded());
  EXPECT_FALSE(processor.levelMap().levels().empty());

  std::vector<unsigned char> other(size_t(40) * 30 * 4, 128);
  ASSERT_EQ(processor.setPhoto(other.data(), 40, 30), 0);
  EXPECT_TRUE(processor.levelMap().levels().empty());
  EXPECT_EQ(views.events().back(), "no-contour");
  std::vector<unsigned char> radii(40 * 30, 7);
  processor.levelMap().fullRadiusMap(10, radii.data(), 40, 30);
  EXPECT_EQ(radii[0], 7);
}

// A cancel while the segmentation's results wait for the main thread (which serves nothing meanwhile): it does
// not deadlock, and the results of the cancelled work never reach the views.
TEST(BlurProcessor, CancelWhileAMatteWaitsForTheMainThreadNeitherBlocksNorShowsIt) {
  SyntheticPhoto photo;
  RecordingViews views;
  FakeSource source;
  photo.handTo(source);
  BlurProcessor processor(&source, &views);
  ASSERT_EQ(processor.setPhoto(photo.rgba.data(), photo.w, photo.h), 0);
  processor.grabCutWithScribble();
  // The main thread serves nothing meanwhile: the results stay queued for it.
  std::this_thread::sleep_for(1500ms);
  processor.cancelCutOutImageThread();
  EXPECT_TRUE(processor.isEndThreadStatus());
  serveMainThread(100ms);
  EXPECT_EQ(views.events(), (std::vector<std::string>{"no-contour"}));  // only the import's
}

// Destroyed while each kind of command runs or waits: the worker is joined and nothing arrives afterwards.
TEST(BlurProcessor, DestroyingItInAnyStageJoinsTheWorkerAndNothingReachesTheViewsAfter) {
  SyntheticPhoto photo;
  FakeSource source;
  photo.handTo(source);
  for (int code : {1, 4, 6, 8, 10, 11}) {
    for (auto delay : {0ms, 20ms, 300ms}) {
      RecordingViews views;
      size_t before = 0;
      {
        BlurProcessor processor(&source, &views);
        ASSERT_EQ(processor.setPhoto(photo.rgba.data(), photo.w, photo.h), 0);
        processor.queueCommand(code);
        serveMainThread(delay);
      }
      before = views.events().size();
      serveMainThread(30ms);
      EXPECT_EQ(views.events().size(), before) << code << " after " << delay.count() << " ms";
    }
  }
}

}  // namespace
