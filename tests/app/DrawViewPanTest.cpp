// The drawing view after pan or zoom steps: the layers reload for the new place once the steps pause.
#include <gtest/gtest.h>

#include "document/DocumentHandle.h"
#include "document/PaintCanvas.h"
#include "engine/scene/CCDirector.h"
#include "tests/app/DrawViewDocumentFixture.h"
#include "tests/support/WaitFor.h"

namespace {

using apptest::DrawViewDocumentTest;
using stage2d::CCDirector;

// Until the refresh after the steps completes the view shows what it showed, from the snapshot: the refresh
// starts and goes on between frames, owing none (a frame for its start would be whole, and on a large screen it
// held a stroke begun right after a pan), and its end asks for the frame that shows the layers at the new place.
TEST_F(DrawViewDocumentTest, TheRefreshAfterPanStepsOwesNoFrameUntilItCompletes) {
  paint(-8, -8, 16, 16, [](int, int) { return std::array<unsigned char, 4>{255, 0, 0, 255}; });
  ASSERT_GE(DWD_Layer_Add(doc(), 1), 0);  // active, empty, above the red
  DWD_StartRefreshing(doc());
  DWD_WaitRefreshed2(doc());
  CPaintCanvas* canvas = dwd::CanvasOf(doc());
  ASSERT_EQ(canvas->GetRefreshStatus(), CANVAS_REFRESHED);

  CCDirector* director = CCDirector::sharedDirector();
  drawView()->canvasZoomLeft();
  drawView()->canvasZoomUp();
  director->renderScene();  // the view moved: the snapshot shows at the new place
  ASSERT_FALSE(director->needsRedraw());
  bool owedBefore = false, started = false;
  EXPECT_TRUE(testsupport::waitFor("the refresh after the steps completed between frames", [&] {
    const int status = canvas->GetRefreshStatus();
    started = started || status == CANVAS_REFRESHING || status == CANVAS_ACTIVE_DONE;
    if (status == CANVAS_REFRESHED) return true;
    owedBefore = owedBefore || director->needsRedraw();
    return false;
  }));
  EXPECT_TRUE(started);
  EXPECT_FALSE(owedBefore) << "a frame was owed before the refresh completed";
  EXPECT_TRUE(director->needsRedraw()) << "the completed refresh owes no frame";
}

}  // namespace
