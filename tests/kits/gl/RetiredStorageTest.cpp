#include "kits/gl/RetiredStorage.h"
#include "tests/support/GLTestFixture.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <malloc.h>

#include <array>
#include <cstddef>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// The bytes handed out by the allocator and not yet freed: the sanitizer's count where one replaces glibc's
// allocator (its quarantine keeps freed blocks mapped, so the process's memory would not show a free), glibc's
// otherwise.
long long allocatedBytes()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#endif
}

class RetiredStorage : public testgl::GLTestFixture {
protected:
    int targetWidth() const override { return 8; }
    int targetHeight() const override { return 8; }
};

// It runs between two frames of a client that keeps its own state: everything it sets is given back, and the
// client's picture is untouched.
TEST_F(RetiredStorage, LeavesTheClientsStateAndPictureAsTheyWere)
{
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const std::vector<std::uint8_t> picture = readPixels();
    GLuint renderbuffer = 0, readFramebuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glGenFramebuffers(1, &readFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 4, 4);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glClearColor(0.5f, 0.25f, 0.75f, 1);

    glkit::releaseRetiredStorage();

    GLint draw = 0, read = 0, bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLint>(target().framebuffer()), draw);
    EXPECT_EQ(static_cast<GLint>(readFramebuffer), read);
    EXPECT_EQ(static_cast<GLint>(renderbuffer), bound);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    std::array<GLboolean, 4> mask{};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask.data());
    EXPECT_EQ((std::array<GLboolean, 4>{GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE}), mask);
    std::array<GLfloat, 4> colour{};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour.data());
    EXPECT_EQ((std::array<GLfloat, 4>{0.5f, 0.25f, 0.75f, 1}), colour);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());

    glBindFramebuffer(GL_READ_FRAMEBUFFER, target().framebuffer());
    EXPECT_EQ(picture, readPixels());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &readFramebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
}

// A view-sized texture drawn into and deleted: the driver keeps its storage in the finished batch that drew it
// until it draws again, and the release gives it back to the allocator. One batch: the release reaches the
// first idle batch whatever the machine's load, and how far past it a run of clears walks depends on timing.
TEST_F(RetiredStorage, GivesBackADeletedTextureItsFinishedBatchHolds)
{
    constexpr int kSide = 2048;
    constexpr long long kTextureBytes = 4LL * kSide * kSide;
    glkit::releaseRetiredStorage();  // the batches it walks through are made before the count
    const long long before = allocatedBytes();

    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glViewport(0, 0, kSide, kSide);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    target().bind();
    glDeleteFramebuffers(1, &framebuffer);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    const long long held = allocatedBytes() - before;
    ASSERT_GE(held, kTextureBytes) << "the driver gave the texture back by itself";

    glkit::releaseRetiredStorage();
    EXPECT_LT(allocatedBytes() - before, kTextureBytes / 8) << "held before the release: " << held;
}

// A program whose view has no context (none made yet, or a GPU's toolkit context) calls it all the same.
TEST_F(RetiredStorage, DoesNothingWithoutACurrentContext)
{
    context().releaseCurrent();
    glkit::releaseRetiredStorage();
    ASSERT_TRUE(context().makeCurrent());
}

}  // namespace
