#include "kits/appkit/OffscreenFramebuffer.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "kits/gl/DrawableSize.h"

namespace appkit {

OffscreenFramebuffer::~OffscreenFramebuffer() { destroy(); }

bool OffscreenFramebuffer::create() {
  if (isCreated()) return true;
  if (!context_.create()) return false;
  if (!context_.makeCurrent()) {
    context_.destroy();
    return false;
  }
  glGenFramebuffers(1, &framebuffer_);
  glGenRenderbuffers(1, &color_);
  glGenRenderbuffers(1, &depthStencil_);
  return true;
}

bool OffscreenFramebuffer::makeCurrent() {
  if (!isCreated() || !context_.makeCurrent()) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  return true;
}

bool OffscreenFramebuffer::resize(int width, int height) {
  if (!isCreated()) return false;
  if (width == askedWidth_ && height == askedHeight_) return complete_;
  askedWidth_ = width;
  askedHeight_ = height;
  // A view larger than GL can draw gets the largest framebuffer GL makes; the view shows that much.
  const glkit::DrawableSize largest = glkit::largestDrawableSize();
  width = std::min(width, largest.width);
  height = std::min(height, largest.height);
  width_ = height_ = 0;
  complete_ = false;
  if (width <= 0 || height <= 0) {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    return false;
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  GLint renderbuffer = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  // A storage GL refused (too large, out of memory) leaves the old one in place: the size is not taken.
  bool made = glGetError() == GL_NO_ERROR;
  glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  made = glGetError() == GL_NO_ERROR && made;
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, made ? color_ : 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, made ? depthStencil_ : 0);
  if (!made || glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  width_ = width;
  height_ = height;
  complete_ = true;
  return true;
}

int OffscreenFramebuffer::maxWidth() const { return glkit::largestDrawableSize().width; }

int OffscreenFramebuffer::maxHeight() const { return glkit::largestDrawableSize().height; }

void OffscreenFramebuffer::destroy() {
  if (!isCreated()) return;
  if (context_.makeCurrent()) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &color_);
    glDeleteRenderbuffers(1, &depthStencil_);
  }
  framebuffer_ = color_ = depthStencil_ = 0;
  width_ = height_ = askedWidth_ = askedHeight_ = 0;
  complete_ = false;
  context_.destroy();
}

}  // namespace appkit
