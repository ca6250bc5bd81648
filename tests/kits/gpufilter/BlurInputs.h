#pragma once
// Random inputs for the background blur: a photo with bright patches, a radius map and a matte.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace gpufilter_test {

struct BlurInputs {
  cv::Mat photo;   // CV_8UC4
  cv::Mat radius;  // CV_8UC1
  cv::Mat matte;   // CV_8UC4, alpha used
};

// Radii up to maxRadius (bytes). The photo's top-right quarter is bright (brightness above 200/256), a disc in
// the middle is solid subject (matte 255) with a ring of 254 around it, the rest of the matte is random.
inline BlurInputs randomBlurInputs(int width, int height, int maxRadius, uint64_t seed) {
  cv::RNG rng(seed);
  BlurInputs in;
  in.photo.create(height, width, CV_8UC4);
  in.radius.create(height, width, CV_8UC1);
  in.matte.create(height, width, CV_8UC4);
  const double cx = width / 2.0, cy = height / 2.0, disc = std::min(width, height) / 5.0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      cv::Vec4b& p = in.photo.at<cv::Vec4b>(y, x);
      const bool bright = x >= width / 2 && y < height / 4;
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(bright ? rng.uniform(215, 256) : rng.uniform(0, 256));
      p[3] = uint8_t(rng.uniform(200, 256));
      in.radius.at<uint8_t>(y, x) = uint8_t(rng.uniform(0, maxRadius + 1));
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      const int a = d < disc ? 255 : d < disc + 2 ? 254 : rng.uniform(0, 3) == 0 ? 0 : rng.uniform(0, 256);
      in.matte.at<cv::Vec4b>(y, x) = cv::Vec4b(0, 0, 0, uint8_t(a));
    }
  }
  return in;
}

// Inputs like the plug-in's chain hands the blur: a photo of sky (its top-right corner bright enough to widen
// the radius), ground and noise; a soft-edged subject disc in the matte; radius bytes in bands of blur level
// (0 to 5) growing with the distance from the subject, level k having the radius byte levelRadius[k].
inline BlurInputs levelBandInputs(int width, int height, const std::array<int, 6>& levelRadius, uint64_t seed) {
  cv::RNG rng(seed);
  BlurInputs in;
  in.photo.create(height, width, CV_8UC4);
  in.radius.create(height, width, CV_8UC1);
  in.matte = cv::Mat::zeros(height, width, CV_8UC4);
  const double cx = width * 0.45, cy = height * 0.55, r0 = std::min(width, height) * 0.3;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool sky = y < height * 0.45;
      const bool bright = sky && x > width * 0.7;
      const int n = rng.uniform(-4, 5);
      const int red = bright ? 235 : sky ? 120 + x * 40 / width : 60;
      const int green = bright ? 240 : sky ? 180 - y * 20 / height : 140;
      const int blue = bright ? 250 : sky ? 230 : 50;
      in.photo.at<cv::Vec4b>(y, x) = cv::Vec4b(cv::saturate_cast<uint8_t>(red + n), cv::saturate_cast<uint8_t>(green + n),
                                               cv::saturate_cast<uint8_t>(blue + n), 255);
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      in.matte.at<cv::Vec4b>(y, x)[3] = cv::saturate_cast<uint8_t>((r0 + 3 - d) / 6 * 255);
      const int level = std::clamp(int((d - r0) / (r0 * 0.25)), 0, 5);
      in.radius.at<uint8_t>(y, x) = uint8_t(levelRadius[size_t(level)]);
    }
  }
  return in;
}

}  // namespace gpufilter_test
