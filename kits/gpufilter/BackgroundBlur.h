#pragma once
// One background-blur pass as the preview runs it on its worker. Each pass picks its path (BlurPath.h): the
// GPU filter, or the CPU blur of the same rule where OpenGL renders in software or cannot be had.
//
// On the GPU: new picture sources and a new blur filter every pass (the program itself is compiled once per
// thread), the radius map packed into the alpha of an otherwise empty RGBA picture, the next frame captured.

#include <opencv2/core.hpp>

#include <atomic>

namespace gpufilter {

// photo, matte: CV_8UC4 of one size (the matte's alpha is used); radius: CV_8UC1 of that size, one byte of
// radius a pixel. The blurred background in the photo's row order, or an empty matrix when stop was raised
// during the pass or the inputs disagree. A GPU pass that fails is done again on the CPU.
cv::Mat blurBackground(const cv::Mat& photo, const cv::Mat& radius, const cv::Mat& matte,
                       const std::atomic<bool>& stop);

// The pass on the GPU alone, in the calling thread's filter context: empty also when no context can be made
// or the GPU fails.
cv::Mat blurBackgroundOnGpu(const cv::Mat& photo, const cv::Mat& radius, const cv::Mat& matte,
                            const std::atomic<bool>& stop);

}  // namespace gpufilter
