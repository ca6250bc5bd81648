/*
 * Draws with CTexture2D and CDisplayTexture into surfaces or into the fixture's 64 by 64 target,
 * then checks the pixels read back, the return codes and the GL state left behind. Opacity is held
 * by one filter per canvas, found through the CQVContextInfo registry, so the order in which
 * surfaces are made and opacities set decides what a later copy looks like. Rows run two ways:
 * Pixels and PixelAt count from the bottom of a surface, pixelFromTop from the top of the target.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/ContextInfo.h"
#include "document/DisplayTexture.h"
#include "document/ImageFilter.h"
#include "document/ShaderImageFilter.h"
#include "document/Texture2D.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/ccGLStateCache.h"
#include "tests/document/DocumentGLTestSupport.h"

using doctest::Near;
using rendertest::RGBA;
using rendertest::kRed;
using rendertest::kClear;

namespace {


class DisplayTextureTest : public doctest::DocumentGLTest {
 protected:
  // A surface of one premultiplied colour.
  std::unique_ptr<CDisplayTexture> SolidSurface(int width, int height, RGBA colour) {
    // The texture lives only until the return; the surface keeps its own pixels. The last argument
    // turns blending off, so the texels replace what the surface held and a translucent colour
    // arrives unchanged.
    auto surface = std::make_unique<CDisplayTexture>(width, height);
    auto texture = SolidTexture(width, height, colour);
    surface->UpdateTextureToFBOInRect(texture.get(), 0, 0, static_cast<float>(width), static_cast<float>(height), 1,
                                      1, false);
    return surface;
  }
};

TEST_F(DisplayTextureTest, CopyThroughTheSharedOpacityFilterScalesThePremultipliedTexel) {
  auto source = SolidSurface(4, 4, {200, 100, 0, 200});
  // Made before the opacity is set, because constructing a surface puts the shared filter back to
  // 1 and the copy would come out at full strength.
  CDisplayTexture half(4, 4);
  source->SetImageFilter(nullptr, 0.5f);
  ASSERT_EQ(half.UpdateTextureToFBOInRect(source.get(), 0, 0, 4, 4, 1, 1, true, nullptr), 0);
  // The colour is premultiplied, so opacity scales all four channels alike: 200, 100, 0, 200 times
  // 0.5 gives 100, 50, 0, 100. Scaling alpha alone would leave red at 200.
  for (const RGBA& p : Pixels(half)) EXPECT_TRUE(Near(p, {100, 50, 0, 100}));

  // The filter is one object: another surface setting it back to 1 restores it for the source too.
  CDisplayTexture other(2, 2);
  other.SetImageFilter(nullptr, 1.0f);
  CDisplayTexture full(4, 4);
  full.UpdateTextureToFBOInRect(source.get(), 0, 0, 4, 4, 1, 1, true, nullptr);
  EXPECT_TRUE(Near(PixelAt(full, 1, 1), {200, 100, 0, 200}));
}

TEST_F(DisplayTextureTest, RectangleGivenFromTheTopLandsInTheTopRowsOfTheBottomFirstReadBack) {
  auto red = SolidTexture(2, 2, kRed);
  auto redSurface = SolidSurface(2, 2, kRed);
  // Both overloads, from a plain texture and from another surface, must agree on where the top is;
  // a flip missing in just one of them fails here.
  const std::function<void(CDisplayTexture&)> copies[] = {
      [&](CDisplayTexture& s) { s.UpdateTextureToFBOInRect(red.get(), 0, 0, 8, 2, 1, 1, false); },
      [&](CDisplayTexture& s) { s.UpdateTextureToFBOInRect(redSurface.get(), 0, 0, 8, 2, 1, 1, true, nullptr); },
  };
  for (const auto& copy : copies) {
    CDisplayTexture surface(8, 8);
    copy(surface);
    const std::vector<RGBA> rows = Pixels(surface);
    ASSERT_EQ(rows.size(), 64u);
    // The rectangle is 2 high at y 0 from the top, so in the 8 rows read bottom first it fills
    // rows 7 and 6. Index 7 * 8 + 3 is column 3 of the top row.
    EXPECT_EQ(rows[7 * 8 + 3], kRed) << "top row";
    EXPECT_EQ(rows[6 * 8 + 3], kRed);
    EXPECT_EQ(rows[5 * 8 + 3], kClear);
    EXPECT_EQ(rows[0 * 8 + 3], kClear) << "bottom row";
  }
}

TEST_F(DisplayTextureTest, DrawPlacesTheRegionFromTheTopOfTheViewAndTurnsItAfterTheFlip) {
  auto red = SolidSurface(4, 4, kRed);
  target().bind();
  red->Draw(0, 0, 16, 8, 0, 1, 0, 1, nullptr);
  // The region spans x 0 to 16 and y 0 to 8 from the top: (2, 2) and (14, 6) lie inside opposite
  // corners, (2, 12) just below it.
  EXPECT_EQ(pixelFromTop(2, 2), kRed);
  EXPECT_EQ(pixelFromTop(14, 6), kRed);
  EXPECT_EQ(pixelFromTop(2, 12), kClear);

  clearTarget();
  // A quarter turn in GL coordinates, (x, y) -> (64 - y, x): the strip along the top becomes a column standing
  // at the bottom left.
  QVAffineTransform turn = QVAffineTransformMake(0, 1, -1, 0, 64, 0);
  red->Draw(0, 0, 16, 8, 0, 1, 0, 1, &turn);
  // After the flip the strip has GL y 56 to 64 and x 0 to 16, so the turn sends it to x 0 to 8 and
  // y 0 to 16, which is 48 to 64 from the top. Hence (4, 50) is red, (12, 56) is too far right and
  // (4, 40) too high. Turning before the flip would put the strip elsewhere.
  EXPECT_EQ(pixelFromTop(4, 56), kRed);
  EXPECT_EQ(pixelFromTop(4, 50), kRed);
  EXPECT_EQ(pixelFromTop(12, 56), kClear);
  EXPECT_EQ(pixelFromTop(4, 40), kClear);
  EXPECT_EQ(pixelFromTop(2, 2), kClear);
}

TEST_F(DisplayTextureTest, EveryDrawLeavesTheCallersBlendStateAsItWas) {
  struct Blend {
    bool enabled;
    GLenum src, dst;
  };
  // The first state has blending off but an unusual function, so a draw that restores just the
  // enable flag is caught. The third has blending on with the function that amounts to a plain
  // overwrite, so the flag can't be inferred from the factors.
  const Blend states[] = {{false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                          {true, GL_ONE, GL_ONE},
                          {true, GL_ONE, GL_ZERO},
                          {true, GL_DST_COLOR, GL_ZERO}};
  auto source = SolidSurface(4, 4, kRed);
  auto texture = SolidTexture(4, 4, kRed);
  CDisplayTexture into(4, 4);
  const std::pair<const char*, std::function<void()>> draws[] = {
      {"surface copy", [&] { into.UpdateTextureToFBOInRect(source.get(), 0, 0, 4, 4, 1, 1, true, nullptr); }},
      {"texture copy blended", [&] { into.UpdateTextureToFBOInRect(texture.get(), 0, 0, 4, 4, 1, 1, true); }},
      {"texture copy replacing", [&] { into.UpdateTextureToFBOInRect(texture.get(), 0, 0, 4, 4, 1, 1, false); }},
      {"surface DrawInRect", [&] { source->DrawInRect(0, 0, 4, 4, 1, 1); }},
      {"surface Draw", [&] { source->Draw(0, 0, 4, 4, 0, 1, 0, 1, nullptr); }},
      {"texture Draw", [&] { texture->Draw(0, 0, 4, 4, 0, 1, 0, 1); }},
  };
  for (const Blend& state : states) {
    for (const auto& draw : draws) {
      // The caller's state set as the engine sets it: through the cache.
      stage2d::ccGLBlendFunc(state.enabled ? state.src : GL_ONE, state.enabled ? state.dst : GL_ZERO);
      // The cache is given GL_ONE, GL_ZERO for the disabled state and for the third one, which
      // switches blending off; the direct calls then bring GL to the exact flag and factors
      // listed.
      if (state.enabled) glEnable(GL_BLEND);
      glBlendFunc(state.src, state.dst);
      target().bind();
      draw.second();
      GLint src = 0, dst = 0;
      glGetIntegerv(GL_BLEND_SRC_RGB, &src);
      glGetIntegerv(GL_BLEND_DST_RGB, &dst);
      EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, state.enabled) << draw.first;
      EXPECT_EQ(static_cast<GLenum>(src), state.src) << draw.first;
      EXPECT_EQ(static_cast<GLenum>(dst), state.dst) << draw.first;
    }
  }
}

TEST_F(DisplayTextureTest, AnEngineSpriteDrawnAfterACopyOrAGlyphBlendsAndBindsAsTheCacheSays) {
  // Half-transparent premultiplied blue, blended over a red target.
  std::vector<RGBA> blue(16, RGBA{0, 0, 128, 128});
  auto* texture = new stage2d::CCTexture2D();
  texture->initWithData(blue.data(), stage2d::kCCTexture2DPixelFormat_RGBA8888, 4, 4, stage2d::CCSize(4, 4));
  stage2d::CCSprite* sprite = stage2d::CCSprite::createWithTexture(texture);
  sprite->setBlendFunc({GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
  // Clears to red on each call, so the results don't depend on each other. The 4 by 4 sprite
  // scaled by 8 covers 32 pixels around the centre, well around the pixel read.
  auto drawSpriteOverRed = [&] {
    target().bind();
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    rendertest::loadPixelProjection(64, 64);
    sprite->setPosition(stage2d::CCPoint(32, 32));
    sprite->setScale(8);
    sprite->visit();
    return pixelFromTop(32, 32);
  };
  // Source plus target times (1 - 128/255): red 255 becomes 127, blue is 128, alpha is 128 + 127 =
  // 255. With blending left off the sprite would read 0, 0, 128, 128 instead.
  const RGBA blended = {127, 0, 128, 255};
  stage2d::ccGLBlendFunc(GL_ONE, GL_ZERO);
  ASSERT_TRUE(Near(drawSpriteOverRed(), blended));

  auto source = SolidSurface(4, 4, kRed);
  CDisplayTexture into(4, 4);
  // Blending off, in GL and in the cache alike (a different function first forces the cache to apply it).
  stage2d::ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE);
  stage2d::ccGLBlendFunc(GL_ONE, GL_ZERO);
  into.UpdateTextureToFBOInRect(source.get(), 0, 0, 4, 4, 1, 1, true, nullptr);
  EXPECT_TRUE(Near(drawSpriteOverRed(), blended)) << "after a surface copy";

  // A glyph drawn with the sprite's own texture, off to the side.
  TEXT_RENDER_CONTEXT context = {{1, 0, 0, 1, 0, 0}, 0xFFFFFFFFu, {0, 0, 0, 0}, 0};
  float quad[8] = {-20, -20, -10, -20, -20, -10, -10, -10};
  float coords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  // Using the sprite's own texture matters: if the glyph left another binding in GL while the
  // cache still named this texture, the sprite could skip its bind and draw the wrong image.
  myDrawTexture(texture->getName(), quad, coords, &context);
  EXPECT_TRUE(Near(drawSpriteOverRed(), blended)) << "after a glyph";
  texture->release();
}

TEST_F(DisplayTextureTest, WidthAndHeightRoundUpToPowersOfTwoFromTwo) {
  // Pairs of size asked for and size given. 1 becomes 2 although it is a power of two itself,
  // exact powers such as 2048 stay, and one more, 2049, doubles to 4096.
  const std::pair<int, int> sizes[] = {{1, 2}, {2, 2}, {3, 4}, {2048, 2048}, {2049, 4096}, {3000, 4096}};
  for (const auto& size : sizes) {
    CDisplayTexture wide(size.first, 1);
    CDisplayTexture tall(1, size.first);
    EXPECT_EQ(wide.GetPowerOfTwoWidth(), size.second) << size.first;
    EXPECT_EQ(tall.GetPowerOfTwoHeight(), size.second) << size.first;
    EXPECT_EQ(wide.GetWidth(), size.second) << size.first;
    EXPECT_EQ(tall.GetHeight(), size.second) << size.first;
  }
}

TEST_F(DisplayTextureTest, UnusableSizesAndAMissingContextGiveEmptyObjectsThatFailVisibly) {
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  auto red = SolidTexture(2, 2, kRed);
  auto redSurface = SolidSurface(2, 2, kRed);
  std::vector<unsigned char> pixels(16, 0);
  // Zero and negative sides, plus one texel beyond the limit this GL reports.
  const std::pair<int, int> sizes[] = {{0, 4}, {4, 0}, {-1, 4}, {4, -3}, {largest + 1, 4}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(::testing::Message() << size.first << " x " << size.second);
    CTexture2D texture(size.first, size.second);
    EXPECT_FALSE(texture.IsValid());
    EXPECT_EQ(texture.UpdateData(pixels.data(), 1, 1), -1);
    CDisplayTexture surface(size.first, size.second);
    EXPECT_FALSE(surface.IsValid());
    EXPECT_EQ(surface.UpdateTextureToFBOInRect(red.get(), 0, 0, 2, 2, 1, 1, false), -1);
    EXPECT_EQ(surface.UpdateTextureToFBOInRect(redSurface.get(), 0, 0, 2, 2, 1, 1, true, nullptr), -1);
    // The empty object as the source: the copy must fail even though the destination is good.
    EXPECT_EQ(redSurface->UpdateTextureToFBOInRect(&surface, 0, 0, 2, 2, 1, 1, true, nullptr), -1);
    EXPECT_EQ(redSurface->UpdateTextureToFBOInRect(&texture, 0, 0, 2, 2, 1, 1, false), -1);
    surface.Draw(0, 0, 4, 4, 0, 1, 0, 1, nullptr);
    texture.DrawInRect(0, 0, 4, 4, 0, 64, 1, 1);
    // Filled with 7 so that the zeros expected below prove the failed read cleared the buffer, not
    // that it was left untouched.
    pixels.assign(16, 7);
    DW_RECT area{0, 0, 2, 2};
    EXPECT_EQ(surface.GetPixelData(pixels.data(), &area), -1);
    EXPECT_EQ(pixels, std::vector<unsigned char>(16, 0));
  }
  EXPECT_EQ(PixelAt(*redSurface, 0, 0), kRed) << "failed copies leave the other surface alone";
  EXPECT_EQ(pixelFromTop(1, 1), kClear) << "failed draws draw nothing";

  context().releaseCurrent();
  CTexture2D texture(4, 4);
  CDisplayTexture surface(4, 4);
  // Current again before the checks, since the rest of the test and the teardown need GL. Both
  // objects stay invalid: getting a context later doesn't complete them.
  context().makeCurrent();
  EXPECT_FALSE(texture.IsValid());
  EXPECT_FALSE(surface.IsValid());
}

TEST_F(DisplayTextureTest, TextureReinitialisationDeletesOnlyTheTextureItOwns) {
  rendertest::GLCallCounter calls;
  {
    CTexture2D texture(4, 4);
    EXPECT_EQ(calls.count("glDeleteTextures"), 0);
    texture.InitTexture(8, 8);
    // InitTexture frees the 4 by 4 texture it replaces; the second deletion, of the 8 by 8 one,
    // comes with the end of the scope.
    EXPECT_EQ(calls.count("glDeleteTextures"), 1);
    EXPECT_EQ(texture.GetWidth(), 8);
  }
  EXPECT_EQ(calls.count("glDeleteTextures"), 2);
}

TEST_F(DisplayTextureTest, TextureOpacityGoesThroughTheSharedFilterAndStaysThere) {
  auto red = SolidTexture(2, 2, kRed);
  CDisplayTexture surface(2, 2);  // made first: a new surface sets the shared filter back to 1
  red->SetImageFilter(nullptr, 0.5f);
  surface.UpdateTextureToFBOInRect(red.get(), 0, 0, 2, 2, 1, 1, false);
  EXPECT_TRUE(Near(PixelAt(surface, 0, 0), {128, 0, 0, 128}));
  auto* shared = static_cast<CImageFilter*>(CQVContextInfo::GetCQVContextInfo()->GetObject(OBJECT_OPACITY_FILTER));
  ASSERT_NE(shared, nullptr);
  EXPECT_FLOAT_EQ(shared->GetValue(0).fValue, 0.5f);
}

TEST_F(DisplayTextureTest, SharedObjectsBelongToTheCanvasCurrentWhenMadeAndGoWithIt) {
  CQVContextInfo* registry = CQVContextInfo::GetCQVContextInfo();
  // Counts are compared with this starting value, so objects registered earlier don't matter.
  const size_t before = registry->GetObjectCount();
  // Only the addresses serve, as keys that tell two canvases apart.
  int canvasA = 0, canvasB = 0;
  registry->SetCurrentContext(&canvasA);
  CDisplayTexture a(2, 2);
  CDisplayTexture* tempA = CDisplayTexture::GetTempFBOTexture();
  EXPECT_EQ(CDisplayTexture::GetTempFBOTexture(), tempA) << "made once per canvas";
  EXPECT_EQ(tempA->GetValidWidth(), 4096);
  void* filterA = registry->GetObject(OBJECT_OPACITY_FILTER);
  registry->SetCurrentContext(&canvasB);
  CDisplayTexture b(2, 2);
  void* filterB = registry->GetObject(OBJECT_OPACITY_FILTER);
  ASSERT_NE(filterB, nullptr);
  EXPECT_NE(filterA, filterB);
  EXPECT_EQ(registry->GetObjectCount(), before + 7) << "A: frame buffer, filter, two text programs; B: three";
  // Frees A while B is current: four objects go, B's three stay and B remains current. tempA and
  // filterA must not be used from here on, while a and b themselves live until the end of the
  // test.
  registry->FreeAll(&canvasA);
  EXPECT_EQ(registry->GetObjectCount(), before + 3);
  EXPECT_EQ(registry->GetCurrentContext(), &canvasB);
  EXPECT_EQ(registry->GetObject(OBJECT_OPACITY_FILTER), filterB);
  registry->FreeAll(&canvasB);
  EXPECT_EQ(registry->GetObjectCount(), before);
}

TEST_F(DisplayTextureTest, ScreenViewToCanvasViewCentresWithIntegerHalves) {
  // Each half is cut to an integer before subtracting: 64 / 2 - 5 / 2 = 32 - 2 = 30, where exact
  // halves would give 29.5.
  const qvpoint corner = CTexture2D::ScreenViewToCanvasView(5, 5);
  EXPECT_FLOAT_EQ(corner.x, 30.0f);
  EXPECT_FLOAT_EQ(corner.y, 30.0f);
}

}  // namespace
