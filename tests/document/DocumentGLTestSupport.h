// A GL fixture for the document's drawing: the engine's GL test (fresh state cache and shared programs per
// test) with a director that has a GL view of the target's size, as the canvas has in the program. The shared
// objects registered without a canvas (the null context) are freed before the test's GL context goes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "document/DisplayTexture.h"
#include "document/Texture2D.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace doctest {

using rendertest::RGBA;

class DocumentGLTest : public rendertest::RenderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A texture of one premultiplied colour.
  static std::unique_ptr<CTexture2D> SolidTexture(int width, int height, RGBA colour);
  // The whole surface, bottom row first.
  static std::vector<RGBA> Pixels(CDisplayTexture& surface);
  // One pixel of a surface, (x, y) from its bottom-left corner.
  static RGBA PixelAt(CDisplayTexture& surface, int x, int y);
};

// Within `tolerance` per channel.
::testing::AssertionResult Near(RGBA actual, RGBA expected, int tolerance = 2);

}  // namespace doctest
