#pragma once
// One background-blur pass as the preview runs it on its worker: new picture sources and a new blur filter
// every pass (the program itself is compiled once per thread), the radius map packed into the alpha of an
// otherwise empty RGBA picture, the next frame captured. Without an OpenGL context on the calling thread
// the CPU reference computes the same rule.

#include <opencv2/core.hpp>

#include <atomic>

namespace gpufilter {

// photo, matte: CV_8UC4 of one size (the matte's alpha is used); radius: CV_8UC1 of that size, one byte of
// radius a pixel. The blurred background in the photo's row order, or an empty matrix when stop was raised
// during the pass, the inputs disagree or the GPU failed.
cv::Mat blurBackground(const cv::Mat& photo, const cv::Mat& radius, const cv::Mat& matte,
                       const std::atomic<bool>& stop);

}  // namespace gpufilter
