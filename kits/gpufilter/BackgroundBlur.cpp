#include "kits/gpufilter/BackgroundBlur.h"

#include "kits/gpufilter/FilterContext.h"
#include "kits/gpufilter/PictureSource.h"
#include "kits/gpufilter/ThreeInputBlurFilter.h"

namespace gpufilter {
namespace {

bool stopped(const std::atomic<bool>& stop) { return stop.load(std::memory_order_acquire); }

}  // namespace

cv::Mat blurBackground(const cv::Mat& photo, const cv::Mat& radius, const cv::Mat& matte,
                       const std::atomic<bool>& stop) {
  if (photo.empty() || photo.type() != CV_8UC4 || radius.type() != CV_8UC1 || matte.type() != CV_8UC4 ||
      radius.size() != photo.size() || matte.size() != photo.size() || stopped(stop)) {
    return cv::Mat();
  }
  if (FilterContext::current() == nullptr) return blurOnCpu(photo, radius, matte, &stop);

  const int w = photo.cols;
  const int h = photo.rows;
  ThreeInputBlurFilter filter;
  if (!filter.isValid()) return cv::Mat();
  filter.setTexelWidth(1.0f / float(w));
  filter.setTexelHeight(1.0f / float(h));
  if (stopped(stop)) return cv::Mat();
  PictureSource photoSource(photo);
  photoSource.addTarget(&filter, 0);

  cv::Mat radiusPicture(h, w, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  for (int y = 0; y < h; ++y) {
    if (stopped(stop)) return cv::Mat();
    const uint8_t* src = radius.ptr<uint8_t>(y);
    uint8_t* dst = radiusPicture.ptr<uint8_t>(y);
    for (int x = 0; x < w; ++x) dst[x * 4 + 3] = src[x];
  }
  PictureSource radiusSource(radiusPicture);
  PictureSource matteSource(matte);
  if (!photoSource.isValid() || !radiusSource.isValid() || !matteSource.isValid()) return cv::Mat();
  radiusSource.addTarget(&filter, 1);
  radiusSource.processImage();
  if (stopped(stop)) return cv::Mat();
  matteSource.addTarget(&filter, 2);
  matteSource.processImage();
  if (stopped(stop)) return cv::Mat();
  filter.useNextFrameForImageCapture();
  photoSource.processImage();
  cv::Mat result = filter.imageFromCurrentFramebuffer();
  if (stopped(stop)) return cv::Mat();
  return result;
}

}  // namespace gpufilter
