#pragma once
// The image of the Core Image stand-in: premultiplied 8-bit RGBA pixels it owns, rows top first. Filters
// read one and make a new one; an image never changes once made, so it may be shared between filters.

#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>

namespace coreimage {

class CIImage {
 public:
  // Copies width x height premultiplied RGBA pixels whose rows lie stride bytes apart. Null for an empty
  // size or no pixels.
  static std::shared_ptr<CIImage> withPremultipliedRGBA(const uint8_t* pixels, int width, int height,
                                                        size_t stride);
  // The same from straight-alpha pixels, premultiplied on the way in.
  static std::shared_ptr<CIImage> withStraightRGBA(const uint8_t* pixels, int width, int height, size_t stride);
  // Takes over an 8-bit four-channel matrix of premultiplied RGBA (the filters' own results).
  static std::shared_ptr<CIImage> adopting(cv::Mat premultipliedRGBA);

  int width() const { return pixels_.cols; }
  int height() const { return pixels_.rows; }
  // CV_8UC4, premultiplied RGBA, continuous.
  const cv::Mat& pixels() const { return pixels_; }

 private:
  explicit CIImage(cv::Mat pixels) : pixels_(std::move(pixels)) {}
  cv::Mat pixels_;
};

}  // namespace coreimage
