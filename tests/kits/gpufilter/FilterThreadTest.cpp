#include "kits/gl/HeadlessContext.h"
#include "kits/gpufilter/BackgroundBlur.h"
#include "kits/gpufilter/FilterContext.h"
#include "kits/gpufilter/ThreeInputBlurFilter.h"

#include "BlurInputs.h"

#include <gtest/gtest.h>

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
        const cv::Mat out = blurBackground(in.photo, in.radius, in.matte, stop);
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

}  // namespace
