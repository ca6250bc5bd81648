#pragma once
// The background blur as a three-input shader filter: input 1 the photo, input 2 the blur radius in the
// alpha channel (a byte v is v x 256 / 255 texels), input 3 the matte in the alpha channel. Every output
// pixel p of the photo P, radius A and matte T (texel sizes tw, th):
//  - r = A(p) x 256; a pixel brighter than 200/256 (b = 0.3 R + 0.6 G + 0.1 B) gets r + (b - 200/256) x 256 x r / 100;
//  - matte above 0.999: the photo's pixel as it is;
//  - beyond a radius of 6 the disc is sampled on at most (2c + 1)^2 points, c = floor(8832 / longer side)
//    (at most 120, for pictures under 74 pixels a side; at least 1, for pictures over 8832), spread to the full
//    radius by step = r / c (then r = c); otherwise step = 1;
//  - with n = 2r + 1, for i = 0, 1, ... while i < n^2: oy = floor(i / n), ox = i - oy n, d = (ox - r, oy - r);
//    inside the disc (|d| <= r) the photo at p + d x step x (tw, th) counts with weight 1 - T there;
//  - colour = weighted mean (the photo's own colour when all weights are 0), alpha = the photo's.
// The samples are taken NEAREST, clamped to the edge. blurOnCpu computes the same rule sample by sample in the
// same float arithmetic (BlurRule.h): the reference that the GPU and the fast CPU blur (CpuBackgroundBlur.h)
// are held to.

#include "kits/gpufilter/ThreeInputFilter.h"

#include <opencv2/core.hpp>

#include <atomic>

namespace gpufilter {

extern const char* const kThreeInputBlurFragmentShaderString;

class ThreeInputBlurFilter : public ThreeInputFilter {
 public:
  ThreeInputBlurFilter();

  void setTexelWidth(float value);
  void setTexelHeight(float value);
  float texelWidth() const { return texelWidth_; }
  float texelHeight() const { return texelHeight_; }

 private:
  int texelWidthUniform_ = -1;
  int texelHeightUniform_ = -1;
  float texelWidth_ = 0;
  float texelHeight_ = 0;
};

// photo: CV_8UC4; radius: CV_8UC1 of the same size; matte: CV_8UC4 of the same size (its alpha is used).
// Rows are checked against stop (when given) as they are done: a stopped run returns an empty matrix, as do
// inputs that disagree.
cv::Mat blurOnCpu(const cv::Mat& photo, const cv::Mat& radius, const cv::Mat& matte,
                  const std::atomic<bool>* stop = nullptr);

}  // namespace gpufilter
