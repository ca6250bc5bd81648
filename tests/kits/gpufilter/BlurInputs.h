#pragma once
// Random inputs for the background blur: a photo with bright patches, a radius map and a matte.

#include <opencv2/core.hpp>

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

}  // namespace gpufilter_test
