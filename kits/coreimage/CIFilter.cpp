/*
 * Looks filters up by name, holds their parameters and runs them. A value is checked and clamped
 * when it is set, and a subclass's apply reads it back through value once outputImage calls it.
 */
#include "kits/coreimage/CIFilter.h"

#include "kits/coreimage/ImageFilters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace coreimage {

CIFilter::CIFilter(std::string name, std::map<std::string, Parameter> parameters)
    : name_(std::move(name)), parameters_(std::move(parameters)) {
  for (const auto& [key, parameter] : parameters_) defaults_[key] = parameter.defaultValue;
  values_ = defaults_;
}

std::unique_ptr<CIFilter> CIFilter::filterWithName(const std::string& name) {
  if (name == "CISharpenLuminance") return std::make_unique<SharpenLuminanceFilter>();
  if (name == "CIUnsharpMask") return std::make_unique<UnsharpMaskFilter>();
  if (name == "CIGaussianBlur") return std::make_unique<GaussianBlurFilter>();
  if (name == "CIColorInvert") return std::make_unique<ColorInvertFilter>();
  return nullptr;
}

bool CIFilter::setValue(const std::string& key, float value) {
  auto it = values_.find(key);
  if (it == values_.end() || !std::isfinite(value)) return false;
  // Cannot throw: the constructor gives values_ the same keys as parameters_, and setDefaults
  // keeps them.
  const Parameter& range = parameters_.at(key);
  it->second = std::clamp(value, range.minimum, range.maximum);
  return true;
}

float CIFilter::value(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? 0.0f : it->second;
}

std::shared_ptr<CIImage> CIFilter::outputImage() const {
  if (input_ == nullptr) return nullptr;
  try {
    // The result is also null, with nothing logged, when apply returns an empty matrix or one that
    // is not CV_8UC4. OpenCV's exceptions derive from std::exception, so the catch below takes
    // them.
    return CIImage::adopting(apply(input_->pixels()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "coreimage: %s failed: %s\n", name_.c_str(), e.what());
    return nullptr;
  }
}

}  // namespace coreimage
