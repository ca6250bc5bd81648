#include "document/CoreImageHelpers.h"

#include <opencv2/core.hpp>

#include "kits/coreimage/CIFilter.h"

CIImageRef CICreateCIImage(const uint8_t* rgba, int width, int height) {
  if (rgba == nullptr || width <= 0 || height <= 0) return nullptr;
  // The buffer stores its bottom row first, an image its top row first: the image takes a turned copy it
  // owns (the platform's ARGB bitmap step is only a channel order; the image's own order is RGBA).
  const cv::Mat buffer(height, width, CV_8UC4, const_cast<uint8_t*>(rgba));
  cv::Mat turned;
  cv::flip(buffer, turned, 0);
  std::shared_ptr<coreimage::CIImage> image = coreimage::CIImage::adopting(std::move(turned));
  std::unique_ptr<coreimage::CIFilter> blur = coreimage::CIFilter::filterWithName("CIGaussianBlur");
  if (image == nullptr || blur == nullptr) return nullptr;
  blur->setInputImage(std::move(image));
  blur->setValue("inputRadius", 30.0f);
  std::shared_ptr<coreimage::CIImage> out = blur->outputImage();
  return out ? new std::shared_ptr<coreimage::CIImage>(std::move(out)) : nullptr;
}

void CIDestroyCIImage(CIImageRef image) { delete image; }
