// The drawing view after pan or zoom steps: the layers reload for the new place once the steps pause, and the
// frames that show a view change carry none of the reload.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "document/DocumentHandle.h"
#include "document/PaintCanvas.h"
#include "document/VirtualLayer.h"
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
  redSquareUnderAnEmptyActiveLayer();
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

// A whole frame drawn while the layers reload (after the plug-in's zoom or a new pane size, which start the
// reload at once) takes none of the cells that arrived: on a large screen they cost that frame as much again.
// They go in between frames.
TEST_F(DrawViewDocumentTest, AWholeFrameDuringAReloadLeavesItsCellsToBetweenFrames) {
  const int red = redSquareUnderAnEmptyActiveLayer();
  CPaintCanvas* canvas = dwd::CanvasOf(doc());
  CCDirector* director = CCDirector::sharedDirector();
  director->renderScene();

  DWD_StartRefreshing(doc());
  ASSERT_TRUE(director->needsRedraw());
  // The red layer's thread has long queued its one cell and its end when the frame is drawn.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  director->renderScene();
  ASSERT_TRUE(director->lastFrameWasWhole());
  EXPECT_EQ(canvas->GetLayerFromLayerID(red)->GetStatus(), LAYER_REFRESH_STARTED)
      << "the whole frame took the reload's cells";
  EXPECT_TRUE(testsupport::waitFor("the reload completed between frames",
                                   [&] { return canvas->GetRefreshStatus() == CANVAS_REFRESHED; }));
}

}  // namespace
