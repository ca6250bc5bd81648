#pragma once
// An OpenGL view's context and framebuffer when the window is painted without GL: a context of the view's own,
// off screen (no window, no surface), drawing into a framebuffer object of the view's size with colour and
// depth-stencil storage, as the toolkit's GL area gives. The view reads each new frame back and paints it with
// the rest of the window, so a paint covers only what changed and no window paint goes through GL at all.
// Main thread (the view's context lock).

#include <string>

#include "kits/gl/HeadlessContext.h"

namespace appkit {

class OffscreenFramebuffer {
 public:
  OffscreenFramebuffer() = default;
  ~OffscreenFramebuffer();
  OffscreenFramebuffer(const OffscreenFramebuffer&) = delete;
  OffscreenFramebuffer& operator=(const OffscreenFramebuffer&) = delete;

  // Makes the context; false, with error() telling why, when the driver refuses.
  bool create();
  // Makes the context current with the framebuffer bound; false without a context.
  bool makeCurrent();
  // Makes the context current, leaving its bindings as they are.
  bool makeContextCurrent() { return context_.makeCurrent(); }
  bool isContextCurrent() const { return context_.isCurrent(); }
  // Gives the framebuffer storage of the size in pixels, after makeCurrent (the context current, the
  // framebuffer bound); a size of 0 leaves it without storage. False when the driver cannot make a complete
  // framebuffer of that size.
  bool resize(int width, int height);
  // Deletes the framebuffer and the context (everything the client made in it goes with it).
  void destroy();

  bool isCreated() const { return context_.isCreated(); }
  unsigned framebuffer() const { return framebuffer_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& error() const { return context_.error(); }

 private:
  glkit::HeadlessContext context_;
  unsigned framebuffer_ = 0, color_ = 0, depthStencil_ = 0;
  int width_ = 0, height_ = 0;
  bool complete_ = false;
};

}  // namespace appkit
