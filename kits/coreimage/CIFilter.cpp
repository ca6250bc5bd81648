#include "kits/coreimage/CIFilter.h"

#include "kits/coreimage/ImageFilters.h"

namespace coreimage {

std::unique_ptr<CIFilter> CIFilter::filterWithName(const std::string& name) {
  if (name == "CISharpenLuminance") return std::make_unique<SharpenLuminanceFilter>();
  if (name == "CIUnsharpMask") return std::make_unique<UnsharpMaskFilter>();
  if (name == "CIGaussianBlur") return std::make_unique<GaussianBlurFilter>();
  if (name == "CIColorInvert") return std::make_unique<ColorInvertFilter>();
  return nullptr;
}

bool CIFilter::setValue(const std::string& key, float value) {
  auto it = values_.find(key);
  if (it == values_.end()) return false;
  it->second = value;
  return true;
}

float CIFilter::value(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? 0.0f : it->second;
}

std::shared_ptr<CIImage> CIFilter::outputImage() const {
  if (input_ == nullptr) return nullptr;
  return CIImage::adopting(apply(input_->pixels()));
}

}  // namespace coreimage
