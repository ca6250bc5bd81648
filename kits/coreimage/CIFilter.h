#pragma once
// Filters of the Core Image stand-in, made by name. A filter holds its input image and its numeric
// parameters under Core Image's keys; a new filter starts from its own defaults. Every filter works on
// premultiplied colour, leaves alpha as it is and keeps each colour channel at or below alpha.
//
// Known names: "CISharpenLuminance" (inputSharpness 2.0, inputRadius 1.69: sharpens the luminance only),
// "CIUnsharpMask" (inputRadius 2.5, inputIntensity 0.5), "CIGaussianBlur" (inputRadius 10),
// "CIColorInvert" (no parameters). Every radius lies within 0 .. kMaxRadius; the amounts take any finite value.
//
// Parameters come from outside (documents, controls): a value that is not finite is refused, one outside
// the parameter's range is held to it, and a filter that fails (OpenCV throws) gives no output instead of
// throwing past this kit.

#include "kits/coreimage/CIImage.h"

#include <map>
#include <memory>
#include <string>

namespace coreimage {

class CIFilter {
 public:
  // Radii beyond this (pixels) would make the Gaussian's kernel, and its time, grow without bound.
  static constexpr float kMaxRadius = 100.0f;

  // A parameter's own default and the range its values are held to.
  struct Parameter {
    float defaultValue;
    float minimum;
    float maximum;
  };
  virtual ~CIFilter() = default;

  // Null for a name no filter answers to.
  static std::unique_ptr<CIFilter> filterWithName(const std::string& name);

  const std::string& name() const { return name_; }

  void setInputImage(std::shared_ptr<const CIImage> image) { input_ = std::move(image); }
  const std::shared_ptr<const CIImage>& inputImage() const { return input_; }

  // Puts every parameter back to the filter's own default.
  void setDefaults() { values_ = defaults_; }
  // False (and nothing changes) for a key the filter does not have or a value that is not finite; a value
  // outside the parameter's range is stored held to it.
  bool setValue(const std::string& key, float value);
  // The parameter's value; 0 for a key the filter does not have.
  float value(const std::string& key) const;
  bool hasKey(const std::string& key) const { return defaults_.count(key) != 0; }

  // The input filtered with the current parameters, made anew on every call; null without an input or when
  // the filter failed (logged).
  std::shared_ptr<CIImage> outputImage() const;

 protected:
  CIFilter(std::string name, std::map<std::string, Parameter> parameters);
  // in: CV_8UC4 premultiplied. Returns the new premultiplied pixels of the same size.
  virtual cv::Mat apply(const cv::Mat& in) const = 0;

 private:
  std::string name_;
  std::map<std::string, Parameter> parameters_;
  std::map<std::string, float> defaults_;
  std::map<std::string, float> values_;
  std::shared_ptr<const CIImage> input_;
};

}  // namespace coreimage
