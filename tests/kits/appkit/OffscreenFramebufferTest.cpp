#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "kits/appkit/OffscreenFramebuffer.h"

using appkit::OffscreenFramebuffer;

namespace {

// The colour of the framebuffer's pixel at (x, y), GL's bottom-left origin.
std::array<unsigned char, 4> pixelAt(int x, int y) {
  std::array<unsigned char, 4> p{};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
  return p;
}

}  // namespace

TEST(OffscreenFramebuffer, ASizeBeyondGLsLimitsIsMadeAsLargeAsGLDrawsAndSaysSo) {
  OffscreenFramebuffer fb;
  ASSERT_TRUE(fb.create()) << fb.error();
  ASSERT_TRUE(fb.makeCurrent());
  GLint renderbuffer = 0, viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  const int widest = std::min(renderbuffer, viewport[0]);
  EXPECT_EQ(fb.maxWidth(), widest);
  EXPECT_EQ(fb.maxHeight(), std::min(renderbuffer, viewport[1]));

  ASSERT_TRUE(fb.resize(100, 80));
  struct Case {
    int width, height;  // asked
    bool made;
    int madeWidth, madeHeight;
  };
  for (const Case& c : {Case{widest + 1, 64, true, widest, 64}, Case{100, 80, true, 100, 80},
                        Case{64, widest + 7, true, 64, std::min(renderbuffer, viewport[1])},
                        Case{0, 80, false, 0, 0}, Case{320, 200, true, 320, 200}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(fb.resize(c.width, c.height), c.made);
    EXPECT_EQ(fb.width(), c.madeWidth);
    EXPECT_EQ(fb.height(), c.madeHeight);
    EXPECT_EQ(fb.askedWidth(), c.width);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    if (!c.made) continue;
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    // What was made is there to its last pixel.
    glViewport(0, 0, fb.width(), fb.height());
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const auto corner = pixelAt(fb.width() - 1, fb.height() - 1);
    EXPECT_EQ(corner[0], 255);
    EXPECT_EQ(corner[1], 0);
  }
  fb.destroy();
}

// The program draws in two dimensions: the framebuffer holds its colour and nothing more, four bytes a pixel at
// each size it takes, and a smaller size after a larger one holds no more than its own.
TEST(OffscreenFramebuffer, HoldsColourStorageOnlyAtEachSizeItTakes) {
  OffscreenFramebuffer fb;
  ASSERT_TRUE(fb.create()) << fb.error();
  ASSERT_TRUE(fb.makeCurrent());
  for (const auto& size : {std::array<int, 2>{320, 200}, {1280, 720}, {320, 200}}) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    ASSERT_TRUE(fb.resize(size[0], size[1]));
    EXPECT_EQ(fb.storageBytes(), static_cast<size_t>(size[0]) * size[1] * 4);
  }
  fb.destroy();
}
