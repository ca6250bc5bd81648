/*
 * Uploads a picture into a texture the object owns and passes that texture, with its size and slot
 * number, to the registered targets. A texture name of 0 marks a failed source, for which
 * processImage does nothing.
 */
#include "kits/gpufilter/PictureSource.h"

namespace gpufilter {

PictureSource::PictureSource(const cv::Mat& rgba) {
  if (rgba.empty() || rgba.type() != CV_8UC4) return;
  // A row length of 0 below means tightly packed rows, so a matrix with gaps between rows is
  // copied first.
  const cv::Mat pixels = rgba.isContinuous() ? rgba : rgba.clone();
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // The default minifying filter expects mipmaps, and only level 0 is uploaded.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pixels.cols, pixels.rows, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &texture_);
    texture_ = 0;
    return;
  }
  width_ = pixels.cols;
  height_ = pixels.rows;
}

PictureSource::~PictureSource() {
  if (texture_ != 0) glDeleteTextures(1, &texture_);
}

void PictureSource::processImage() {
  if (texture_ == 0) return;
  for (const auto& target : targets_) target.first->newFrameReady(texture_, width_, height_, target.second);
}

}  // namespace gpufilter
