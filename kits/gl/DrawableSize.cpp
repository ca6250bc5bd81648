/*
 * Combines two limits of the current OpenGL context, side by side.
 */
#include "kits/gl/DrawableSize.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace glkit {

DrawableSize largestDrawableSize() {
  GLint renderbuffer = 0, viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  // A renderbuffer limit of 16384 with viewports of 8192 x 32768 gives 8192 x 16384.
  return {std::max(0, std::min(renderbuffer, viewport[0])), std::max(0, std::min(renderbuffer, viewport[1]))};
}

}  // namespace glkit
