#include "kits/gpufilter/BackgroundBlur.h"
#include "kits/gpufilter/FilterContext.h"
#include "kits/gpufilter/ThreeInputBlurFilter.h"

#include "BlurInputs.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace gpufilter;
using gpufilter_test::BlurInputs;
using gpufilter_test::randomBlurInputs;

class BlurFilterTest : public testing::Test {
 protected:
  void SetUp() override {
    if (FilterContext::current() == nullptr) GTEST_SKIP() << "no headless OpenGL";
  }
  void TearDown() override { FilterContext::releaseForThisThread(); }

  static cv::Mat gpu(const BlurInputs& in) {
    std::atomic<bool> stop{false};
    return blurBackgroundOnGpu(in.photo, in.radius, in.matte, stop);
  }
};

int largestDifference(const cv::Mat& a, const cv::Mat& b) { return int(cv::norm(a, b, cv::NORM_INF)); }

TEST_F(BlurFilterTest, GpuMatchesTheCpuReferenceWithinOne) {
  struct Case {
    const char* what;
    int width, height, maxRadius;
  };
  // 200 x 150: radii up to 5 stay at or below 6 texels (step 1, fractional n); larger ones are spread over
  // c = 44 with fractional steps.
  for (Case c : {Case{"small radii", 200, 150, 5}, Case{"large radii", 200, 150, 40}, Case{"upright", 150, 200, 40}}) {
    SCOPED_TRACE(c.what);
    const BlurInputs in = randomBlurInputs(c.width, c.height, c.maxRadius, 11);
    const cv::Mat onGpu = gpu(in);
    const cv::Mat onCpu = blurOnCpu(in.photo, in.radius, in.matte);
    ASSERT_EQ(onGpu.size(), in.photo.size());
    ASSERT_EQ(onCpu.size(), in.photo.size());
    EXPECT_LE(largestDifference(onGpu, onCpu), 1);
    // The pass really blurs: away from the subject the result differs from the photo.
    EXPECT_GT(cv::norm(onCpu, in.photo, cv::NORM_L1) / onCpu.total(), 10.0);
  }
}

TEST_F(BlurFilterTest, SubjectAndZeroRadiusKeepThePhotoAndItsRowOrder) {
  // An asymmetric photo: a turn or a mirror would move these gradients.
  BlurInputs in = randomBlurInputs(61, 37, 30, 3);
  for (int y = 0; y < 37; ++y) {
    for (int x = 0; x < 61; ++x) in.photo.at<cv::Vec4b>(y, x) = cv::Vec4b(uint8_t(x * 4), uint8_t(y * 6), uint8_t(x * y % 256), 255);
  }
  cv::Mat subject = in.matte.clone();
  subject.setTo(cv::Scalar(0, 0, 0, 255));
  EXPECT_EQ(largestDifference(gpu({in.photo, in.radius, subject}), in.photo), 0);

  const cv::Mat noRadius = cv::Mat::zeros(in.radius.size(), CV_8UC1);
  const cv::Mat noMatte = cv::Mat::zeros(in.matte.size(), CV_8UC4);
  EXPECT_EQ(largestDifference(gpu({in.photo, noRadius, noMatte}), in.photo), 0);

  // Mixed: exactly the photo wherever the matte is above 0.999.
  const cv::Mat mixed = gpu(in);
  for (int y = 0; y < 37; ++y) {
    for (int x = 0; x < 61; ++x) {
      if (in.matte.at<cv::Vec4b>(y, x)[3] == 255) {
        ASSERT_EQ(mixed.at<cv::Vec4b>(y, x), in.photo.at<cv::Vec4b>(y, x));
      }
    }
  }
}

TEST_F(BlurFilterTest, RadiusGrowsWithBrightnessAndSubjectColourStaysOut) {
  // A 1472-pixel-wide strip: beyond radius 6 the disc is spread over c = 6 steps of r / 6. Radius byte 100
  // reaches 100.4 texels from a grey pixel, 100.4 x 1.56 = 156.6 from a white one, so a blue band 120 to 150
  // texels right of a white pixel is in its disc but not in that of the grey pixel beside it.
  BlurInputs in;
  in.photo = cv::Mat(13, 1472, CV_8UC4, cv::Scalar(128, 128, 128, 255));
  in.photo.col(700).setTo(cv::Scalar(255, 255, 255, 255));
  in.photo.colRange(820, 851).setTo(cv::Scalar(0, 0, 255, 255));
  in.radius = cv::Mat(13, 1472, CV_8UC1, cv::Scalar(100));
  in.matte = cv::Mat::zeros(13, 1472, CV_8UC4);
  cv::Mat out = gpu(in);
  EXPECT_LE(largestDifference(out, blurOnCpu(in.photo, in.radius, in.matte)), 1);
  const auto blueness = [&](int x) { return int(out.at<cv::Vec4b>(6, x)[2]) - int(out.at<cv::Vec4b>(6, x)[0]); };
  EXPECT_GT(blueness(700), 0) << "the bright pixel's wider disc reaches the band";
  EXPECT_EQ(blueness(710), 0) << "a grey pixel's disc stops short of it";
  EXPECT_GT(blueness(740), 0);

  // The same band as solid subject counts for nothing.
  in.matte.colRange(820, 851).setTo(cv::Scalar(0, 0, 0, 255));
  out = gpu(in);
  EXPECT_EQ(blueness(700), 0);
  EXPECT_EQ(blueness(740), 0);
}

TEST_F(BlurFilterTest, AStoppedPassGivesNoBackground) {
  const BlurInputs in = randomBlurInputs(200, 150, 5, 5);
  std::atomic<bool> stop{true};
  EXPECT_TRUE(blurBackground(in.photo, in.radius, in.matte, stop).empty());
  EXPECT_TRUE(blurOnCpu(in.photo, in.radius, in.matte, &stop).empty());
  // Raised while the reference runs (a pass long enough to be caught under way).
  const BlurInputs big = randomBlurInputs(1472, 981, 255, 6);
  std::atomic<bool> late{false};
  std::thread stopper([&] { late = true; });
  const cv::Mat result = blurOnCpu(big.photo, big.radius, big.matte, &late);
  stopper.join();
  EXPECT_TRUE(result.empty());
}

TEST_F(BlurFilterTest, InputsThatDisagreeAreRefused) {
  const BlurInputs in = randomBlurInputs(20, 10, 5, 1);
  std::atomic<bool> stop{false};
  const cv::Mat wrongSize = cv::Mat::zeros(9, 20, CV_8UC1);
  const cv::Mat wrongType = cv::Mat::zeros(10, 20, CV_8UC3);
  EXPECT_TRUE(blurBackground(in.photo, wrongSize, in.matte, stop).empty());
  EXPECT_TRUE(blurBackground(in.photo, in.radius, wrongType, stop).empty());
  EXPECT_TRUE(blurOnCpu(in.photo, wrongSize, in.matte).empty());
  EXPECT_TRUE(blurBackground(cv::Mat(), cv::Mat(), cv::Mat(), stop).empty());
}

TEST_F(BlurFilterTest, EveryPassMakesNewObjectsOverOneCompiledProgram) {
  ThreeInputBlurFilter first;
  ThreeInputBlurFilter second;
  ASSERT_TRUE(first.isValid());
  EXPECT_EQ(first.program(), second.program());
  GLuint otherThreadsProgram = 0;
  std::thread([&] {
    ThreeInputBlurFilter own;
    otherThreadsProgram = own.isValid() ? own.program() : 0;
    FilterContext::releaseForThisThread();
  }).join();
  EXPECT_NE(otherThreadsProgram, 0u);
  // Tiny pictures with large radii: their disc grid is the largest a fragment may walk.
  for (cv::Size size : {cv::Size(1, 1), cv::Size(1, 9), cv::Size(3, 2), cv::Size(73, 40)}) {
    BlurInputs in = randomBlurInputs(size.width, size.height, 255, 2);
    EXPECT_LE(largestDifference(gpu(in), blurOnCpu(in.photo, in.radius, in.matte)), 1) << size;
  }
}

}  // namespace
