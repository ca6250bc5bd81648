// Text layers inside a canvas: their bounds follow every change of text, font, format and offset without
// waiting for a refresh, and converting one to a paint layer keeps, block by block, the picture it showed.

#include <string>
#include <vector>

#include "document/TextLayer.h"
#include "kits/imageio/FontResolver.h"
#include "tests/document/CanvasTestFixture.h"

using doctest::DifferingBytes;

namespace {

class TextLayerCanvasTest : public doctest::CanvasTest {
 protected:
  DW_RECT Bounds(int layer) {
    DW_RECT r{};
    EXPECT_EQ(0, DWD_GetBoundRect(h, layer, &r.left, &r.top, &r.width, &r.height));
    return r;
  }
  // A straight path from (x0, y) to (x1, y), in the given colour.
  void SetPath(int layer, float x0, float x1, float y, unsigned colour = 0xFF2020E0u) {
    DRAWING_TEXT_FORMAT format = DWD_LayerText_GetDrawingTextFormat(h, layer);
    format.FontColor = colour;
    format.BPx0 = x0, format.BPx1 = x0 + (x1 - x0) / 3, format.BPx2 = x0 + 2 * (x1 - x0) / 3, format.BPx3 = x1;
    format.BPy0 = format.BPy1 = format.BPy2 = format.BPy3 = y;
    ASSERT_EQ(0, DWD_LayerText_SetDrawingTextFormat(h, layer, &format, true));
  }
  // The canvas's picture with the view's top left corner at (left, top).
  std::vector<uint8_t> PictureAt(int left, int top) {
    EXPECT_EQ(0, DWD_MoivingToPos(h, left, top, kSide, kSide));
    Refreshed();
    return Picture();
  }
  // The number of pixels of a picture that are drawn (alpha above 64).
  static int Drawn(const std::vector<uint8_t>& picture) {
    int n = 0;
    for (size_t i = 3; i < picture.size(); i += 4) n += picture[i] > 64;
    return n;
  }
};

}  // namespace

TEST_F(TextLayerCanvasTest, BoundsFollowTextFontFormatAndOffsetBeforeAnyRefresh) {
  Open();
  const int text = DWD_Layer_Add2(h, 1, QV_LAYER_TEXT);
  ASSERT_GT(text, 0);
  ASSERT_EQ(0, DWD_LayerText_SetText(h, text, "Quellane"));
  SetPath(text, -200, 800, 0);
  ASSERT_EQ(0, DWD_LayerText_SetFont(h, text, imageio::defaultFontPath().c_str(), 40, 0));
  const DW_RECT small = Bounds(text);
  ASSERT_GT(small.width, 80);
  ASSERT_GT(small.height, 15);
  EXPECT_LT(small.height, 80);

  ASSERT_EQ(0, DWD_LayerText_SetFont(h, text, imageio::defaultFontPath().c_str(), 80, 0));
  const DW_RECT large = Bounds(text);
  EXPECT_NEAR(2.0 * small.width, large.width, 0.25 * small.width);
  EXPECT_NEAR(2.0 * small.height, large.height, 0.25 * small.height);

  SetPath(text, -200 + 60, 800 + 60, 30);
  const DW_RECT moved = Bounds(text);
  EXPECT_NEAR(large.left + 60, moved.left, 1);
  EXPECT_NEAR(large.top + 30, moved.top, 1);
  EXPECT_NEAR(large.width, moved.width, 1);

  ASSERT_EQ(0, DWD_Layer_SetOffset(h, text, -50, 20));
  const DW_RECT offset = Bounds(text);
  EXPECT_NEAR(moved.left - 50, offset.left, 1);
  EXPECT_NEAR(moved.top + 20, offset.top, 1);

  ASSERT_EQ(0, DWD_LayerText_SetText(h, text, "Quellane Quellane"));
  EXPECT_GT(Bounds(text).width, offset.width * 3 / 2);

  // What a refresh draws lies inside the bounds reported before it.
  const DW_RECT bounds = Bounds(text);
  const std::vector<uint8_t> picture = PictureAt(-kSide / 2, -kSide / 2);
  int outside = 0, inside = 0;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const uint8_t* p = &picture[(static_cast<size_t>(kSide - 1 - y) * kSide + x) * 4];
      if (p[0] < 120 || p[1] > 90 || p[2] > 90) continue;  // not the text's red over the white background
      const int dx = x - kSide / 2, dy = y - kSide / 2;  // one document pixel per view pixel
      const bool in = dx >= bounds.left - 1 && dx <= bounds.left + bounds.width + 1 && dy >= bounds.top - 1 &&
                      dy <= bounds.top + bounds.height + 1;
      (in ? inside : outside) += 1;
    }
  }
  EXPECT_GT(inside, 500);
  EXPECT_EQ(0, outside);

  // No text, nothing to bound and nothing to convert.
  ASSERT_EQ(0, DWD_LayerText_SetText(h, text, ""));
  const DW_RECT empty = Bounds(text);
  EXPECT_EQ(0, empty.width * empty.height);
  EXPECT_EQ(-3, DWD_Layer_Convert(h, text, QV_LAYER_PAINT));
}

TEST_F(TextLayerCanvasTest, AConvertedTextShowsWhatTheTextShowedInEveryBlock) {
  Open();
  const int text = DWD_Layer_Add2(h, 1, QV_LAYER_TEXT);
  ASSERT_GT(text, 0);
  // Wider than one 1024-pixel conversion block, so that the second block shows its own part of the text.
  ASSERT_EQ(0, DWD_LayerText_SetText(h, text, std::string(40, 'M').c_str()));
  ASSERT_EQ(0, DWD_LayerText_SetFont(h, text, imageio::defaultFontPath().c_str(), 72, 0));
  SetPath(text, -200, 2600, 20);
  const DW_RECT bounds = Bounds(text);
  ASSERT_GT(bounds.width, 1500);
  const int views[][2] = {{-kSide / 2, -kSide / 2}, {bounds.left + 1024 - kSide / 2, -kSide / 2}};
  std::vector<std::vector<uint8_t>> shown;
  for (const auto& v : views) {
    shown.push_back(PictureAt(v[0], v[1]));
    ASSERT_GT(Drawn(shown.back()), 2000) << "the text shows in the view at " << v[0];
  }

  ASSERT_EQ(0, DWD_Layer_Convert(h, text, QV_LAYER_PAINT));
  const int paint = DWD_Layer_GetActive(h);
  ASSERT_NE(text, paint);
  EXPECT_EQ(QV_LAYER_PAINT, DWD_Layer_GetType(h, paint));
  EXPECT_EQ(DWD_Layer_GetOrder(h, text) + 1, DWD_Layer_GetOrder(h, paint));
  ASSERT_EQ(0, DWD_Layer_SetVisible(h, text, false));
  for (size_t i = 0; i < shown.size(); ++i) {
    const std::vector<uint8_t> converted = PictureAt(views[i][0], views[i][1]);
    EXPECT_EQ(0, DifferingBytes(shown[i], converted, 2)) << "view at " << views[i][0];
  }

  // Undone, the paint layer and its pixels go; redone, they come back.
  ASSERT_EQ(0, DWD_Layer_SetVisible(h, text, true));
  DWD_UndoStroke(h);  // the visibility
  DWD_UndoStroke(h);  // the visibility
  DWD_UndoStroke(h);  // the conversion
  EXPECT_EQ(-1, DWD_Layer_GetType(h, paint));
  DWD_RedoStroke(h);
  DWD_RedoStroke(h);
  EXPECT_EQ(QV_LAYER_PAINT, DWD_Layer_GetType(h, paint));
  EXPECT_FALSE(DWD_Layer_IsVisible(h, text));
  EXPECT_EQ(0, DifferingBytes(shown[1], PictureAt(views[1][0], views[1][1]), 2));
}

// The shell's Clear acts on the active layer, which may be a text layer: its text and its bounds go, and undo
// brings both back. A font size below 1 is refused without touching the layer's font.
TEST_F(TextLayerCanvasTest, ClearingEmptiesTheBoundsAndASizeBelowOneKeepsTheFont) {
  Open();
  const int text = DWD_Layer_Add2(h, 1, QV_LAYER_TEXT);
  ASSERT_GT(text, 0);
  ASSERT_EQ(0, DWD_LayerText_SetText(h, text, "Quellane"));
  SetPath(text, -200, 800, 0);
  const std::string font = imageio::defaultFontPath();
  ASSERT_EQ(0, DWD_LayerText_SetFont(h, text, font.c_str(), 40, 0));
  const DW_RECT full = Bounds(text);
  ASSERT_GT(full.width, 80);

  const int events = Canvas()->GetMaxEventIndex();
  for (int size : {0, -3}) EXPECT_EQ(-1, DWD_LayerText_SetFont(h, text, font.c_str(), size, 0)) << size;
  char path[512] = "";
  int size = 0, second = 0;
  ASSERT_EQ(0, DWD_LayerText_GetFont(h, text, path, size, second));
  EXPECT_EQ(font, path);
  EXPECT_EQ(40, size);
  EXPECT_EQ(events, Canvas()->GetMaxEventIndex()) << "a refused size is not recorded";
  EXPECT_EQ(full.width, Bounds(text).width);

  ASSERT_EQ(0, DWD_Layer_Clear(h, text));
  EXPECT_EQ(0, DWD_LayerText_GetText(h, text, nullptr, 0));
  const DW_RECT cleared = Bounds(text);
  EXPECT_EQ(0, cleared.width * cleared.height);
  ASSERT_EQ(0, DWD_UndoStroke(h));
  EXPECT_EQ(8, DWD_LayerText_GetText(h, text, nullptr, 0));
  EXPECT_EQ(full.width, Bounds(text).width);
}
