#pragma once
// A picture as a filter source: its RGBA pixels uploaded into a texture sampled NEAREST and clamped to the
// edge, handed to its targets when processed. Texture row 0 is the picture's first row, so a filter's output
// comes back in the inputs' row order. Lives on the thread whose FilterContext is current.

#include "kits/gpufilter/FilterInput.h"

#include <opencv2/core.hpp>

#include <utility>
#include <vector>

namespace gpufilter {

class PictureSource {
 public:
  // rgba: CV_8UC4. Needs a current FilterContext; isValid() is false when the upload failed or the picture
  // is empty.
  explicit PictureSource(const cv::Mat& rgba);
  ~PictureSource();
  PictureSource(const PictureSource&) = delete;
  PictureSource& operator=(const PictureSource&) = delete;

  bool isValid() const { return texture_ != 0; }
  int width() const { return width_; }
  int height() const { return height_; }

  void addTarget(FilterInput* target, int inputIndex) { targets_.emplace_back(target, inputIndex); }
  void removeAllTargets() { targets_.clear(); }
  // Hands the texture to every target.
  void processImage();

 private:
  GLuint texture_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::pair<FilterInput*, int>> targets_;
};

}  // namespace gpufilter
