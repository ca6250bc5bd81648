/*
 * Checks how a blur pass chooses between GPU and CPU, first as a pure decision over renderer
 * facts, then through the environment variable, and last in real passes. The real passes run on
 * threads of their own, because a filter context belongs to the thread that uses it and the count
 * of live contexts shows which path was taken. ForcedPath changes the environment of the whole
 * process, so each one is confined to a scope that ends before the next begins.
 */
#include "kits/gpufilter/BackgroundBlur.h"
#include "kits/gpufilter/BlurPath.h"
#include "kits/gpufilter/CpuBackgroundBlur.h"
#include "kits/gpufilter/FilterContext.h"
#include "kits/gpufilter/ThreeInputBlurFilter.h"

#include "BlurInputs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <thread>

namespace {

using namespace gpufilter;

// QUELLANE_BLUR_PATH for the length of a test (as it was before afterwards).
class ForcedPath {
 public:
  explicit ForcedPath(const char* value) {
    // Copied into a string at once, since the pointer getenv returns may not outlive the setenv or
    // unsetenv that follows.
    if (const char* old = std::getenv(kName)) before_ = old;
    if (value != nullptr) {
      setenv(kName, value, 1);
    } else {
      unsetenv(kName);
    }
  }
  // A variable that was unset before is unset again and not left empty; before_ without a value
  // marks that case.
  ~ForcedPath() {
    if (before_) {
      setenv(kName, before_->c_str(), 1);
    } else {
      unsetenv(kName);
    }
  }

 private:
  static constexpr const char* kName = "QUELLANE_BLUR_PATH";
  std::optional<std::string> before_;
};

TEST(BlurPath, SoftwareRenderersAndMissingContextsBlurOnTheCpuUnlessForced) {
  const auto facts = [](const char* renderer, bool softwareDevice = false) {
    return RendererFacts{true, renderer, softwareDevice};
  };
  // No context at all: even a forced GPU choice is expected to end on the CPU with these facts.
  const RendererFacts none{false, "", false};
  struct Case {
    std::optional<BlurPath> forced;
    RendererFacts facts;
    BlurPath expected;
  };
  const std::optional<BlurPath> unforced;
  // The names test the matching both ways: LLVMPIPE in capitals still counts as software, while
  // the Radeon's name contains LLVM and must stay on the GPU. virgl goes to the CPU because of the
  // device flag, not its name. A forced path overrides both signs of software rendering.
  const Case cases[] = {
      {unforced, facts("llvmpipe (LLVM 15.0.6, 256 bits)"), BlurPath::Cpu},
      {unforced, facts("softpipe"), BlurPath::Cpu},
      {unforced, facts("Gallium 0.4 on LLVMPIPE"), BlurPath::Cpu},
      {unforced, facts("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"), BlurPath::Gpu},
      {unforced, facts("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)"), BlurPath::Gpu},
      {unforced, facts("virgl", true), BlurPath::Cpu},
      {unforced, none, BlurPath::Cpu},
      {BlurPath::Gpu, facts("llvmpipe (LLVM 15.0.6, 256 bits)"), BlurPath::Gpu},
      {BlurPath::Gpu, facts("virgl", true), BlurPath::Gpu},
      {BlurPath::Gpu, none, BlurPath::Cpu},
      {BlurPath::Cpu, facts("NVIDIA GeForce RTX 3060/PCIe/SSE2"), BlurPath::Cpu},
      {BlurPath::Cpu, none, BlurPath::Cpu},
  };
  for (const Case& c : cases) {
    const BlurPathChoice choice = chooseBlurPath(c.forced, c.facts);
    // A case without a forced path prints as -1 in the failure message.
    EXPECT_EQ(choice.path, c.expected) << c.facts.renderer << " forced " << (c.forced ? int(*c.forced) : -1);
    EXPECT_FALSE(choice.reason.empty());
  }
}

TEST(BlurPath, TheEnvironmentForcesEitherPath) {
  // Letter case does not matter, and an empty or unknown value counts as not forced, the same as
  // an unset variable.
  const struct {
    const char* value;
    std::optional<BlurPath> forced;
  } values[] = {{"cpu", BlurPath::Cpu}, {"GPU", BlurPath::Gpu}, {"", std::nullopt}, {"fast", std::nullopt},
                {nullptr, std::nullopt}};
  for (const auto& v : values) {
    ForcedPath path(v.value);
    EXPECT_EQ(forcedBlurPath(), v.forced) << (v.value ? v.value : "(unset)");
  }
}

// A pass on a thread of its own, as the plug-in's worker runs it: the result and the filter contexts alive
// while the thread still runs.
struct ThreadPass {
  cv::Mat result;
  int contextsDuring = 0;
};
ThreadPass passOnAThread(const gpufilter_test::BlurInputs& in) {
  ThreadPass pass;
  std::thread([&] {
    std::atomic<bool> stop{false};
    pass.result = blurBackground(in.photo, in.radius, in.matte, stop);
    // Counted before the release, while a context made by the pass would still be alive; after it
    // the count would be the same for either path.
    pass.contextsDuring = FilterContext::liveCount();
    FilterContext::releaseForThisThread();
  }).join();
  return pass;
}

TEST(BlurPath, APassTakesTheForcedPathAndKeepsNoContextOnTheCpu) {
  const auto in = gpufilter_test::levelBandInputs(300, 200, {0, 2, 4, 6, 8, 12}, 3);
  const cv::Mat onCpu = blurBackgroundOnCpu(in.photo, in.radius, in.matte);
  // Counts are compared with this starting value and not with 0, so contexts left by other tests
  // in the process do not matter.
  const int contextsBefore = FilterContext::liveCount();
  {
    ForcedPath path("cpu");
    const ThreadPass pass = passOnAThread(in);
    // The same CPU code runs on both sides, so the pictures must be identical, whereas the GPU
    // result further down may differ by one level.
    EXPECT_EQ(cv::norm(pass.result, onCpu, cv::NORM_INF), 0);
    EXPECT_EQ(pass.contextsDuring, contextsBefore) << "no OpenGL context for a CPU pass";
  }
  // The renderer is asked on a short-lived thread that releases its context, so the probe leaves
  // the count as it found it. facts stays empty if no context can be made.
  std::optional<RendererFacts> facts;
  std::thread([&] {
    if (const FilterContext* context = FilterContext::current()) facts = RendererFacts{true, context->renderer(), context->softwareDevice()};
    FilterContext::releaseForThisThread();
  }).join();
  // Placed after the CPU part, which needs no OpenGL and so is checked on machines without it too.
  if (!facts) GTEST_SKIP() << "no headless OpenGL";
  {
    ForcedPath path("gpu");
    const ThreadPass pass = passOnAThread(in);
    EXPECT_LE(cv::norm(pass.result, blurOnCpu(in.photo, in.radius, in.matte), cv::NORM_INF), 1);
    EXPECT_EQ(pass.contextsDuring, contextsBefore + 1) << "the GPU pass runs in the thread's own context";
  }
  {
    // Unforced, the renderer decides; a thread that blurs on the CPU keeps no context.
    ForcedPath path(nullptr);
    // The expected path comes from the same rule with the facts just probed, so the test holds on
    // hardware and software renderers alike: one extra context for the GPU, none for the CPU.
    const BlurPath expected = chooseBlurPath(std::nullopt, *facts).path;
    const ThreadPass pass = passOnAThread(in);
    EXPECT_LE(cv::norm(pass.result, onCpu, cv::NORM_INF), 1);
    EXPECT_EQ(pass.contextsDuring, contextsBefore + (expected == BlurPath::Gpu ? 1 : 0)) << facts->renderer;
  }
  // Each pass released its context before its thread ended, so the count must be back at the
  // start.
  EXPECT_EQ(FilterContext::liveCount(), contextsBefore);
}

}  // namespace
