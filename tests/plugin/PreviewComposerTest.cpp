#include "plugin/PreviewComposer.h"
#include "tests/support/WaitScale.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace plugin;

// What the composer hands back, taken on its thread.
struct Pictures {
  struct Got {
    std::uint64_t serial;
    cairo_surface_t* picture;
    DeviceRect at;
  };
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Got> got;

  ~Pictures() {
    for (const Got& g : got)
      if (g.picture) cairo_surface_destroy(g.picture);
  }
  PreviewComposer::Composed sink() {
    return [this](std::uint64_t serial, cairo_surface_t* picture, const DeviceRect& at) {
      std::lock_guard<std::mutex> lock(mutex);
      got.push_back({serial, picture, at});
      arrived.notify_all();
    };
  }
  // The picture of the request with this serial once it has come, or null (and a failure) if another came last.
  const Got* waitFor(std::uint64_t serial) {
    std::unique_lock<std::mutex> lock(mutex);
    arrived.wait_for(lock, testsupport::scaledWait(60), [&] { return !got.empty() && got.back().serial >= serial; });
    return !got.empty() && got.back().serial == serial ? &got.back() : nullptr;
  }
};

uint32_t pixelAt(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x];
}

std::shared_ptr<const cv::Mat> flat(cv::Scalar rgba) { return std::make_shared<const cv::Mat>(20, 30, CV_8UC4, rgba); }

// Requests sent one after another while pictures are being made: the pictures come in the order asked, the
// newest last, each of its own request (place, images and the part inside the view), and a photo outside the view
// leaves no picture behind.
TEST(PreviewComposerTest, ComposesTheNewestRequestOfThePartThatShows) {
  const auto red = flat({220, 30, 30, 255}), blue = flat({30, 40, 210, 255});
  auto subject = std::make_shared<cv::Mat>(20, 30, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  (*subject)(cv::Rect(10, 5, 10, 10)).setTo(cv::Scalar(20, 200, 40, 255));
  Pictures pictures;
  PreviewComposer composer(pictures.sink());
  const DeviceRect view{0, 0, 100, 80};
  PreviewComposer::Request r;
  r.subject = subject;
  for (std::uint64_t serial = 1; serial <= 20; ++serial) {
    r.serial = serial;
    r.background = serial % 2 ? red : blue;
    r.place = {int(serial) - 30, 10, 60, 40};  // twice the images' size, moving in from the left
    r.view = view;
    composer.compose(r);
  }
  const Pictures::Got* last = pictures.waitFor(20);
  ASSERT_NE(last, nullptr);
  {
    std::lock_guard<std::mutex> lock(pictures.mutex);
    for (size_t i = 1; i < pictures.got.size(); ++i) EXPECT_LT(pictures.got[i - 1].serial, pictures.got[i].serial);
  }
  ASSERT_NE(last->picture, nullptr);
  EXPECT_EQ(last->at, (DeviceRect{0, 10, 50, 40})) << "the part of the place (-10, 10, 60, 40) inside the view";
  EXPECT_EQ(cairo_image_surface_get_width(last->picture), 50);
  EXPECT_EQ(pixelAt(last->picture, 2, 2), 0xFF1E28D2u) << "the newest background (blue)";
  EXPECT_EQ(pixelAt(last->picture, 20, 20), 0xFF14C828u) << "the subject over it, at twice its size";
  EXPECT_GT(composer.layerBytes(), 0u);

  r.serial = 21;
  r.place = {200, 10, 60, 40};
  composer.compose(r);
  const Pictures::Got* none = pictures.waitFor(21);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->picture, nullptr);
  EXPECT_EQ(composer.layerBytes(), 0u) << "the images' pictures go when nothing shows";
}

// The thread carries its name (a name too long would leave it unnamed), and the memory its pictures freed is
// handed back once the requests stop, not after every picture: a trim holds every heap of the process.
TEST(PreviewComposerTest, ItsThreadIsNamedAndTrimsOnceAtRest) {
  Pictures pictures;
  PreviewComposer::Request r;
  r.background = flat({220, 30, 30, 255});
  r.subject = flat({0, 0, 0, 0});
  r.view = {0, 0, 100, 80};
  r.place = {0, 0, 60, 40};
  auto composeSome = [&](PreviewComposer& composer, std::uint64_t from) {
    for (std::uint64_t serial = from; serial < from + 5; ++serial) {
      r.serial = serial;
      composer.compose(r);
      ASSERT_NE(pictures.waitFor(serial), nullptr);
    }
  };
  {
    // A rest longer than the test: pictures made one after another bring no trim.
    PreviewComposer busy(pictures.sink(), std::chrono::hours(1));
    int named = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      std::string name;
      std::getline(std::ifstream(task.path() / "comm"), name);
      named += name == PreviewComposer::kThreadName;
    }
    EXPECT_EQ(named, 1) << "the composer's thread has no name";
    composeSome(busy, 1);
    EXPECT_EQ(busy.trims(), 0) << "memory handed back after a picture";
  }
  PreviewComposer resting(pictures.sink(), std::chrono::milliseconds(20));
  composeSome(resting, 10);
  for (int i = 0; i < 6000 && resting.trims() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const int trimmed = resting.trims();
  EXPECT_GE(trimmed, 1) << "no trim once the requests stopped";
  // Resting on, nothing more to hand back.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // shows that nothing comes, so a fixed wait
  EXPECT_EQ(resting.trims(), trimmed);
}

// A composer going away (the preview closed) with requests waiting: the waiting ones are dropped, the one being
// made may still be handed over before the thread is joined, and nothing comes after.
TEST(PreviewComposerTest, GoingAwayDropsWhatWaitsAndHandsNothingAfter) {
  Pictures pictures;
  size_t handedBeforeEnd = 0;
  {
    PreviewComposer composer(pictures.sink());
    PreviewComposer::Request r;
    r.background = flat({220, 30, 30, 255});
    r.subject = flat({0, 0, 0, 0});
    r.view = {0, 0, 1000, 800};
    r.place = {0, 0, 1000, 800};
    for (std::uint64_t serial = 1; serial <= 5; ++serial) {
      r.serial = serial;
      composer.compose(r);
    }
  }
  {
    std::lock_guard<std::mutex> lock(pictures.mutex);
    handedBeforeEnd = pictures.got.size();
  }
  EXPECT_LE(handedBeforeEnd, 2u) << "the first request's picture at most, and the newest if it began";
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // shows that nothing comes, so a fixed wait
  std::lock_guard<std::mutex> lock(pictures.mutex);
  EXPECT_EQ(pictures.got.size(), handedBeforeEnd);
}

}  // namespace
