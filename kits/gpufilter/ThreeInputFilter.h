#pragma once
// A shader filter of three inputs. The fragment shader samples "inputImageTexture", "inputImageTexture2" and
// "inputImageTexture3" at the varying "textureCoordinate"; it renders once all three inputs have a new frame,
// at the first input's size, into a framebuffer of its own. A frame asked for beforehand with
// useNextFrameForImageCapture() is kept for imageFromCurrentFramebuffer(), rows in the inputs' order.
// Lives on the thread whose FilterContext is current; the program comes from that context's cache.

#include "kits/gpufilter/FilterInput.h"

#include <opencv2/core.hpp>

#include <string>

namespace gpufilter {

class ThreeInputFilter : public FilterInput {
 public:
  explicit ThreeInputFilter(const std::string& fragmentShader);
  ~ThreeInputFilter() override;
  ThreeInputFilter(const ThreeInputFilter&) = delete;
  ThreeInputFilter& operator=(const ThreeInputFilter&) = delete;

  // False when there is no current FilterContext or the shader did not compile.
  bool isValid() const { return program_ != 0; }
  GLuint program() const { return program_; }
  int uniformLocation(const char* name) const;
  void setFloatUniform(int location, float value);

  void newFrameReady(GLuint texture, int width, int height, int inputIndex) override;

  void useNextFrameForImageCapture() { captureNext_ = true; }
  // The captured frame as CV_8UC4 (empty when none was captured); hands it over.
  cv::Mat imageFromCurrentFramebuffer();

 private:
  void render();

  GLuint program_ = 0;
  GLuint textures_[3] = {0, 0, 0};
  bool ready_[3] = {false, false, false};
  int width_ = 0;
  int height_ = 0;
  GLuint framebuffer_ = 0;
  GLuint target_ = 0;
  int targetWidth_ = 0;
  int targetHeight_ = 0;
  bool captureNext_ = false;
  cv::Mat captured_;
};

}  // namespace gpufilter
