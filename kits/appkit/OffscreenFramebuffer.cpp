/*
 * Gives drawing a target without a window: a framebuffer with one colour renderbuffer, in a GL
 * context of its own. The order is create(), makeCurrent(), then resize(), since resize attaches
 * storage to whichever framebuffer is bound and does not bind its own. A failed resize leaves size
 * 0 and an incomplete state, and drawing needs a resize that returned true.
 */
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
    // A failed create() leaves no context behind.
    context_.destroy();
    return false;
  }
  glGenFramebuffers(1, &framebuffer_);
  glGenRenderbuffers(1, &color_);
  return true;
}

bool OffscreenFramebuffer::makeCurrent() {
  if (!isCreated() || !context_.makeCurrent()) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  return true;
}

bool OffscreenFramebuffer::resize(int width, int height) {
  if (!isCreated()) return false;
  // Compares the size asked for, not the size made: if 20000 was cut to 16384, asking for 20000
  // again still matches and allocates nothing. A repeated request that failed before returns false
  // again without a new try.
  if (width == askedWidth_ && height == askedHeight_) return complete_;
  askedWidth_ = width;
  askedHeight_ = height;
  // A view larger than GL can draw gets the largest framebuffer GL makes; the view shows that much.
  const glkit::DrawableSize largest = glkit::largestDrawableSize();
  width = std::min(width, largest.width);
  height = std::min(height, largest.height);
  // Cleared before the work, so each failing return below leaves no stale size.
  width_ = height_ = 0;
  complete_ = false;
  if (width <= 0 || height <= 0) {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    return false;
  }
  // Empties errors left by earlier calls, so the check after the allocation tells of that call
  // alone.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLint renderbuffer = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  // A storage GL refused (too large, out of memory) leaves the old one in place: the size is not taken.
  const bool made = glGetError() == GL_NO_ERROR;
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
  // Name 0 detaches, so after a refused allocation the old storage is no longer drawn to.
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, made ? color_ : 0);
  if (!made || glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  width_ = width;
  height_ = height;
  complete_ = true;
  return true;
}

int OffscreenFramebuffer::maxWidth() const { return glkit::largestDrawableSize().width; }

int OffscreenFramebuffer::maxHeight() const { return glkit::largestDrawableSize().height; }

// Asks GL what is attached instead of using width_ and height_, so depth or stencil buffers that
// this class did not attach count too. The context must be current; the caller's framebuffer and
// renderbuffer bindings are put back.
size_t OffscreenFramebuffer::storageBytes() const {
  if (!isCreated()) return 0;
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  size_t bytes = 0;
  for (const GLenum attachment : {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}) {
    GLint type = GL_NONE, name = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_RENDERBUFFER) continue;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    // A depth-stencil buffer is attached at both points: counted once.
    if (attachment == GL_STENCIL_ATTACHMENT) {
      GLint depthName = 0;
      glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                            &depthName);
      // With no depth buffer depthName stays 0, so a stencil buffer on its own is counted.
      if (depthName == name) continue;
    }
    GLint renderbuffer = 0, width = 0, height = 0, bits = 0, channel = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(name));
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    for (const GLenum size : {GL_RENDERBUFFER_RED_SIZE, GL_RENDERBUFFER_GREEN_SIZE, GL_RENDERBUFFER_BLUE_SIZE,
                              GL_RENDERBUFFER_ALPHA_SIZE, GL_RENDERBUFFER_DEPTH_SIZE, GL_RENDERBUFFER_STENCIL_SIZE}) {
      glGetRenderbufferParameteriv(GL_RENDERBUFFER, size, &channel);
      bits += channel;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
    // Bits are rounded up to whole bytes per pixel: 100x50 in RGBA8 is 32 bits, 4 bytes, 20000 in
    // all. The cast comes first so that the product is computed in size_t.
    bytes += static_cast<size_t>(width) * height * ((bits + 7) / 8);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
  return bytes;
}

void OffscreenFramebuffer::destroy() {
  if (!isCreated()) return;
  if (context_.makeCurrent()) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &color_);
  }
  framebuffer_ = color_ = 0;
  // The asked size must go too: otherwise, after a new create(), a resize to the old size would
  // match and return early with no storage made.
  width_ = height_ = askedWidth_ = askedHeight_ = 0;
  complete_ = false;
  context_.destroy();
}

}  // namespace appkit
