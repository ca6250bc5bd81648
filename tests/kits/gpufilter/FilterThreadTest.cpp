#include "kits/gl/HeadlessContext.h"
#include "kits/gpufilter/BackgroundBlur.h"
#include "kits/gpufilter/FilterContext.h"
#include "kits/gpufilter/ThreeInputBlurFilter.h"

#include "BlurInputs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using namespace gpufilter;

// OpenCV's thread pool (TBB) is not instrumented, so ThreadSanitizer cannot see its hand-offs; the reference
// runs on the calling thread here, the workers' own threads are what this test is about.
const int kOpenCvSequential = (cv::setNumThreads(0), 0);

// Workers filter at once, each in the context it made at its first pass and destroys when it ends, while the
// main thread keeps a context of its own current.
TEST(FilterThreads, WorkersFilterInTheirOwnContexts) {
  glkit::HeadlessContext mainContext;
  if (!mainContext.create() || !mainContext.makeCurrent()) GTEST_SKIP() << "no headless OpenGL";
  const auto in = gpufilter_test::randomBlurInputs(64, 48, 5, 9);
  const cv::Mat reference = blurOnCpu(in.photo, in.radius, in.matte);
  ASSERT_FALSE(reference.empty());

  const int contextsBefore = FilterContext::liveCount();
  std::vector<int> differences(3, -1);
  std::vector<std::thread> workers;
  for (int t = 0; t < 3; ++t) {
    workers.emplace_back([&, t] {
      std::atomic<bool> stop{false};
      int worst = 0;
      for (int pass = 0; pass < 3; ++pass) {
        const cv::Mat out = blurBackgroundOnGpu(in.photo, in.radius, in.matte, stop);
        worst = out.empty() ? 256 : std::max(worst, int(cv::norm(out, reference, cv::NORM_INF)));
      }
      differences[size_t(t)] = worst;
    });
  }
  for (auto& w : workers) w.join();
  for (int d : differences) EXPECT_LE(d, 1);
  EXPECT_EQ(contextsBefore, FilterContext::liveCount()) << "each worker's context went with its thread";
  EXPECT_TRUE(mainContext.isCurrent());
  mainContext.destroy();
}

// Workers blur at once on whichever path the renderer gives them (the first pass of the process learns it, the
// others wait for the answer), then on the CPU forced.
TEST(FilterThreads, WorkersChooseTheirPathAndBlurAtOnce) {
  const auto in = gpufilter_test::levelBandInputs(96, 64, {0, 2, 4, 6, 8, 12}, 4);
  const cv::Mat reference = blurOnCpu(in.photo, in.radius, in.matte);
  for (const char* forced : {"", "cpu"}) {
    setenv("QUELLANE_BLUR_PATH", forced, 1);
    std::vector<int> differences(3, -1);
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) {
      workers.emplace_back([&, t] {
        std::atomic<bool> stop{false};
        const cv::Mat out = blurBackground(in.photo, in.radius, in.matte, stop);
        differences[size_t(t)] = out.empty() ? 256 : int(cv::norm(out, reference, cv::NORM_INF));
        FilterContext::releaseForThisThread();
      });
    }
    for (auto& w : workers) w.join();
    for (int d : differences) EXPECT_LE(d, 1) << forced;
  }
  unsetenv("QUELLANE_BLUR_PATH");
}

}  // namespace
