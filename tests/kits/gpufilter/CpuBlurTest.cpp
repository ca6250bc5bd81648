#include "kits/gpufilter/CpuBackgroundBlur.h"
#include "kits/gpufilter/ThreeInputBlurFilter.h"

#include "BlurInputs.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using namespace gpufilter;
using gpufilter_test::BlurInputs;
using gpufilter_test::levelBandInputs;
using gpufilter_test::randomBlurInputs;

int largestDifference(const cv::Mat& a, const cv::Mat& b) { return int(cv::norm(a, b, cv::NORM_INF)); }

BlurInputs uniformInputs(int width, int height, int radius, int matte, uint64_t seed) {
  BlurInputs in = randomBlurInputs(width, height, 0, seed);
  in.radius.setTo(radius);
  in.matte.setTo(cv::Scalar(0, 0, 0, matte));
  return in;
}

// The CPU blur against the reference of the shader's rule: within one level in every channel, on inputs like
// the chain's and on the edges of the rule.
TEST(CpuBlur, MatchesTheReferenceWithinOne) {
  struct Case {
    const char* what;
    std::function<BlurInputs()> make;
  };
  const std::vector<Case> cases = {
      // The fast pass (736 wide: beyond radius 6 the disc is spread over c = 12) with the levels as radii; the
      // full pass (1472 wide, c = 6) with two pixels a level, level 5 a fifth more; a stronger blur.
      {"fast pass", [] { return levelBandInputs(736, 490, {0, 1, 2, 3, 4, 5}, 1); }},
      {"full pass", [] { return levelBandInputs(1472, 240, {0, 2, 4, 6, 8, 12}, 2); }},
      {"strong full pass", [] { return levelBandInputs(1472, 160, {0, 7, 14, 21, 28, 42}, 3); }},
      {"upright", [] { return levelBandInputs(240, 400, {0, 3, 6, 9, 12, 18}, 4); }},
      // Every radius on every pixel, the ring of matte 254 round the solid subject, bright corners.
      {"random small radii", [] { return randomBlurInputs(200, 150, 5, 11); }},
      {"random large radii", [] { return randomBlurInputs(200, 150, 40, 12); }},
      {"random upright", [] { return randomBlurInputs(150, 200, 40, 13); }},
      {"radius 0", [] { return uniformInputs(120, 80, 0, 0, 5); }},
      {"largest radius", [] { return uniformInputs(120, 80, 255, 0, 6); }},
      {"largest radius, random matte", [] { return randomBlurInputs(120, 80, 255, 7); }},
      {"all subject", [] { return uniformInputs(120, 80, 30, 255, 8); }},
      {"all background", [] { return uniformInputs(120, 80, 30, 0, 9); }},
      {"1 x 1", [] { return randomBlurInputs(1, 1, 255, 10); }},
      {"1 x 9", [] { return randomBlurInputs(1, 9, 255, 14); }},
      {"9 x 1", [] { return randomBlurInputs(9, 1, 40, 15); }},
      {"73 x 40, the largest grid", [] { return randomBlurInputs(73, 40, 255, 16); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BlurInputs in = c.make();
    const cv::Mat fast = blurBackgroundOnCpu(in.photo, in.radius, in.matte);
    const cv::Mat reference = blurOnCpu(in.photo, in.radius, in.matte);
    ASSERT_EQ(fast.size(), in.photo.size());
    ASSERT_EQ(fast.type(), CV_8UC4);
    EXPECT_LE(largestDifference(fast, reference), 1);
    // Solid subject is the photo as it is.
    cv::Mat subject = cv::Mat::zeros(in.photo.size(), CV_8UC1);
    for (int y = 0; y < in.photo.rows; ++y) {
      for (int x = 0; x < in.photo.cols; ++x) subject.at<uint8_t>(y, x) = in.matte.at<cv::Vec4b>(y, x)[3] == 255;
    }
    cv::Mat photoOnSubject, fastOnSubject;
    in.photo.copyTo(photoOnSubject, subject);
    fast.copyTo(fastOnSubject, subject);
    EXPECT_EQ(largestDifference(photoOnSubject, fastOnSubject), 0);
  }
}

TEST(CpuBlur, ReallyBlursAndKeepsThePhotosAlpha) {
  const BlurInputs in = levelBandInputs(736, 490, {0, 1, 2, 3, 4, 5}, 21);
  const cv::Mat out = blurBackgroundOnCpu(in.photo, in.radius, in.matte);
  std::vector<cv::Mat> photo, blurred;
  cv::split(in.photo, photo);
  cv::split(out, blurred);
  EXPECT_EQ(largestDifference(photo[3], blurred[3]), 0);
  // The noise of the photo is gone where level 5 blurs.
  const cv::Rect corner(0, 0, 40, 40);
  cv::Scalar mean, spreadIn, spreadOut;
  cv::meanStdDev(photo[1](corner), mean, spreadIn);
  cv::meanStdDev(blurred[1](corner), mean, spreadOut);
  EXPECT_LT(spreadOut[0], spreadIn[0] / 3);
}

TEST(CpuBlur, AStoppedPassAndInputsThatDisagreeGiveNothing) {
  const BlurInputs in = levelBandInputs(736, 490, {0, 1, 2, 3, 4, 5}, 22);
  std::atomic<bool> stop{true};
  EXPECT_TRUE(blurBackgroundOnCpu(in.photo, in.radius, in.matte, &stop).empty());
  // Raised while the pass runs (a pass long enough to be caught under way).
  const BlurInputs big = randomBlurInputs(1472, 981, 255, 23);
  std::atomic<bool> late{false};
  std::thread stopper([&] { late = true; });
  const cv::Mat result = blurBackgroundOnCpu(big.photo, big.radius, big.matte, &late);
  stopper.join();
  EXPECT_TRUE(result.empty());

  EXPECT_TRUE(blurBackgroundOnCpu(in.photo, cv::Mat::zeros(9, 20, CV_8UC1), in.matte).empty());
  EXPECT_TRUE(blurBackgroundOnCpu(in.photo, in.radius, cv::Mat::zeros(490, 736, CV_8UC3)).empty());
  EXPECT_TRUE(blurBackgroundOnCpu(cv::Mat(), cv::Mat(), cv::Mat()).empty());
}

}  // namespace
