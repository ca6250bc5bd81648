#pragma once
// The background blur computed on the CPU, fast enough to stand in for the GPU where OpenGL renders in software:
// the shader's pixels (within one level of blurOnCpu, the reference) from row-wise prefix sums of the
// matte-weighted photo. A pixel's disc is a set of texel rows, each a few runs of adjacent texels, and a run's
// weighted sum is the difference of two prefix sums: two lookups a run instead of one a sample. All pixels of
// one radius byte share their disc (the rule's sample offsets do not depend on where the pixel lies); a pixel
// bright enough to widen its radius walks its own disc as the shader does. The rows are shared out over
// OpenCV's threads; the sums are exact in 32-bit integers.

#include <opencv2/core.hpp>

#include <atomic>

namespace gpufilter {

// photo: CV_8UC4; radius: CV_8UC1 of the same size; matte: CV_8UC4 of the same size (its alpha is used).
// An empty matrix when stop (if given) was raised during the pass or the inputs disagree.
cv::Mat blurBackgroundOnCpu(const cv::Mat& photo, const cv::Mat& radius, const cv::Mat& matte,
                            const std::atomic<bool>* stop = nullptr);

}  // namespace gpufilter
