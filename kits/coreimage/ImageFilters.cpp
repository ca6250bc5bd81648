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

// std::nearbyint under the default rounding mode (to nearest, ties to even), without the library call: for
// |v| < 2^22, adding 1.5 x 2^23 leaves no fraction bits, so the sum is v rounded; subtracting it back is exact.
inline float roundToNearest(float v) {
  constexpr float kShift = 12582912.0f;
  return (v + kShift) - kShift;
}

uint8_t clampToAlpha(float v, uint8_t alpha) {
  const float r = roundToNearest(v);
  return r <= 0.0f ? 0 : r >= float(alpha) ? alpha : uint8_t(r);
}

// Adds to each colour channel the difference of two float pictures times a factor, kept within 0..alpha;
// alpha is copied. With one channel (kStep 1) the pictures give one amount a pixel for all its colour
// channels, with four (kStep 4) one a channel.
template <int kStep>
cv::Mat addToColour(const cv::Mat& in, const cv::Mat& sharp, const cv::Mat& blurred, float factor) {
  cv::Mat out(in.size(), CV_8UC4);
  cv::parallel_for_(cv::Range(0, in.rows), [&in, &sharp, &blurred, &out, factor](const cv::Range& rows) {
    // Locals, and every pixel read before it is written: the byte stores may alias anything, which would
    // otherwise be read again after each of them.
    const float f = factor;
    const int width = in.cols;
    for (int y = rows.start; y < rows.end; ++y) {
      const uint8_t* src = in.ptr<uint8_t>(y);
      const float* s = sharp.ptr<float>(y);
      const float* b = blurred.ptr<float>(y);
      uint8_t* dst = out.ptr<uint8_t>(y);
      for (int x = 0; x < width; ++x, src += 4, dst += 4, s += kStep, b += kStep) {
        // Everything is read before anything is stored.
        const uint8_t alpha = src[3];
        float v[3];
        for (int c = 0; c < 3; ++c) {
          const int k = kStep == 1 ? 0 : c;
          v[c] = src[c] + f * (s[k] - b[k]);
        }
        for (int c = 0; c < 3; ++c) dst[c] = clampToAlpha(v[c], alpha);
        dst[3] = alpha;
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
  cv::parallel_for_(cv::Range(0, in.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      const uint8_t* px = in.ptr<uint8_t>(y);
      float* l = luminance.ptr<float>(y);
      for (int x = 0; x < in.cols; ++x, px += 4) l[x] = 0.2126f * px[0] + 0.7152f * px[1] + 0.0722f * px[2];
    }
  });
  return addToColour<1>(in, luminance, gaussian(luminance, radius), sharpness);
}

cv::Mat UnsharpMaskFilter::apply(const cv::Mat& in) const {
  const float radius = value("inputRadius");
  const float intensity = value("inputIntensity");
  if (radius <= 0.0f || intensity == 0.0f) return in.clone();
  cv::Mat colour;
  in.convertTo(colour, CV_32FC4);
  return addToColour<4>(in, colour, gaussian(colour, radius), intensity);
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
