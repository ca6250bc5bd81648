/*
 * Builds images from caller memory, which is copied, or from a finished matrix, which is shared by
 * reference count and so must not be written afterwards.
 */
#include "kits/coreimage/CIImage.h"

namespace coreimage {

std::shared_ptr<CIImage> CIImage::withPremultipliedRGBA(const uint8_t* pixels, int width, int height,
                                                        size_t stride) {
  if (pixels == nullptr || width <= 0 || height <= 0 || stride < size_t(width) * 4) return nullptr;
  cv::Mat wrapped(height, width, CV_8UC4, const_cast<uint8_t*>(pixels), stride);
  return std::shared_ptr<CIImage>(new CIImage(wrapped.clone()));
}

std::shared_ptr<CIImage> CIImage::withStraightRGBA(const uint8_t* pixels, int width, int height, size_t stride) {
  // Copying first lets the loop premultiply in place without touching the caller's pixels.
  std::shared_ptr<CIImage> image = withPremultipliedRGBA(pixels, width, height, stride);
  if (image == nullptr) return nullptr;
  cv::Mat& m = image->pixels_;
  for (int y = 0; y < m.rows; ++y) {
    uint8_t* px = m.ptr<uint8_t>(y);
    for (int x = 0; x < m.cols; ++x, px += 4) {
      // Adding 127 rounds to nearest: 201 at alpha 128 gives 25855 / 255 = 101, where plain
      // division would give 100.
      for (int c = 0; c < 3; ++c) px[c] = uint8_t((unsigned(px[c]) * px[3] + 127u) / 255u);
    }
  }
  return image;
}

std::shared_ptr<CIImage> CIImage::adopting(cv::Mat premultipliedRGBA) {
  if (premultipliedRGBA.empty() || premultipliedRGBA.type() != CV_8UC4) return nullptr;
  // A view into a larger matrix has gaps between rows; cloning packs them, as pixels() promises.
  if (!premultipliedRGBA.isContinuous()) premultipliedRGBA = premultipliedRGBA.clone();
  return std::shared_ptr<CIImage>(new CIImage(std::move(premultipliedRGBA)));
}

}  // namespace coreimage
