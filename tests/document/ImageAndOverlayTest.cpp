/*
 * Checks image buffers with their textures, and the controller overlay, by drawing through GL and
 * reading single pixels back. The image tests change, copy or move the pixel buffer, then draw the
 * texture into a temporary surface to see what it holds. The overlay tests pass corners, a centre
 * and a selected handle, then call Show on the bound target or on a display texture. The two forms
 * put the same canvas edge at different rows, so their expected y values differ.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "document/DWImage.h"
#include "document/DisplayTexture.h"
#include "document/TempSignManagerment.h"
#include "document/Texture2D.h"
#include "engine/render/ccGLStateCache.h"
#include "tests/document/DocumentGLTestSupport.h"

using doctest::Near;
using rendertest::RGBA;
using rendertest::kRed;
using rendertest::kClear;

namespace {

// Alpha 204 is 0.8 of 255; the colour channels are expected unscaled by it.
const RGBA kOrange = {255, 128, 0, 204};
const RGBA kGreen = {0, 255, 0, 204};
const RGBA kWhite = {255, 255, 255, 204};

class ImageAndOverlayTest : public doctest::DocumentGLTest {
 protected:
  // The texture's pixels as drawn (replacing) over a red surface.
  RGBA Drawn(CTexture2D* texture, int x, int y) {
    CDisplayTexture surface(texture->GetWidth(), texture->GetHeight());
    // Over red, a transparent texel must turn the pixel clear; a draw that blended or did nothing
    // would leave it red.
    surface.ClearFBO(255, 0, 0, 255);
    surface.UpdateTextureToFBOInRect(texture, 0, 0, static_cast<float>(texture->GetWidth()),
                                     static_cast<float>(texture->GetHeight()), 1, 1, false);
    return PixelAt(surface, x, y);
  }
};

TEST_F(ImageAndOverlayTest, ImageInitWithoutPixelsIsTransparentAndUploadsItsChanges) {
  CDWImage image;
  ASSERT_EQ(image.Init(3, 2, nullptr), 0);
  ASSERT_NE(image.GetData(), nullptr);
  EXPECT_EQ(std::vector<unsigned char>(image.GetData(), image.GetData() + 24), std::vector<unsigned char>(24, 0));
  ASSERT_NE(image.GetTexture(), nullptr);
  EXPECT_EQ(image.GetTexture()->GetWidth(), 3);
  EXPECT_EQ(image.GetTexture()->GetHeight(), 2);
  EXPECT_EQ(Drawn(image.GetTexture(), 2, 1), kClear);

  // Byte offset 4 * (1 * 3 + 2) = 20, the last pixel of the 24 bytes.
  std::memcpy(image.GetData() + 4 * (1 * 3 + 2), &kRed, 4);  // row 1 (top), column 2
  EXPECT_EQ(image.UpdateDataToTexture(), 0);
  EXPECT_EQ(Drawn(image.GetTexture(), 2, 1), kRed);
  EXPECT_EQ(Drawn(image.GetTexture(), 2, 0), kClear);

  const CDWImage copy(image);
  EXPECT_NE(copy.GetData(), image.GetData());
  EXPECT_NE(copy.GetTexture(), image.GetTexture());
  EXPECT_EQ(Drawn(copy.GetTexture(), 2, 1), kRed);
}

TEST_F(ImageAndOverlayTest, TransferLeavesTheSourceEmpty) {
  // Bytes FF 00 00 FF in either byte order: opaque red.
  const uint32_t pixels[4] = {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu};
  CDWImage source(2, 2, pixels);
  CDWImage target;
  // The target starts with a 5 x 5 picture, so the transfer has to replace one.
  target.Init(5, 5, nullptr);
  // Kept beforehand because the source returns null afterwards; the same pointer in the target
  // shows the texture itself moved.
  CTexture2D* texture = source.GetTexture();
  EXPECT_EQ(source.TransferTo(target), 0);
  EXPECT_EQ(source.GetData(), nullptr);
  EXPECT_EQ(source.GetWidth(), 0);
  EXPECT_EQ(source.GetHeight(), 0);
  EXPECT_EQ(source.GetTexture(), nullptr);
  EXPECT_EQ(source.UpdateDataToTexture(), -1);
  EXPECT_EQ(target.GetTexture(), texture);
  EXPECT_EQ(target.GetWidth(), 2);
  EXPECT_EQ(Drawn(target.GetTexture(), 1, 1), kRed);
}

TEST_F(ImageAndOverlayTest, ImageOfAnUnusableSizeIsEmpty) {
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  // Zero, negative, one past the GL limit, and products too big for 32 bits: 65536 x 65536 is
  // 2^32, which would wrap to 0.
  const std::pair<int, int> sizes[] = {{0, 4}, {-2, 4}, {largest + 1, 1}, {INT_MAX, INT_MAX}, {65536, 65536}};
  for (const auto& size : sizes) {
    CDWImage image;
    // A valid picture first, so the refused size must also drop the old one.
    image.Init(2, 2, nullptr);
    EXPECT_EQ(image.Init(size.first, size.second, nullptr), -1) << size.first << " x " << size.second;
    EXPECT_EQ(image.GetData(), nullptr);
    EXPECT_EQ(image.GetTexture(), nullptr);
    EXPECT_EQ(image.GetWidth(), 0);
  }
}

class OverlayTest : public doctest::DocumentGLTest {
 protected:
  void SetUp() override {
    DocumentGLTest::SetUp();
    rendertest::loadPixelProjection(64, 64);
    // Replacing keeps the overlay's own alpha in the target for comparison.
    stage2d::ccGLBlendFunc(GL_ONE, GL_ZERO);
  }
  // Half-pixel corners so one-pixel outlines fall on whole pixels.
  qvpoint corners[4] = {{10.5f, 10.5f}, {50.5f, 10.5f}, {50.5f, 50.5f}, {10.5f, 50.5f}};
  qvpoint centre = {30.5f, 30.5f};
  // A GL-coordinate pixel of the target.
  RGBA At(int x, int y) { return pixelFromTop(x, 63 - y); }
};

TEST_F(OverlayTest, ControllerIsAnOrangeFrameWithWhiteHandlesAndTheSelectedOneGreen) {
  CTempSignManagerment overlay;
  overlay.Show(DW_RECT{0, 0, 64, 64});
  EXPECT_EQ(At(10, 10), kClear) << "a new overlay draws nothing";

  overlay.SetContorllerPoints(true, corners, &centre, 3);
  target().bind();
  overlay.Show(DW_RECT{0, 0, 64, 64});
  EXPECT_TRUE(Near(At(20, 10), kOrange)) << "frame between the handles";
  EXPECT_TRUE(Near(At(50, 30), kGreen)) << "handle 3: middle of the edge from corner 1 to corner 2";
  // The seven handles other than 3, going round the frame from corner 0.
  const std::pair<int, int> white[] = {{10, 10}, {30, 10}, {50, 10}, {50, 50}, {30, 50}, {10, 50}, {10, 30}};
  for (const auto& p : white) EXPECT_TRUE(Near(At(p.first, p.second), kWhite)) << p.first << ", " << p.second;
  // The mark is a ring: 30 + 8 = 38 is drawn, its middle stays clear.
  EXPECT_TRUE(Near(At(38, 30), kOrange)) << "centre mark, radius 8";
  EXPECT_EQ(At(30, 30), kClear);

  // Hiding keeps the points and draws nothing; showing again replaces them.
  overlay.SetContorllerPoints(false, nullptr, nullptr, 5);
  EXPECT_FLOAT_EQ(overlay.GetPoints()[1].x, 50.5f);
  // The 5 passed while hiding is not kept.
  EXPECT_EQ(overlay.GetSelected(), -1);
  // Otherwise the frame drawn earlier would still be there.
  clearTarget();
  overlay.Show(DW_RECT{0, 0, 64, 64});
  EXPECT_EQ(At(20, 10), kClear);
  qvpoint moved[4] = {{5.5f, 5.5f}, {20.5f, 5.5f}, {20.5f, 20.5f}, {5.5f, 20.5f}};
  overlay.SetContorllerPoints(true, moved, &centre, -1);
  EXPECT_FLOAT_EQ(overlay.GetPoints()[1].x, 20.5f);
}

TEST_F(OverlayTest, ControllerOutlineInADisplayTextureFollowsTheViewRectangle) {
  CTempSignManagerment overlay;
  overlay.SetContorllerPoints(true, corners, &centre, 0);
  CDisplayTexture surface(64, 64);
  // The view shows canvas (0, 0)-(64, 64): canvas y down becomes surface y up.
  overlay.Show(&surface, DW_RECT{0, 0, 64, 64});
  // Canvas row 10 lands on surface row 63 - 10 = 53.
  EXPECT_TRUE(Near(PixelAt(surface, 30, 53), kOrange));
  EXPECT_EQ(PixelAt(surface, 30, 10), kClear) << "the top edge is not at the bottom";
  // This is corner 0, where the other form of Show draws a handle.
  EXPECT_EQ(PixelAt(surface, 10, 53), (RGBA{255, 128, 0, 204})) << "no handles in the surface form";
}

}  // namespace
