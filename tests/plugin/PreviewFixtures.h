#pragma once
// Pictures for the preview tests: a textured photo, a cut-out subject, and the high-frequency energy
// (variance of the Laplacian) that tells sharp from blurred.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>

namespace plugin_test {

// Opaque RGBA: a gradient under fine random texture, so blurring and sharpening both show.
inline cv::Mat texturedPhoto(int width, int height, uint64_t seed = 5) {
  cv::RNG rng(seed);
  cv::Mat m(height, width, CV_8UC4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int base = width > 1 ? x * 160 / (width - 1) : 80;
      m.at<cv::Vec4b>(y, x) = cv::Vec4b(cv::saturate_cast<uint8_t>(base + rng.uniform(-40, 41)),
                                        cv::saturate_cast<uint8_t>(60 + y % 7 * 20 + rng.uniform(-40, 41)),
                                        cv::saturate_cast<uint8_t>(200 - base / 2 + rng.uniform(-40, 41)), 255);
    }
  return m;
}

// The photo premultiplied by an alpha that is 255 inside rect and 0 outside.
inline cv::Mat cutOut(const cv::Mat& photo, const cv::Rect& rect) {
  cv::Mat m = cv::Mat::zeros(photo.size(), CV_8UC4);
  photo(rect).copyTo(m(rect));
  return m;
}

inline double highFrequencyEnergy(const cv::Mat& rgba, const cv::Rect& part) {
  cv::Mat grey, lap;
  cv::cvtColor(rgba(part), grey, cv::COLOR_RGBA2GRAY);
  cv::Laplacian(grey, lap, CV_64F);
  cv::Scalar mean, dev;
  cv::meanStdDev(lap, mean, dev);
  return dev[0] * dev[0];
}

inline std::shared_ptr<const cv::Mat> share(const cv::Mat& m) { return std::make_shared<const cv::Mat>(m.clone()); }

}  // namespace plugin_test
