#pragma once
// An OpenGL view's context and framebuffer when the window is painted without GL: a context of the view's own,
// off screen (no window, no surface), drawing into a framebuffer object of the view's size with colour storage
// only: the program draws in two dimensions and never turns the depth or stencil test on, and a depth-stencil
// buffer as large as the view would cost four bytes a pixel for nothing. The view reads each new frame back and paints it with
// the rest of the window, so a paint covers only what changed and no window paint goes through GL at all.
// Main thread (the view's context lock).

#include <cstddef>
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
  // framebuffer bound), each side cut to what GL can draw (maxWidth, maxHeight); width() and height() then
  // tell the size made. A size of 0 leaves it without storage. False, with no storage and a size of 0, when
  // the driver refuses the storage or the framebuffer is not complete.
  bool resize(int width, int height);
  // The largest sides GL makes and draws (its renderbuffer and viewport limits); the context is current.
  int maxWidth() const;
  int maxHeight() const;
  // The bytes of storage the framebuffer's attachments hold now, as GL tells them (the context is current).
  size_t storageBytes() const;
  // Deletes the framebuffer and the context (everything the client made in it goes with it).
  void destroy();

  bool isCreated() const { return context_.isCreated(); }
  unsigned framebuffer() const { return framebuffer_; }
  // The size of the storage made (0 when there is none).
  int width() const { return width_; }
  int height() const { return height_; }
  // The size last asked of resize().
  int askedWidth() const { return askedWidth_; }
  int askedHeight() const { return askedHeight_; }
  const std::string& error() const { return context_.error(); }

 private:
  glkit::HeadlessContext context_;
  unsigned framebuffer_ = 0, color_ = 0;
  int width_ = 0, height_ = 0, askedWidth_ = 0, askedHeight_ = 0;
  bool complete_ = false;
};

}  // namespace appkit
