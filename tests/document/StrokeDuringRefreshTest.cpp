// A stroke begun while the canvas refreshes: every cell it changed shows in each frame after its point and at
// rest. A refresh that loads everything during the stroke completes in the first frame after its end, not in
// the middle of it, where the completion's whole frame would hold the stroke's points back. The stroke's first
// point makes no display texture.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "document/DocumentInterface.h"
#include "document/PaintCanvas.h"
#include "document/VirtualLayer.h"
#include "tests/document/CanvasTestFixture.h"

namespace {

// Layer threads that have queued all their cells, as the canvas hands their reports on.
int g_layersQueuedAll = 0;

int CountLayersQueuedAll(int a, int b) {
  if (a == 0 && b == 100) ++g_layersQueuedAll;
  return 0;
}

class PaintCanvasStrokeDuringRefreshTest : public doctest::CanvasTest {
 protected:
  void OpenCounting() {
    Open("canvas.qvdb", &CountLayersQueuedAll);
    // One cell a frame: a layer's load spans many frames, as a large one does on busy cores.
    Canvas()->SetRefreshFrameBudget(std::chrono::microseconds(0));
  }

  // Whether the frame just shown marks document point (x, y) with the stroke's red.
  bool Marked(int x, int y) {
    const rendertest::RGBA p = AtDocument(static_cast<float>(x), static_cast<float>(y));
    return p.r > 200 && p.g < 60 && p.b < 60;
  }
};

}  // namespace

TEST_F(PaintCanvasStrokeDuringRefreshTest, EveryCellOfTheStrokeShowsInEachFrameAfterItAndAtRest) {
  OpenCounting();
  // Bottom up: a photo (an image layer, drawn whole in one frame: no thread to cancel), the active paint layer
  // with four rows of green cells above the paths, and a paint layer with a blue band of cells below them.
  std::vector<unsigned char> photo(64 * 64 * 4, 255);
  ASSERT_EQ(0, DWD_Layer_Add_ImageData(h, QV_LAYER_IMAGE, 0, photo.data(), 64, 64, -256, -256));
  const int active = DWD_Layer_GetIDWithOrder(h, 1);
  ASSERT_EQ(0, DWD_Layer_SetActive(h, active));
  for (int y = -230; y < 0; y += 64) Stroke(0x00FF00u, -250, y, 128);
  const int top = DWD_Layer_Add(h, 2);
  Stroke(0xFF0000u, -250, 240, 120);
  ASSERT_EQ(0, DWD_Layer_SetActive(h, active));
  ASSERT_EQ(top, DWD_Layer_GetIDWithOrder(h, 2));

  struct Stage {
    const char* name;
    int y;                         // the path's row, 4 pixels a point to the right from x = -240
    std::function<void()> before;  // brings the refresh to the stage
  };
  const std::vector<Stage> stages = {
      {"while the layers load at start", 40,
       [&] {
         Close();
         OpenCounting();
         DWD_StartRefreshing(h);  // as the program does once a document is open
       }},
      {"before the active layer is refreshed", 100,
       [&] {
         Refreshed();
         DWD_StartRefreshing(h);
       }},
      {"after the active layer is refreshed, before the refresh completes", 160,
       [&] {
         Refreshed();
         g_layersQueuedAll = 0;
         DWD_StartRefreshing(h);
         // Until the layer above has queued all its cells: it is past the stroke's cancel and completes.
         for (int frame = 0; frame < 1000; ++frame) {
           if (Canvas()->GetRefreshStatus() == CANVAS_ACTIVE_DONE && g_layersQueuedAll >= 2) return;
           Show();
         }
       }},
  };
  // The stroke of a stage, a frame after each point: "" when every frame showed the path drawn so far, else the
  // first frame that did not.
  const auto strokeShowsWhole = [&](const Stage& stage) -> std::string {
    // The first of the path's first `count` points unmarked in the frame just shown, or -1. The pen draws a
    // point with the segment that leaves it: a point shows from the next one on, the last at the stroke's end.
    const auto firstUnmarked = [&](int count) {
      for (int i = 0; i < count; ++i) {
        if (!Marked(-240 + 4 * i, stage.y)) return i;
      }
      return -1;
    };
    stage.before();
    if (Canvas()->GetRefreshStatus() == CANVAS_REFRESHED) return "no refresh under way";
    if (DWD_Layer_GetActive(h) != active) return "another layer active";
    const size_t texturesBefore = Canvas()->DisplayTextureBytes();
    // Every layer has drawn what its load brought: only the completion is left.
    const auto allLoaded = [&] {
      for (int order = 0; order < DWD_Layer_GetCount(h); ++order) {
        CVirtualLayer* layer = Canvas()->GetLayerFromLayerID(DWD_Layer_GetIDWithOrder(h, order));
        if (!layer || layer->GetStatus() != LAYER_REFRESHED) return false;
      }
      return true;
    };
    // Points until the refresh loaded everything and a few more were drawn with its completion owed.
    DWD_BeginOneStroke(h);
    int points = 0, loadedPoints = 0;
    while (loadedPoints < 6 && points < 110) {
      DWD_StrokeTo(h, pen, 0x0000FFu, -240 + 4 * points, stage.y, 1.0f, points == 0 ? 5.1f : 0.01f);
      // The press: a texture as large as the view made for its point costs it tens of milliseconds on a large
      // screen, right after the view change that started the refresh.
      if (points == 0 && Canvas()->DisplayTextureBytes() != texturesBefore) {
        DWD_EndOneStroke(h);
        return "the first point made display textures of " +
               std::to_string(Canvas()->DisplayTextureBytes() - texturesBefore) + " bytes";
      }
      ++points;
      Show();
      if (Canvas()->GetRefreshStatus() == CANVAS_REFRESHED) {
        DWD_EndOneStroke(h);
        return "the refresh completed in the stroke, after point " + std::to_string(points - 1);
      }
      if (allLoaded()) ++loadedPoints;
      const int missing = firstUnmarked(points - 1);
      if (missing >= 0) {
        DWD_EndOneStroke(h);
        return "point " + std::to_string(missing) + " unshown in the frame after point " + std::to_string(points - 1);
      }
    }
    DWD_EndOneStroke(h);
    if (loadedPoints == 0) return "the refresh loaded nothing whole during the stroke";
    // The frame after the release completes it, the stroke's cells as their layer holds them; and at rest.
    for (const char* frame : {"the frame after the stroke", "at rest"}) {
      Show();
      if (Canvas()->GetRefreshStatus() != CANVAS_REFRESHED) return std::string("refreshing ") + frame;
      const int missing = firstUnmarked(points);
      if (missing >= 0) return "point " + std::to_string(missing) + " unshown " + frame;
    }
    return "";
  };
  for (const Stage& stage : stages) EXPECT_EQ("", strokeShowsWhole(stage)) << stage.name;
}
