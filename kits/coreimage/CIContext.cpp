#include "kits/coreimage/CIContext.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace coreimage {

bool CIContext::render(const CIImage& image, uint8_t* pixels, int width, int height, size_t stride,
                       const CIRect& in, const CIRect& from) const {
  if (pixels == nullptr || width <= 0 || height <= 0 || stride < size_t(width) * 4) return false;
  if (in.width <= 0 || in.height <= 0 || from.width <= 0 || from.height <= 0) return false;
  // The source rectangle mapped onto the bitmap's pixel grid, then cut to what both hold.
  const double sx = in.width / from.width;
  const double sy = in.height / from.height;
  const cv::Rect sourcePart = cv::Rect(int(std::floor(from.x)), int(std::floor(from.y)),
                                       int(std::ceil(from.x + from.width) - std::floor(from.x)),
                                       int(std::ceil(from.y + from.height) - std::floor(from.y))) &
                              cv::Rect(0, 0, image.width(), image.height());
  if (sourcePart.empty()) return false;
  const int left = int(std::lround(in.x + (sourcePart.x - from.x) * sx));
  const int top = int(std::lround(in.y + (sourcePart.y - from.y) * sy));
  const int right = int(std::lround(in.x + (sourcePart.x + sourcePart.width - from.x) * sx));
  const int bottom = int(std::lround(in.y + (sourcePart.y + sourcePart.height - from.y) * sy));
  if (right <= left || bottom <= top) return false;
  cv::Mat drawn;
  const cv::Mat source = image.pixels()(sourcePart);
  if (right - left == source.cols && bottom - top == source.rows) {
    drawn = source;
  } else {
    cv::resize(source, drawn, cv::Size(right - left, bottom - top), 0, 0, cv::INTER_LINEAR);
  }
  const cv::Rect target = cv::Rect(left, top, right - left, bottom - top) & cv::Rect(0, 0, width, height);
  if (target.empty()) return false;
  cv::Mat bitmap(height, width, CV_8UC4, pixels, stride);
  for (int y = target.y; y < target.y + target.height; ++y) {
    const uint8_t* src = drawn.ptr<uint8_t>(y - top) + (target.x - left) * 4;
    uint8_t* dst = bitmap.ptr<uint8_t>(y) + target.x * 4;
    for (int x = 0; x < target.width; ++x, src += 4, dst += 4) {
      const unsigned keep = 255u - src[3];
      for (int c = 0; c < 4; ++c) dst[c] = uint8_t(std::min(255u, src[c] + (dst[c] * keep + 127u) / 255u));
    }
  }
  return true;
}

}  // namespace coreimage
