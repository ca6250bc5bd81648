#pragma once
// A screen shot of a widget as an OpenCV image, for window tests that measure what the display shows.

#include <opencv2/core.hpp>

#include "tests/kits/appkit/ScreenPixel.h"

namespace synth {

// The shot's pixels as opaque RGBA.
inline cv::Mat pixelsOf(const ScreenShot& shot) {
  cv::Mat m(shot.height(), shot.width(), CV_8UC4);
  for (int y = 0; y < m.rows; ++y)
    for (int x = 0; x < m.cols; ++x) {
      const auto p = shot.at(x, y);
      m.at<cv::Vec4b>(y, x) = cv::Vec4b(p[0], p[1], p[2], 255);
    }
  return m;
}

}  // namespace synth
