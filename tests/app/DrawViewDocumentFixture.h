#pragma once
// The drawing view on the headless GL context: a real working document in private folders and the
// director's visible area 800 x 600, with helpers that paint pictures into layers and read them back.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/DrawView.h"
#include "tests/app/ProgramSceneTest.h"
#include "tests/editor/EditorTestSupport.h"

namespace apptest {

class DrawViewDocumentTest : public ProgramSceneTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  DWD_HANDLE doc() const { return view_->document(); }
  app::DrawView* drawView() const { return view_; }
  int activeLayer() const { return DWD_Layer_GetActive(doc()); }

  // Imports a picture of w x h pixels, top-left at (x, y) in document coordinates, into the active paint
  // layer; colourAt gives each pixel's RGBA from its (column, row), rows counted from the top. The document
  // takes pictures bottom row first.
  template <class F>
  void paint(int x, int y, int w, int h, F colourAt) {
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        const std::array<unsigned char, 4> px = colourAt(c, r);
        for (int k = 0; k < 4; ++k) rgba[(static_cast<size_t>(h - 1 - r) * w + c) * 4 + k] = px[k];
      }
    ASSERT_EQ(DWD_LayerPaint_ImportImageData(doc(), activeLayer(), rgba.data(), w, h, x, y), 0);
    DWD_StartRefreshingActiveLayer(doc());
    DWD_WaitRefreshed2(doc());
  }
  // A 16 x 16 red square about the origin in the first layer, an empty active layer above it, every layer
  // loaded; the red layer's id.
  int redSquareUnderAnEmptyActiveLayer() {
    paint(-8, -8, 16, 16, [](int, int) { return std::array<unsigned char, 4>{255, 0, 0, 255}; });
    const int red = activeLayer();
    EXPECT_GE(DWD_Layer_Add(doc(), 1), 0);
    DWD_StartRefreshing(doc());
    DWD_WaitRefreshed2(doc());
    return red;
  }
  // The layer's pixel at document point (x, y) as RGBA.
  std::array<int, 4> layerPixel(int layer, int x, int y) const;

 private:
  app::DrawView* view_ = nullptr;
};

}  // namespace apptest
