/*
 * Surrounds each document drawing test with a director and view on top of the base GL test, and
 * moves colours in and out of textures and surfaces for comparison. SetUp builds from the base
 * class outwards and TearDown undoes it in reverse, so GL is still there while shared objects and
 * the view are released.
 */
#include "tests/document/DocumentGLTestSupport.h"

#include <cstdlib>

#include "document/ContextInfo.h"
#include "engine/platform/CCEGLView.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCDirector.h"

namespace doctest {

void DocumentGLTest::SetUp() {
  RenderTest::SetUp();
  stage2d::CCEGLView* view = stage2d::CCEGLView::sharedOpenGLView();
  view->setFrameSize(static_cast<float>(targetWidth()), static_cast<float>(targetHeight()));
  stage2d::CCDirector* director = stage2d::CCDirector::sharedDirector();
  director->setOpenGLView(view);
  // Frame and design size are equal, so the scale is 1 and one unit is one target pixel.
  view->setDesignResolutionSize(static_cast<float>(targetWidth()), static_cast<float>(targetHeight()),
                                kResolutionExactFit);
  director->setProjection(stage2d::kCCDirectorProjection2D);
  stage2d::ccGLBlendFunc(GL_ONE, GL_ZERO);
  clearTarget();
}

void DocumentGLTest::TearDown() {
  CQVContextInfo::GetCQVContextInfo()->FreeAll(nullptr);
  stage2d::CCDirector* director = stage2d::CCDirector::sharedDirector();
  director->setOpenGLView(nullptr);  // deletes the view
  RenderTest::TearDown();
}

std::unique_ptr<CTexture2D> DocumentGLTest::SolidTexture(int width, int height, RGBA colour) {
  std::vector<RGBA> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), colour);
  return std::make_unique<CTexture2D>(reinterpret_cast<unsigned char*>(pixels.data()), width, height);
}

std::vector<RGBA> DocumentGLTest::Pixels(CDisplayTexture& surface) {
  // Sized by the valid area, so pixel (x, y) is at y * GetValidWidth() + x.
  std::vector<RGBA> pixels(static_cast<size_t>(surface.GetValidWidth()) *
                           static_cast<size_t>(surface.GetValidHeight()));
  surface.GetPixelData(reinterpret_cast<unsigned char*>(pixels.data()), nullptr);
  return pixels;
}

RGBA DocumentGLTest::PixelAt(CDisplayTexture& surface, int x, int y) {
  RGBA pixel{};
  DW_RECT one{x, y, 1, 1};
  // Four bytes are written from r onwards, so RGBA must stay four consecutive byte channels.
  surface.GetPixelData(&pixel.r, &one);
  return pixel;
}

::testing::AssertionResult Near(RGBA actual, RGBA expected, int tolerance) {
  // The differences are signed ints: 127 against 128 gives -1, not a wrapped 255.
  const int d[4] = {actual.r - expected.r, actual.g - expected.g, actual.b - expected.b, actual.a - expected.a};
  for (int v : d) {
    if (std::abs(v) > tolerance) return ::testing::AssertionFailure() << actual << " is not near " << expected;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace doctest
