/*
 * Builds a framebuffer from a colour texture and a depth/stencil renderbuffer, and reads its
 * pixels back to the CPU. The fixture makes its context current before it creates the target, and
 * deletes the target before destroying the context, since both ends of the target's life issue GL
 * calls.
 */
#include "tests/support/GLTestFixture.h"

namespace testgl {

OffscreenTarget::OffscreenTarget(int width, int height) : width_(width), height_(height)
{
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    // Only level 0 is allocated; the default minifying filter expects mipmaps, so sampling this
    // texture would find it incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);

    glGenRenderbuffers(1, &depthStencil_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    // The framebuffer stays bound, and an incomplete one is only recorded here; SetUp() turns it
    // into a failure.
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glViewport(0, 0, width, height);
}

OffscreenTarget::~OffscreenTarget()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &depthStencil_);
    glDeleteTextures(1, &color_);
}

void OffscreenTarget::bind() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, width_, height_);
}

std::vector<std::uint8_t> OffscreenTarget::readPixels() const
{
    std::vector<std::uint8_t> out(static_cast<size_t>(width_) * height_ * 4);
    GLint previous = 0;
    // Only the read binding is saved and changed, so drawing continues into whatever framebuffer
    // the test has bound.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    // Keeps rows unpadded to match the buffer: at alignment 8, a width of 3 would take 16 bytes a
    // row, not 12. The setting is not restored.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return out;
}

std::vector<std::uint8_t> OffscreenTarget::pixel(int x, int y) const
{
    std::vector<std::uint8_t> out(4);
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return out;
}

void GLTestFixture::SetUp()
{
    // A failed assertion returns at once and skips the test body, but TearDown() still runs,
    // perhaps with target_ null, which delete accepts.
    ASSERT_TRUE(context_.create()) << context_.error();
    ASSERT_TRUE(context_.makeCurrent()) << context_.error();
    target_ = new OffscreenTarget(targetWidth(), targetHeight());
    ASSERT_TRUE(target_->isComplete()) << "off-screen framebuffer is incomplete";
    target_->bind();
}

void GLTestFixture::TearDown()
{
    if (context_.isCurrent()) {
        delete target_;
        target_ = nullptr;
    }
    context_.destroy();
}

}  // namespace testgl
