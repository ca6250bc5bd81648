#include "kits/appkit/OffscreenFramebuffer.h"

#include <epoxy/gl.h>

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
  if (width == width_ && height == height_) return complete_;
  width_ = width;
  height_ = height;
  complete_ = false;
  if (width <= 0 || height <= 0) {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    return false;
  }
  GLint renderbuffer = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
  complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  return complete_;
}

void OffscreenFramebuffer::destroy() {
  if (!isCreated()) return;
  if (context_.makeCurrent()) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &color_);
    glDeleteRenderbuffers(1, &depthStencil_);
  }
  framebuffer_ = color_ = depthStencil_ = 0;
  width_ = height_ = 0;
  complete_ = false;
  context_.destroy();
}

}  // namespace appkit
