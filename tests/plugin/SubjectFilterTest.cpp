#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "kits/coreimage/CIFilter.h"
#include "plugin/SubjectFilter.h"
#include "tests/plugin/PreviewFixtures.h"
#include "tests/support/WaitScale.h"

namespace {

using namespace plugin;
using namespace plugin_test;

// What the filter thread hands back, taken on that thread.
struct Pictures {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::pair<std::uint64_t, std::shared_ptr<const cv::Mat>>> got;

  SubjectFilter::Rendered sink() {
    return [this](std::uint64_t serial, std::shared_ptr<const cv::Mat> shown) {
      std::lock_guard<std::mutex> lock(mutex);
      got.push_back({serial, std::move(shown)});
      arrived.notify_all();
    };
  }
  // The picture of the request with this serial, once it has come.
  std::shared_ptr<const cv::Mat> waitFor(std::uint64_t serial) {
    std::unique_lock<std::mutex> lock(mutex);
    arrived.wait_for(lock, testsupport::scaledWait(60), [&] { return !got.empty() && got.back().first >= serial; });
    return !got.empty() && got.back().first == serial ? got.back().second : nullptr;
  }
};

cv::Mat filtered(const cv::Mat& in, const char* name, std::vector<std::pair<const char*, float>> values = {}) {
  auto f = coreimage::CIFilter::filterWithName(name);
  f->setInputImage(coreimage::CIImage::withPremultipliedRGBA(in.data, in.cols, in.rows, in.step));
  for (const auto& [key, value] : values) f->setValue(key, value);
  return f->outputImage()->pixels().clone();
}

// The requests are what the main thread did itself before, in order: whether the thread takes them one at a time
// or many together (and then leaves out work a later one replaces), the picture is the one the filters give run
// one after another.
TEST(SubjectFilter, RequestsTakenAloneOrTogetherGiveThePictureOfTheFiltersRunInOrder) {
  const cv::Mat photo = texturedPhoto(80, 60);
  const cv::Mat subject = cutOut(photo, cv::Rect(10, 10, 40, 30)), other = cutOut(photo, cv::Rect(30, 20, 40, 30));
  const auto s = share(subject), o = share(other);
  const cv::Mat sharpened = filtered(subject, "CISharpenLuminance");
  const auto large = share(texturedPhoto(1500, 1000));
  using Step = std::function<void(SubjectFilter&, std::uint64_t)>;
  const Step startOver = [&](SubjectFilter& f, std::uint64_t n) { f.startOver(n, s); };
  const Step sharpen = [&](SubjectFilter& f, std::uint64_t n) { f.apply(n, s, 0, 80, 60); };
  const Step unsharp = [&](SubjectFilter& f, std::uint64_t n) { f.apply(n, s, 1, 80, 60); };
  const Step slide = [&](SubjectFilter& f, std::uint64_t n) { f.modify(n, 0, 4.5f, 80, 60); };
  const Step slideBack = [&](SubjectFilter& f, std::uint64_t n) { f.modify(n, 0, 2.0f, 80, 60); };
  const Step slideSecond = [&](SubjectFilter& f, std::uint64_t n) { f.modify(n, 1, 1.5f, 80, 60); };
  const Step otherSubject = [&](SubjectFilter& f, std::uint64_t n) { f.startOver(n, o); };
  const Step sharpenOther = [&](SubjectFilter& f, std::uint64_t n) { f.apply(n, o, 0, 80, 60); };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    cv::Mat shown;
  } cases[] = {
      {"a new subject sharpened", {startOver, sharpen}, sharpened},
      {"filters stack", {startOver, sharpen, unsharp}, filtered(sharpened, "CIUnsharpMask")},
      {"the slider does not stack", {startOver, sharpen, slide, slideBack, slide},
       filtered(subject, "CISharpenLuminance", {{"inputSharpness", 4.5f}})},
      {"both parameters of the slider", {startOver, unsharp, slide, slideSecond},
       filtered(subject, "CIUnsharpMask", {{"inputRadius", 4.5f}, {"inputIntensity", 1.5f}})},
      {"Null, then a filter on the subject as it is", {startOver, sharpen, startOver, unsharp},
       filtered(subject, "CIUnsharpMask")},
      {"a newer subject", {startOver, sharpen, slide, otherSubject, sharpenOther}, filtered(other, "CISharpenLuminance")},
      {"the slider after a newer subject moves the new filter", {startOver, sharpen, otherSubject, sharpenOther, slide},
       filtered(other, "CISharpenLuminance", {{"inputSharpness", 4.5f}})},
  };
  for (const Case& c : cases) {
    for (bool together : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (together ? ", together" : ", one at a time"));
      Pictures pictures;
      SubjectFilter filter(pictures.sink());
      std::uint64_t serial = 0;
      // The chain holds another picture before: a request that starts from it gives another one.
      filter.apply(++serial, large, 0, large->cols, large->rows);
      while (!filter.isIdle()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // Together: the thread is busy with the large photo again while they are queued, and then takes them at
      // once.
      if (together) filter.apply(++serial, large, 0, large->cols, large->rows);
      for (const Step& step : c.steps) {
        step(filter, ++serial);
        if (!together) {
          while (!filter.isIdle()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
      const std::shared_ptr<const cv::Mat> shown = pictures.waitFor(serial);
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(cv::norm(*shown, c.shown, cv::NORM_INF), 0.0);
    }
  }
}

// The subject shown is the filter's output drawn at the image's size into a clear bitmap, as the preview drew it
// itself, on a matte with soft edges too.
TEST(SubjectFilter, ShowsTheFiltersOutputAsDrawnAtTheImagesSize) {
  cv::Mat subject = texturedPhoto(70, 50);
  for (int y = 0; y < subject.rows; ++y)
    for (int x = 0; x < subject.cols; ++x) {
      cv::Vec4b& p = subject.at<cv::Vec4b>(y, x);
      const int alpha = std::clamp((x - 10) * 12, 0, 255);
      for (int c = 0; c < 3; ++c) p[c] = uchar(p[c] * alpha / 255);
      p[3] = uchar(alpha);
    }
  Pictures pictures;
  SubjectFilter filter(pictures.sink());
  filter.startOver(1, share(subject));
  filter.apply(2, share(subject), 0, 70, 50);
  const std::shared_ptr<const cv::Mat> shown = pictures.waitFor(2);
  ASSERT_NE(shown, nullptr);
  auto handle = CreateFilterForImage(coreimage::CIImage::withPremultipliedRGBA(subject.data, 70, 50, subject.step), 0, 0);
  cv::Mat drawn = cv::Mat::zeros(50, 70, CV_8UC4);
  const coreimage::CIRect all{0, 0, 70, 50};
  ASSERT_TRUE(RenderCIImage(drawn.data, 70, 50, drawn.step, *handle->output, all, all));
  EXPECT_EQ(cv::norm(*shown, drawn, cv::NORM_INF), 0.0);
}

}  // namespace
