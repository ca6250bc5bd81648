#include "kits/coreimage/CIContext.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <exception>

namespace coreimage {
namespace {

// A rectangle the drawing can work with: finite, of positive size, and every edge within the int range.
bool Fits(const CIRect& r) {
  const double values[] = {r.x, r.y, r.width, r.height, r.x + r.width, r.y + r.height};
  for (double v : values) {
    if (!std::isfinite(v) || v < double(INT_MIN) || v > double(INT_MAX)) return false;
  }
  return r.width > 0 && r.height > 0;
}

// A scale between the two rectangles whose inverse is finite too.
bool UsableScale(double s) { return std::isfinite(s) && s > 0 && std::isfinite(1.0 / s); }

// The bitmap pixels [first, last) whose centres lie in the continuous range [low, high), cut to 0 .. size.
void PixelsWithin(double low, double high, int size, int* first, int* last) {
  low = std::max(low, 0.0);
  high = std::min(high, double(size));
  *first = high > low ? int(std::ceil(low - 0.5)) : 0;
  *last = high > low ? int(std::ceil(high - 0.5)) : 0;
}

}  // namespace

bool CIContext::render(const CIImage& image, uint8_t* pixels, int width, int height, size_t stride,
                       const CIRect& in, const CIRect& from) const {
  if (pixels == nullptr || width <= 0 || height <= 0 || stride < size_t(width) * 4) return false;
  if (image.width() <= 0 || image.height() <= 0 || !Fits(in) || !Fits(from)) return false;
  const double sx = in.width / from.width;
  const double sy = in.height / from.height;
  if (!UsableScale(sx) || !UsableScale(sy)) return false;
  // What is drawn: the in-rectangle where the image lies under it, on the bitmap. Only those pixels are made,
  // however large the rectangles are.
  int left, right, top, bottom;
  PixelsWithin(std::max(in.x, in.x - from.x * sx), std::min(in.x + in.width, in.x + (image.width() - from.x) * sx),
               width, &left, &right);
  PixelsWithin(std::max(in.y, in.y - from.y * sy), std::min(in.y + in.height, in.y + (image.height() - from.y) * sy),
               height, &top, &bottom);
  if (right <= left || bottom <= top) return false;
  try {
    // Each drawn pixel's centre taken back into the image, sampled between its four nearest pixels.
    const cv::Matx23d toImage(1.0 / sx, 0, from.x + (left + 0.5 - in.x) / sx - 0.5,  //
                              0, 1.0 / sy, from.y + (top + 0.5 - in.y) / sy - 0.5);
    cv::Mat drawn;
    cv::warpAffine(image.pixels(), drawn, toImage, cv::Size(right - left, bottom - top),
                   cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    cv::Mat bitmap(height, width, CV_8UC4, pixels, stride);
    for (int y = top; y < bottom; ++y) {
      const uint8_t* src = drawn.ptr<uint8_t>(y - top);
      uint8_t* dst = bitmap.ptr<uint8_t>(y) + left * 4;
      for (int x = left; x < right; ++x, src += 4, dst += 4) {
        const unsigned keep = 255u - src[3];
        for (int c = 0; c < 4; ++c) dst[c] = uint8_t(std::min(255u, src[c] + (dst[c] * keep + 127u) / 255u));
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "coreimage: drawing failed: %s\n", e.what());
    return false;
  }
  return true;
}

}  // namespace coreimage
