#pragma once
// The filters behind CIFilter::filterWithName, on OpenCV.

#include "kits/coreimage/CIFilter.h"

namespace coreimage {

// Sharpens the luminance only: every colour channel of a pixel moves by the same amount,
// inputSharpness x (Y - Gaussian(Y, inputRadius)), so hue and saturation stay.
class SharpenLuminanceFilter : public CIFilter {
 public:
  SharpenLuminanceFilter() : CIFilter("CISharpenLuminance", {{"inputSharpness", 2.0f}, {"inputRadius", 1.69f}}) {}

 protected:
  cv::Mat apply(const cv::Mat& in) const override;
};

// Each colour channel c becomes c + inputIntensity x (c - Gaussian(c, inputRadius)).
class UnsharpMaskFilter : public CIFilter {
 public:
  UnsharpMaskFilter() : CIFilter("CIUnsharpMask", {{"inputRadius", 2.5f}, {"inputIntensity", 0.5f}}) {}

 protected:
  cv::Mat apply(const cv::Mat& in) const override;
};

// A Gaussian of standard deviation inputRadius over all four channels (so alpha is blurred too); the edge
// pixels extend outwards.
class GaussianBlurFilter : public CIFilter {
 public:
  GaussianBlurFilter() : CIFilter("CIGaussianBlur", {{"inputRadius", 10.0f}}) {}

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
