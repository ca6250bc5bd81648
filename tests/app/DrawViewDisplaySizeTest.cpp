// The drawing view when the view outgrows the document's display textures.
#include <gtest/gtest.h>

#include "document/DocumentHandle.h"
#include "document/PaintCanvas.h"
#include "engine/platform/CCEGLView.h"
#include "tests/app/DrawViewDocumentFixture.h"

namespace {

using apptest::DrawViewDocumentTest;

// The frame that first shows a new display size is drawn as the window takes the size, before anything of it is
// shown: it draws the picture shown before, and makes no texture beyond the new active one. The refresh's cells,
// and the textures of the new size they go into, are for the frames after.
TEST_F(DrawViewDocumentTest, TheFrameOfANewDisplaySizeLeavesTheRefreshToTheFramesAfter) {
  redSquareUnderAnEmptyActiveLayer();
  drawFrame();
  int w0 = 0, h0 = 0;
  DWD_GetCanvasSize(doc(), &w0, &h0);
  CPaintCanvas* canvas = dwd::CanvasOf(doc());
  ASSERT_EQ(canvas->DisplayTextureBytes(), size_t(w0) * h0 * 4 * 2) << "below and active";

  const float wider = static_cast<float>(w0 + 200);
  view->setFrameSize(wider, 600);
  view->setDesignResolutionSize(wider, 600, kResolutionExactFit);
  drawFrame();
  int w = 0, h = 0;
  DWD_GetCanvasSize(doc(), &w, &h);
  ASSERT_GT(w, w0);
  EXPECT_EQ(canvas->DisplayTextureBytes(), size_t(w) * h * 4 + size_t(w0) * h0 * 4)
      << "the new active texture and the picture shown before";

  // The frames after take the refresh to its end, with the textures of the new size.
  DWD_WaitRefreshed2(doc());
  drawFrame();
  EXPECT_EQ(canvas->GetRefreshStatus(), CANVAS_REFRESHED);
  EXPECT_EQ(canvas->DisplayTextureBytes(), size_t(w) * h * 4 * 2) << "below and active";
}

}  // namespace
