#include "kits/coreimage/CIContext.h"
#include "kits/coreimage/CIFilter.h"

#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/imgproc.hpp>

namespace {

using namespace coreimage;

// Premultiplied RGBA with texture (a checker of soft squares over noise) and alpha varying across it.
cv::Mat texturedPicture(int width, int height, bool opaque) {
  cv::Mat m(height, width, CV_8UC4);
  cv::RNG rng(7);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int a = opaque ? 255 : (x * 255) / (width - 1);
      const bool cell = ((x / 6) + (y / 6)) % 2 == 0;
      cv::Vec4b& px = m.at<cv::Vec4b>(y, x);
      for (int c = 0; c < 3; ++c) {
        const int straight = std::clamp((cell ? 170 : 60) + c * 20 + rng.uniform(-20, 21), 0, 255);
        px[c] = uint8_t((straight * a + 127) / 255);
      }
      px[3] = uint8_t(a);
    }
  }
  return m;
}

std::shared_ptr<CIImage> imageOf(const cv::Mat& m) {
  return CIImage::withPremultipliedRGBA(m.data, m.cols, m.rows, m.step);
}

std::shared_ptr<CIImage> filtered(const char* name, const std::shared_ptr<CIImage>& in,
                                  std::initializer_list<std::pair<const char*, float>> values = {}) {
  auto filter = CIFilter::filterWithName(name);
  EXPECT_NE(filter, nullptr) << name;
  if (filter == nullptr) return nullptr;
  filter->setInputImage(in);
  for (const auto& v : values) EXPECT_TRUE(filter->setValue(v.first, v.second));
  return filter->outputImage();
}

// The variance of the Laplacian of the luminance: how much fine detail a picture holds.
double detailEnergy(const cv::Mat& rgba) {
  cv::Mat grey, lap;
  cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
  cv::Laplacian(grey, lap, CV_64F);
  cv::Scalar mean, dev;
  cv::meanStdDev(lap, mean, dev);
  return dev[0] * dev[0];
}

TEST(CIFilter, MadeByNameWithItsOwnDefaults) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, float>> defaults;
  };
  const Case cases[] = {
      {"CISharpenLuminance", {{"inputSharpness", 2.0f}}},
      {"CIUnsharpMask", {{"inputRadius", 2.5f}, {"inputIntensity", 0.5f}}},
      {"CIColorInvert", {}},
  };
  for (const Case& c : cases) {
    auto filter = CIFilter::filterWithName(c.name);
    ASSERT_NE(filter, nullptr) << c.name;
    EXPECT_EQ(filter->name(), c.name);
    EXPECT_EQ(filter->outputImage(), nullptr) << "no input yet";
    for (const auto& d : c.defaults) {
      EXPECT_FLOAT_EQ(filter->value(d.first), d.second) << c.name << " " << d.first;
      EXPECT_TRUE(filter->setValue(d.first, 0.25f));
      EXPECT_FLOAT_EQ(filter->value(d.first), 0.25f);
      filter->setDefaults();
      EXPECT_FLOAT_EQ(filter->value(d.first), d.second);
    }
    EXPECT_FALSE(filter->setValue("inputNothing", 1.0f));
    EXPECT_FLOAT_EQ(filter->value("inputNothing"), 0.0f);
  }
  for (const char* unknown : {"", "CISharpen", "cisharpenluminance", "CIBoxBlur"}) {
    EXPECT_EQ(CIFilter::filterWithName(unknown), nullptr) << unknown;
  }
}

// Parameters come from outside: a value that is no number is refused, one beyond the range (a radius of 3e8
// made GaussianBlur throw, 1e6 ran for minutes) is held to it, and whatever is set, the output is a picture of
// the input's size.
TEST(CIFilter, ParametersAreRefusedOrHeldSoThatEveryOutputIsMade) {
  const auto input = imageOf(texturedPicture(24, 16, false));
  const float nan = std::nanf(""), inf = INFINITY;
  struct Case {
    const char* name;
    const char* key;
    float value;
    bool taken;
    float stored;
  } cases[] = {
      {"CIUnsharpMask", "inputRadius", nan, false, 2.5f},
      {"CIUnsharpMask", "inputRadius", -inf, false, 2.5f},
      {"CIUnsharpMask", "inputRadius", 3e8f, true, CIFilter::kMaxRadius},
      {"CIUnsharpMask", "inputRadius", 1e6f, true, CIFilter::kMaxRadius},
      {"CIUnsharpMask", "inputRadius", -4.0f, true, 0.0f},
      {"CIUnsharpMask", "inputIntensity", nan, false, 0.5f},
      {"CIUnsharpMask", "inputIntensity", 3e38f, true, 3e38f},
      {"CISharpenLuminance", "inputRadius", 1e30f, true, CIFilter::kMaxRadius},
      {"CISharpenLuminance", "inputSharpness", inf, false, 2.0f},
      {"CIGaussianBlur", "inputRadius", 3e8f, true, CIFilter::kMaxRadius},
      {"CIGaussianBlur", "inputRadius", nan, false, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.key + " " + std::to_string(c.value));
    auto filter = CIFilter::filterWithName(c.name);
    ASSERT_NE(filter, nullptr);
    filter->setInputImage(input);
    EXPECT_EQ(filter->setValue(c.key, c.value), c.taken);
    EXPECT_EQ(filter->value(c.key), c.stored);
    const auto out = filter->outputImage();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width(), 24);
    EXPECT_EQ(out->height(), 16);
  }
  // A negative radius is no radius: the input comes out as it went in.
  auto unsharp = CIFilter::filterWithName("CIUnsharpMask");
  unsharp->setInputImage(input);
  unsharp->setValue("inputRadius", -1.0f);
  EXPECT_EQ(cv::norm(unsharp->outputImage()->pixels(), input->pixels(), cv::NORM_INF), 0.0);
}

TEST(CIFilter, KeepsAlphaAndColourWithinAlphaAndLeavesTheInputAlone) {
  const cv::Mat picture = texturedPicture(64, 40, false);
  const auto input = imageOf(picture);
  for (const char* name : {"CISharpenLuminance", "CIUnsharpMask", "CIColorInvert"}) {
    SCOPED_TRACE(name);
    const auto out = filtered(name, input, {});
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->width(), 64);
    ASSERT_EQ(out->height(), 40);
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 64; ++x) {
        const cv::Vec4b o = out->pixels().at<cv::Vec4b>(y, x);
        ASSERT_EQ(o[3], picture.at<cv::Vec4b>(y, x)[3]) << x << "," << y;
        for (int c = 0; c < 3; ++c) ASSERT_LE(o[c], o[3]) << x << "," << y;
      }
    }
    EXPECT_EQ(cv::norm(input->pixels(), picture, cv::NORM_INF), 0.0);
  }
}

TEST(CIFilter, SharpeningRaisesDetailLeavesFlatColourAndStacks) {
  // Soft, mid-grey detail, so that sharpening has room before it clips.
  cv::Mat soft;
  cv::GaussianBlur(texturedPicture(120, 90, true), soft, cv::Size(0, 0), 1.2);
  soft.convertTo(soft, CV_8UC4, 0.5, 64);
  soft.reshape(1, soft.rows * soft.cols).col(3).setTo(255);
  const auto input = imageOf(soft);
  const double before = detailEnergy(input->pixels());
  const auto sharpened = filtered("CISharpenLuminance", input);
  const double sharp = detailEnergy(sharpened->pixels());
  EXPECT_GT(sharp, before * 1.5);
  EXPECT_GT(detailEnergy(filtered("CISharpenLuminance", input, {{"inputSharpness", 4.0f}})->pixels()), sharp);
  // Filters applied one after another stack.
  EXPECT_GT(detailEnergy(filtered("CIUnsharpMask", sharpened)->pixels()), sharp);
  EXPECT_GT(detailEnergy(filtered("CIUnsharpMask", input)->pixels()), before * 1.1);

  const cv::Mat flat(30, 20, CV_8UC4, cv::Scalar(90, 40, 10, 200));
  for (const char* name : {"CISharpenLuminance", "CIUnsharpMask"}) {
    EXPECT_EQ(cv::norm(filtered(name, imageOf(flat))->pixels(), flat, cv::NORM_INF), 0.0) << name;
  }
  EXPECT_EQ(cv::norm(filtered("CIUnsharpMask", input, {{"inputIntensity", 0.0f}})->pixels(), input->pixels(),
                     cv::NORM_INF),
            0.0);
}

TEST(CIFilter, SharpenLuminanceMovesAllChannelsAlike) {
  // A step from dark red to light blue: unclamped pixels change by the same amount in each channel.
  cv::Mat step(8, 16, CV_8UC4);
  for (int x = 0; x < 16; ++x) step.col(x).setTo(x < 8 ? cv::Scalar(120, 60, 60, 255) : cv::Scalar(100, 110, 160, 255));
  const cv::Mat out = filtered("CISharpenLuminance", imageOf(step), {{"inputSharpness", 0.5f}})->pixels();
  int changed = 0;
  for (int x = 0; x < 16; ++x) {
    const cv::Vec4b a = step.at<cv::Vec4b>(4, x), b = out.at<cv::Vec4b>(4, x);
    const int d0 = b[0] - a[0];
    changed += d0 != 0;
    for (int c = 1; c < 3; ++c) EXPECT_NEAR(b[c] - a[c], d0, 1) << "column " << x;
  }
  EXPECT_GT(changed, 0);
}

// Both sharpening filters move each colour channel by factor x (value - its Gaussian) and round to the nearest
// integer (ties to even), kept within 0..alpha: worked out here pixel by pixel with the library's rounding.
TEST(CIFilter, SharpeningFiltersRoundTheirRuleExactly) {
  const cv::Mat picture = texturedPicture(64, 48, false);
  cv::Mat luminance(picture.size(), CV_32F), colour;
  for (int y = 0; y < picture.rows; ++y)
    for (int x = 0; x < picture.cols; ++x) {
      const cv::Vec4b p = picture.at<cv::Vec4b>(y, x);
      luminance.at<float>(y, x) = 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
    }
  picture.convertTo(colour, CV_32FC4);
  struct Case {
    const char* name;
    float factor, radius;
    const cv::Mat& source;  // one value a pixel (luminance) or one a channel
  };
  for (const Case& k : {Case{"CISharpenLuminance", 2.0f, 1.69f, luminance}, Case{"CIUnsharpMask", 0.5f, 2.5f, colour}}) {
    cv::Mat blurred;
    cv::GaussianBlur(k.source, blurred, cv::Size(0, 0), k.radius, k.radius, cv::BORDER_REPLICATE);
    const cv::Mat out = filtered(k.name, imageOf(picture))->pixels();
    int moved = 0;
    for (int y = 0; y < picture.rows; ++y)
      for (int x = 0; x < picture.cols; ++x) {
        const cv::Vec4b p = picture.at<cv::Vec4b>(y, x);
        for (int c = 0; c < 3; ++c) {
          const int i = k.source.channels() == 1 ? 0 : c;
          const float delta = k.factor * (k.source.ptr<float>(y)[x * k.source.channels() + i] -
                                          blurred.ptr<float>(y)[x * k.source.channels() + i]);
          const float rounded = std::nearbyint(p[c] + delta);
          const int expected = rounded <= 0.0f ? 0 : rounded >= p[3] ? p[3] : int(rounded);
          ASSERT_EQ(out.at<cv::Vec4b>(y, x)[c], expected) << k.name << " at " << x << ", " << y << " channel " << c;
          moved += expected != p[c];
        }
        ASSERT_EQ(out.at<cv::Vec4b>(y, x)[3], p[3]);
      }
    EXPECT_GT(moved, 1000) << k.name;
  }
}

TEST(CIFilter, ColorInvertTurnsColourUnderTheSameAlpha) {
  cv::Mat px(1, 2, CV_8UC4);
  px.at<cv::Vec4b>(0, 0) = {10, 100, 0, 128};
  px.at<cv::Vec4b>(0, 1) = {0, 255, 30, 255};
  const cv::Mat out = filtered("CIColorInvert", imageOf(px))->pixels();
  EXPECT_EQ(out.at<cv::Vec4b>(0, 0), cv::Vec4b(118, 28, 128, 128));
  EXPECT_EQ(out.at<cv::Vec4b>(0, 1), cv::Vec4b(255, 0, 225, 255));
}

TEST(CIImage, PremultipliesStraightPixelsAndCopiesThem) {
  std::vector<uint8_t> straight = {200, 100, 0, 128, 9, 9, 9, 0, 1, 2, 3, 255, 0, 0, 0, 0};
  auto image = CIImage::withStraightRGBA(straight.data(), 1, 2, 8);  // rows 8 bytes apart: one pixel each
  ASSERT_NE(image, nullptr);
  straight[0] = 0;
  EXPECT_EQ(image->pixels().at<cv::Vec4b>(0, 0), cv::Vec4b(100, 50, 0, 128));
  EXPECT_EQ(image->pixels().at<cv::Vec4b>(1, 0), cv::Vec4b(1, 2, 3, 255));
  EXPECT_EQ(CIImage::withPremultipliedRGBA(straight.data(), 0, 1, 4), nullptr);
  EXPECT_EQ(CIImage::withPremultipliedRGBA(straight.data(), 2, 1, 4), nullptr);
  EXPECT_EQ(CIImage::withPremultipliedRGBA(nullptr, 1, 1, 4), nullptr);
}

TEST(CIContext, DrawsTheFromRectangleIntoTheInRectangleOverTheBitmap) {
  const cv::Mat picture = texturedPicture(20, 10, true);
  const auto image = imageOf(picture);
  CIContext context;
  cv::Mat bitmap(10, 20, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  ASSERT_TRUE(context.render(*image, bitmap.data, 20, 10, bitmap.step, {0, 0, 20, 10}, {0, 0, 20, 10}));
  EXPECT_EQ(cv::norm(bitmap, picture, cv::NORM_INF), 0.0);

  // The right half, doubled, into a bitmap twice as wide: each source column lands on two.
  cv::Mat wide(10, 20, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  ASSERT_TRUE(context.render(*image, wide.data, 20, 10, wide.step, {0, 0, 20, 10}, {10, 0, 10, 10}));
  EXPECT_LE(cv::norm(wide.col(8), picture.col(14), cv::NORM_INF), 40.0);

  // Half-transparent red over opaque blue: premultiplied source-over.
  const cv::Mat red(2, 2, CV_8UC4, cv::Scalar(128, 0, 0, 128));
  cv::Mat blue(2, 2, CV_8UC4, cv::Scalar(0, 0, 255, 255));
  ASSERT_TRUE(context.render(*imageOf(red), blue.data, 2, 2, blue.step, {0, 0, 2, 2}, {0, 0, 2, 2}));
  EXPECT_EQ(blue.at<cv::Vec4b>(1, 1), cv::Vec4b(128, 0, 127, 255));

  EXPECT_FALSE(context.render(*image, bitmap.data, 20, 10, bitmap.step, {0, 0, 0, 10}, {0, 0, 20, 10}));
  // Rectangles that are not finite or reach beyond the int range are refused, and a pair whose scale is no
  // finite number; nothing is drawn for them.
  const double nan = std::nan(""), inf = INFINITY;
  const CIRect whole{0, 0, 20, 10};
  struct Refused {
    const char* what;
    CIRect in, from;
  } refused[] = {
      {"not-a-number origin", {nan, 0, 20, 10}, whole},
      {"infinite width", whole, {0, 0, inf, 10}},
      {"origin at 1e14", {1e14, 0, 20, 10}, whole},
      {"origin at -1e22", whole, {-1e22, 0, 20, 10}},
      {"size of 1e22", {0, 0, 1e22, 1e22}, whole},
      {"right edge past the int range", {2147483000.0, 0, 1000, 10}, whole},
      {"scale beyond a double", {0, 0, 1e9, 10}, {0, 0, 1e-300, 10}},
      {"scale below a double", {0, 0, 1e-320, 10}, whole},
  };
  cv::Mat untouched(10, 20, CV_8UC4, cv::Scalar(1, 2, 3, 4));
  for (const Refused& r : refused) {
    EXPECT_FALSE(context.render(*image, untouched.data, 20, 10, untouched.step, r.in, r.from)) << r.what;
    EXPECT_EQ(cv::norm(untouched, cv::Mat(10, 20, CV_8UC4, cv::Scalar(1, 2, 3, 4)), cv::NORM_INF), 0.0)
        << r.what;
  }
  // A huge rectangle that does fit draws only what lands on the bitmap: at 1e8 bitmap pixels to the picture's
  // 20 columns and 10 rows, placed so that the bitmap lies on the middle of the picture's pixel (10, 5).
  cv::Mat zoomed(10, 20, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  ASSERT_TRUE(context.render(*image, zoomed.data, 20, 10, zoomed.step, {0.5 - 10.5 * 5e6, 0.5 - 5.5 * 1e7, 1e8, 1e8},
                             whole));
  const cv::Vec4b middle = picture.at<cv::Vec4b>(5, 10);
  EXPECT_EQ(cv::norm(zoomed, cv::Mat(10, 20, CV_8UC4, cv::Scalar(middle)), cv::NORM_INF), 0.0);

  EXPECT_FALSE(context.render(*image, bitmap.data, 20, 10, bitmap.step, {0, 0, 20, 10}, {30, 0, 5, 5}));
}

}  // namespace
