#ifndef QUELLANE_KITS_GL_DRAWABLE_SIZE_H
#define QUELLANE_KITS_GL_DRAWABLE_SIZE_H

namespace glkit {

struct DrawableSize {
  int width = 0;
  int height = 0;
};

// The largest frame buffer the current context can draw into whole: each side the smaller of the largest
// renderbuffer and the largest viewport. The caller has a context current.
DrawableSize largestDrawableSize();

}  // namespace glkit

#endif
