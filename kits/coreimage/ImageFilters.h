#pragma once
// The filters behind CIFilter::filterWithName, on OpenCV.

#include <cfloat>

#include "kits/coreimage/CIFilter.h"

namespace coreimage {

// The ranges of the filters' parameters.
inline CIFilter::Parameter radiusParameter(float defaultValue) { return {defaultValue, 0.0f, CIFilter::kMaxRadius}; }
inline CIFilter::Parameter amountParameter(float defaultValue) { return {defaultValue, -FLT_MAX, FLT_MAX}; }

// Sharpens the luminance only: every colour channel of a pixel moves by the same amount,
// inputSharpness x (Y - Gaussian(Y, inputRadius)), so hue and saturation stay.
class SharpenLuminanceFilter : public CIFilter {
 public:
  SharpenLuminanceFilter()
      : CIFilter("CISharpenLuminance",
                 {{"inputSharpness", amountParameter(2.0f)}, {"inputRadius", radiusParameter(1.69f)}}) {}

 protected:
  cv::Mat apply(const cv::Mat& in) const override;
};

// Each colour channel c becomes c + inputIntensity x (c - Gaussian(c, inputRadius)).
class UnsharpMaskFilter : public CIFilter {
 public:
  UnsharpMaskFilter()
      : CIFilter("CIUnsharpMask",
                 {{"inputRadius", radiusParameter(2.5f)}, {"inputIntensity", amountParameter(0.5f)}}) {}

 protected:
  cv::Mat apply(const cv::Mat& in) const override;
};

// A Gaussian of standard deviation inputRadius over all four channels (so alpha is blurred too); the edge
// pixels extend outwards.
class GaussianBlurFilter : public CIFilter {
 public:
  GaussianBlurFilter() : CIFilter("CIGaussianBlur", {{"inputRadius", radiusParameter(10.0f)}}) {}

 protected:
  cv::Mat apply(const cv::Mat& in) const override;
};

// The colour turned to its opposite under the same alpha.
class ColorInvertFilter : public CIFilter {
 public:
  ColorInvertFilter() : CIFilter("CIColorInvert", {}) {}

 protected:
  cv::Mat apply(const cv::Mat& in) const override;
};

}  // namespace coreimage
