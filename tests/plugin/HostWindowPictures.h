#pragma once
// The photo the plug-in's window tests open.

#include <opencv2/core.hpp>

#include <random>

namespace plugin_test {

// A photo with a fine texture everywhere (2 x 2 grains of random brightness): a reddish ellipse (the subject,
// centred at (160, 130), half-axes 70 and 90) on a bluish ground. Opaque RGBA; the seed picks the grains.
inline cv::Mat subjectOnGround(int width, int height, unsigned seed) {
  cv::Mat photo(height, width, CV_8UC4);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> grain(0, 110);
  for (int y = 0; y < height; y += 2)
    for (int x = 0; x < width; x += 2) {
      const double ex = (x - 160) / 70.0, ey = (y - 130) / 90.0;
      const int g = grain(random);
      const bool subject = ex * ex + ey * ey <= 1.0;
      photo(cv::Rect(x, y, 2, 2)).setTo(subject ? cv::Scalar(140 + g, 30 + g / 2, 20, 255)
                                                : cv::Scalar(20, 50 + g / 2, 120 + g, 255));
    }
  return photo;
}

}  // namespace plugin_test
