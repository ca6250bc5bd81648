#include "kits/gl/RetiredStorage.h"
#include "tests/support/GLTestFixture.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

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

// A program whose view has no context (none made yet, or a GPU's toolkit context) calls it all the same.
TEST_F(RetiredStorage, DoesNothingWithoutACurrentContext)
{
    context().releaseCurrent();
    glkit::releaseRetiredStorage();
    ASSERT_TRUE(context().makeCurrent());
}

}  // namespace
