#pragma once
// What a picture source hands its texture to: a filter input slot.

#include <epoxy/gl.h>

namespace gpufilter {

class FilterInput {
 public:
  virtual ~FilterInput() = default;
  // A new frame of width x height is ready in texture for the given input (0 first). The texture stays
  // valid until its source is destroyed.
  virtual void newFrameReady(GLuint texture, int width, int height, int inputIndex) = 0;
};

}  // namespace gpufilter
