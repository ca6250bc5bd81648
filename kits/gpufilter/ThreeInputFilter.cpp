/*
 * Draws one full-size quad through the given fragment shader each time all three inputs have
 * delivered a frame. newFrameReady stores the textures and, once the last is in, calls render,
 * which draws into a texture the filter owns and, on request, reads the pixels back into
 * captured_. Input textures are only borrowed: the destructor deletes just the target and the
 * framebuffer. Without a program, drawing and setting uniforms do nothing.
 */
#include "kits/gpufilter/ThreeInputFilter.h"

#include "kits/gpufilter/FilterContext.h"

namespace gpufilter {
namespace {

const char* const kVertexShader = R"(#version 120
attribute vec4 position;
attribute vec2 inputTextureCoordinate;
varying vec2 textureCoordinate;
void main() {
  gl_Position = position;
  textureCoordinate = inputTextureCoordinate;
}
)";

}  // namespace

ThreeInputFilter::ThreeInputFilter(const std::string& fragmentShader) {
  FilterContext* context = FilterContext::current();
  if (context != nullptr) program_ = context->program(kVertexShader, fragmentShader);
}

ThreeInputFilter::~ThreeInputFilter() {
  if (target_ != 0) glDeleteTextures(1, &target_);
  if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
}

int ThreeInputFilter::uniformLocation(const char* name) const {
  return program_ != 0 ? glGetUniformLocation(program_, name) : -1;
}

void ThreeInputFilter::setFloatUniform(int location, float value) {
  // A location of -1, as uniformLocation gives for an unknown name, is dropped here. glUniform1f
  // writes to the program in use, so that is selected first.
  if (program_ == 0 || location < 0) return;
  glUseProgram(program_);
  glUniform1f(location, value);
}

void ThreeInputFilter::newFrameReady(GLuint texture, int width, int height, int inputIndex) {
  if (inputIndex < 0 || inputIndex > 2) return;
  textures_[inputIndex] = texture;
  ready_[inputIndex] = true;
  // Only input 0 sets the output size; the sizes given with inputs 1 and 2 are ignored.
  if (inputIndex == 0) {
    width_ = width;
    height_ = height;
  }
  if (ready_[0] && ready_[1] && ready_[2]) render();
}

void ThreeInputFilter::render() {
  // Cleared before the checks, so a draw that is skipped still uses up its three frames.
  ready_[0] = ready_[1] = ready_[2] = false;
  if (program_ == 0 || width_ <= 0 || height_ <= 0) return;
  // The target is reallocated only when the size changes, under the same texture and framebuffer
  // names.
  if (target_ == 0 || targetWidth_ != width_ || targetHeight_ != height_) {
    if (target_ == 0) glGenTextures(1, &target_);
    if (framebuffer_ == 0) glGenFramebuffers(1, &framebuffer_);
    glBindTexture(GL_TEXTURE_2D, target_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_, 0);
    targetWidth_ = width_;
    targetHeight_ = height_;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return;
  glViewport(0, 0, width_, height_);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glUseProgram(program_);
  static const char* const kSamplers[3] = {"inputImageTexture", "inputImageTexture2", "inputImageTexture3"};
  for (int i = 0; i < 3; ++i) {
    glActiveTexture(GL_TEXTURE0 + GLenum(i));
    glBindTexture(GL_TEXTURE_2D, textures_[i]);
    glUniform1i(glGetUniformLocation(program_, kSamplers[i]), i);
  }
  // Texture row 0 (the picture's first row) meets framebuffer row 0, which glReadPixels returns first.
  static const GLfloat kPositions[] = {-1.f, -1.f, 1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
  static const GLfloat kCoordinates[] = {0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 1.f};
  // With no buffer bound, the pointers below are read as client memory rather than as offsets into
  // a buffer.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kPositions);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, kCoordinates);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDisableVertexAttribArray(0);
  glDisableVertexAttribArray(1);
  // Counting down leaves unit 0 active.
  for (int i = 2; i >= 0; --i) {
    glActiveTexture(GL_TEXTURE0 + GLenum(i));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  if (captureNext_) {
    captureNext_ = false;
    captured_.create(height_, width_, CV_8UC4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, captured_.data);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

cv::Mat ThreeInputFilter::imageFromCurrentFramebuffer() {
  cv::Mat image = captured_;
  // Dropping the member's reference makes the next capture allocate its own pixels instead of
  // writing over the image handed out.
  captured_ = cv::Mat();
  return image;
}

}  // namespace gpufilter
