#include "kits/coreimage/ImageFilters.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace coreimage {
namespace {

cv::Mat gaussian(const cv::Mat& in, float sigma) {
  cv::Mat out;
  cv::GaussianBlur(in, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
  return out;
}

uint8_t clampToAlpha(float v, uint8_t alpha) {
  const float r = std::nearbyint(v);
  return r <= 0.0f ? 0 : r >= float(alpha) ? alpha : uint8_t(r);
}

// Adds delta(x, y, channel) to each colour channel, kept within 0..alpha; alpha is copied.
template <typename Delta>
cv::Mat addToColour(const cv::Mat& in, Delta delta) {
  cv::Mat out(in.size(), CV_8UC4);
  cv::parallel_for_(cv::Range(0, in.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      const uint8_t* src = in.ptr<uint8_t>(y);
      uint8_t* dst = out.ptr<uint8_t>(y);
      for (int x = 0; x < in.cols; ++x, src += 4, dst += 4) {
        for (int c = 0; c < 3; ++c) dst[c] = clampToAlpha(src[c] + delta(y, x, c), src[3]);
        dst[3] = src[3];
      }
    }
  });
  return out;
}

}  // namespace

cv::Mat SharpenLuminanceFilter::apply(const cv::Mat& in) const {
  const float sharpness = value("inputSharpness");
  const float radius = value("inputRadius");
  if (radius <= 0.0f || sharpness == 0.0f) return in.clone();
  cv::Mat luminance(in.size(), CV_32F);
  for (int y = 0; y < in.rows; ++y) {
    const uint8_t* px = in.ptr<uint8_t>(y);
    float* l = luminance.ptr<float>(y);
    for (int x = 0; x < in.cols; ++x, px += 4) l[x] = 0.2126f * px[0] + 0.7152f * px[1] + 0.0722f * px[2];
  }
  const cv::Mat blurred = gaussian(luminance, radius);
  return addToColour(in, [&](int y, int x, int) {
    return sharpness * (luminance.at<float>(y, x) - blurred.at<float>(y, x));
  });
}

cv::Mat UnsharpMaskFilter::apply(const cv::Mat& in) const {
  const float radius = value("inputRadius");
  const float intensity = value("inputIntensity");
  if (radius <= 0.0f || intensity == 0.0f) return in.clone();
  cv::Mat colour;
  in.convertTo(colour, CV_32FC4);
  const cv::Mat blurred = gaussian(colour, radius);
  return addToColour(in, [&](int y, int x, int c) {
    return intensity * (colour.at<cv::Vec4f>(y, x)[c] - blurred.at<cv::Vec4f>(y, x)[c]);
  });
}

cv::Mat GaussianBlurFilter::apply(const cv::Mat& in) const {
  const float radius = value("inputRadius");
  if (radius <= 0.0f) return in.clone();
  return gaussian(in, radius);
}

cv::Mat ColorInvertFilter::apply(const cv::Mat& in) const {
  cv::Mat out = in.clone();
  for (int y = 0; y < out.rows; ++y) {
    uint8_t* px = out.ptr<uint8_t>(y);
    for (int x = 0; x < out.cols; ++x, px += 4) {
      for (int c = 0; c < 3; ++c) px[c] = uint8_t(px[3] - std::min(px[c], px[3]));
    }
  }
  return out;
}

}  // namespace coreimage
