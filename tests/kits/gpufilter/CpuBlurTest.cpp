#include "kits/gpufilter/BlurRule.h"
#include "kits/gpufilter/CpuBackgroundBlur.h"
#include "kits/gpufilter/SharedDisc.h"
#include "kits/gpufilter/ThreeInputBlurFilter.h"

#include "BlurInputs.h"

#include <gtest/gtest.h>

#include <algorithm>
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
      // Beyond 8832 pixels a side the grid is the smallest, c = 1 (the rule's own would be 0, a step of r / 0).
      {"1 x 9000", [] { return randomBlurInputs(1, 9000, 255, 17); }},
      {"9000 x 1", [] { return randomBlurInputs(9000, 1, 255, 18); }},
  };
  cv::Scalar difference;  // the sum of fast - reference over every case, per channel
  double values = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BlurInputs in = c.make();
    const cv::Mat fast = blurBackgroundOnCpu(in.photo, in.radius, in.matte);
    const cv::Mat reference = blurOnCpu(in.photo, in.radius, in.matte);
    ASSERT_EQ(fast.size(), in.photo.size());
    ASSERT_EQ(fast.type(), CV_8UC4);
    EXPECT_LE(largestDifference(fast, reference), 1);
    cv::Mat signedDifference;
    cv::subtract(fast, reference, signedDifference, cv::noArray(), CV_32SC4);
    difference += cv::sum(signedDifference);
    values += double(fast.total());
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
  // The one level allowed is the float sums' rounding, either way about as often: a mean rounded down (or up)
  // everywhere would make a darker (or lighter) picture within one level too.
  for (int c = 0; c < 3; ++c) EXPECT_LT(std::abs(difference[c] / values), 0.02) << "channel " << c;
}

// A photo longer than 8832 pixels is blurred along its long side, on the grid of c = 1 (the pixel and one
// sample r texels either way on each axis; across a side of one pixel they fall on the pixel itself).
TEST(CpuBlur, APhotoOver8832PixelsLongIsBlurredAlongIt) {
  for (const cv::Size size : {cv::Size(1, 9000), cv::Size(9000, 1)}) {
    SCOPED_TRACE(size);
    BlurInputs in = uniformInputs(size.width, size.height, 40, 0, 31);
    in.photo.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) {
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[c] % 180);  // nothing bright enough to widen the radius
    });
    const cv::Mat out = blurBackgroundOnCpu(in.photo, in.radius, in.matte);
    ASSERT_EQ(out.size(), size);
    const cv::Mat photo = in.photo.reshape(4, 1), blurred = out.reshape(4, 1);
    const int reach = 40;  // floor(0.5 + 40 x 256 / 255)
    for (int i = reach; i < 9000 - reach; ++i) {
      for (int c = 0; c < 3; ++c) {
        const double mean = (3.0 * photo.at<cv::Vec4b>(i)[c] + photo.at<cv::Vec4b>(i - reach)[c] +
                             photo.at<cv::Vec4b>(i + reach)[c]) / 5.0;
        ASSERT_LE(std::abs(blurred.at<cv::Vec4b>(i)[c] - mean), 0.5 + 1e-3) << i << " channel " << c;
      }
    }
  }
}

// The samples of a shared disc as (dy, dx) offsets, each as often as it counts.
std::vector<std::pair<int, int>> samplesOf(const SharedDisc& disc) {
  std::vector<std::pair<int, int>> samples;
  for (const SharedDisc::Row& row : disc.rows) {
    for (int k = row.firstRun; k < row.firstRun + row.runCount; ++k) {
      const SharedDisc::Run& run = disc.runs[size_t(k)];
      for (int x = run.from; x < run.to; ++x) samples.insert(samples.end(), run.times, {row.dy, x});
    }
  }
  std::sort(samples.begin(), samples.end());
  return samples;
}

// The offsets from pixel (x, y) to the texels its own disc samples, unclamped, as the rule places them.
std::vector<std::pair<int, int>> walkedFrom(float r, const TexelAxis& across, const TexelAxis& down, int x, int y) {
  const blurrule::DiscWalk walk = blurrule::discWalkOf(r, across.texel, down.texel);
  std::vector<std::pair<int, int>> samples;
  blurrule::forEachDiscSample(walk, [&](float dx, float dy) {
    const int oy = blurrule::sampleTexel(down.centres[size_t(y)], down.texel, dy, walk.step, down.size) - y;
    const int ox = blurrule::sampleTexel(across.centres[size_t(x)], across.texel, dx, walk.step, across.size) - x;
    samples.emplace_back(oy, ox);
  });
  std::sort(samples.begin(), samples.end());
  return samples;
}

// A disc is shared only when every pixel's own walk samples the same offsets: near a texel's edge the float
// arithmetic can put one sample on either side depending on the pixel.
TEST(CpuBlur, ADiscIsSharedOnlyWhereEveryPixelSamplesItAlike) {
  struct Case {
    const char* what;
    int width, height, radiusByte;
    bool shared;
  };
  const Case cases[] = {
      // Longer side 99: c = 89, and byte 149's sample 83 steps away lies 1.5e-5 texels from a texel's edge,
      // 139 texels away for some pixels of a side of 10 and 140 for others.
      {"10 x 99, a sample on an edge across", 10, 99, 149, false},
      {"99 x 10, a sample on an edge down", 99, 10, 149, false},
      {"10 x 99, another radius", 10, 99, 40, true},
      {"120 x 80", 120, 80, 200, true},
      {"9 x 1", 9, 1, 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TexelAxis across(c.width, 1.0f / float(c.width)), down(c.height, 1.0f / float(c.height));
    const float r = blurrule::radiusOf(uint8_t(c.radiusByte), 0, 0, 0);
    SharedDisc disc;
    const bool built = disc.build(r, across, down, int(std::ceil(c.radiusByte * 256.0 / 255.0)) + 2);
    EXPECT_EQ(built, c.shared);
    if (!built) continue;
    const std::vector<std::pair<int, int>> shared = samplesOf(disc);
    for (int x = 0; x < c.width; ++x) ASSERT_EQ(walkedFrom(r, across, down, x, 0), shared) << "x " << x;
    for (int y = 0; y < c.height; ++y) ASSERT_EQ(walkedFrom(r, across, down, 0, y), shared) << "y " << y;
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
