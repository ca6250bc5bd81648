#pragma once
// Filters of the Core Image stand-in, made by name. A filter holds its input image and its numeric
// parameters under Core Image's keys; a new filter starts from its own defaults. Every filter works on
// premultiplied colour, leaves alpha as it is and keeps each colour channel at or below alpha.
//
// Known names: "CISharpenLuminance" (inputSharpness 2.0, inputRadius 1.69: sharpens the luminance only),
// "CIUnsharpMask" (inputRadius 2.5, inputIntensity 0.5), "CIGaussianBlur" (inputRadius 10),
// "CIColorInvert" (no parameters).

#include "kits/coreimage/CIImage.h"

#include <map>
#include <memory>
#include <string>

namespace coreimage {

class CIFilter {
 public:
  virtual ~CIFilter() = default;

  // Null for a name no filter answers to.
  static std::unique_ptr<CIFilter> filterWithName(const std::string& name);

  const std::string& name() const { return name_; }

  void setInputImage(std::shared_ptr<const CIImage> image) { input_ = std::move(image); }
  const std::shared_ptr<const CIImage>& inputImage() const { return input_; }

  // Puts every parameter back to the filter's own default.
  void setDefaults() { values_ = defaults_; }
  // False (and nothing changes) for a key the filter does not have.
  bool setValue(const std::string& key, float value);
  // The parameter's value; 0 for a key the filter does not have.
  float value(const std::string& key) const;
  bool hasKey(const std::string& key) const { return defaults_.count(key) != 0; }

  // The input filtered with the current parameters, made anew on every call; null without an input.
  std::shared_ptr<CIImage> outputImage() const;

 protected:
  CIFilter(std::string name, std::map<std::string, float> defaults)
      : name_(std::move(name)), defaults_(std::move(defaults)), values_(defaults_) {}
  // in: CV_8UC4 premultiplied. Returns the new premultiplied pixels of the same size.
  virtual cv::Mat apply(const cv::Mat& in) const = 0;

 private:
  std::string name_;
  std::map<std::string, float> defaults_;
  std::map<std::string, float> values_;
  std::shared_ptr<const CIImage> input_;
};

}  // namespace coreimage
