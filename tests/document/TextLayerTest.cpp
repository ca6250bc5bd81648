// Text layers drawn for real: the glyphs land inside the bounds the drawing reports, the filled edge lies under
// the text and the outline over it, the GL state is put back, and fonts that are missing or named by Mac paths
// still load.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "document/TextLayer.h"
#include "engine/render/ccGLStateCache.h"
#include "kits/imageio/FontResolver.h"
#include "tests/document/LayerTestSupport.h"

using doctest::LayerRow;
using rendertest::RGBA;

namespace {

const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class TextLayerTest : public doctest::LayerGLTest {
 protected:
  int targetWidth() const override { return 1024; }
  int targetHeight() const override { return 256; }
  void SetUp() override {
    doctest::LayerGLTest::SetUp();
    surface = std::make_unique<CDisplayTexture>(1024, 256);
  }
  void TearDown() override {
    surface.reset();
    doctest::LayerGLTest::TearDown();
  }

  std::unique_ptr<CTextLayer> MakeLayer() {
    qv_layer_info row = LayerRow(1, QV_LAYER_TEXT);
    auto layer = std::make_unique<CTextLayer>(&row, view, db.get(), nullptr, nullptr, -1);
    layer->SetFont(kDejaVuSans, 48, 0);
    layer->SetText("Quellane");
    return layer;
  }
  // Draws the layer with `change` applied to its format; the pixels, top row first.
  std::vector<RGBA> Draw(CTextLayer& layer, void (*change)(DRAWING_TEXT_FORMAT&)) {
    DRAWING_TEXT_FORMAT format = *layer.GetDrawngTextFormat();
    format.FontColor = 0xFF0000FFu;  // red
    format.EdgeColor = 0xFFFF0000u;  // blue
    if (change) change(format);
    layer.SetDrawingTextFormat(&format, false);
    surface->ClearFBO(0, 0, 0, 0);
    layer.SetNeedRefresh();
    EXPECT_EQ(LAYER_REFRESH_COMPLETED, layer.UpdateInfoToTexture(surface.get(), true));
    std::vector<RGBA> bottomFirst = Pixels(*surface);
    std::vector<RGBA> topFirst(bottomFirst.size());
    for (int y = 0; y < 256; ++y) {
      std::copy_n(&bottomFirst[static_cast<size_t>(255 - y) * 1024], 1024, &topFirst[static_cast<size_t>(y) * 1024]);
    }
    return topFirst;
  }

  const DW_RECT view{0, 0, 1024, 256};
  std::unique_ptr<CDisplayTexture> surface;  // made once the GL context is current
};

bool Reddish(const RGBA& p) { return p.a > 128 && p.r > 2 * p.b; }
bool Bluish(const RGBA& p) { return p.a > 128 && p.b > 2 * p.r; }

}  // namespace

TEST_F(TextLayerTest, GlyphsLieInsideTheReportedBoundsAlongThePath) {
  auto layer = MakeLayer();
  const DW_RECT initial = layer->GetBoundRect();
  EXPECT_EQ(-128, initial.left);  // from the control points, in whole cells, 128 around
  EXPECT_EQ(-64, initial.top);
  EXPECT_EQ(1024, initial.width);
  EXPECT_EQ(256, initial.height);

  const auto pixels = Draw(*layer, nullptr);
  const DW_RECT bounds = layer->GetBoundRect();
  int drawn = 0, outside = 0;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 1024; ++x) {
      if (pixels[static_cast<size_t>(y) * 1024 + x].a == 0) continue;
      ++drawn;
      // The bounds are truncated to whole pixels: one pixel of slack.
      if (x < bounds.left - 1 || x > bounds.left + bounds.width + 1 || y < bounds.top - 1 ||
          y > bounds.top + bounds.height + 1) {
        ++outside;
      }
    }
  }
  EXPECT_GT(drawn, 2000);
  EXPECT_EQ(0, outside);
  // The text starts at the path's start and sits on the line y = 100, with the glyphs above it.
  EXPECT_LE(bounds.left, 6);
  EXPECT_GT(bounds.width, 150);
  EXPECT_LT(bounds.top, 70);
  EXPECT_LE(bounds.top + bounds.height, 115);

  // Alignment 3 draws nothing; an empty text draws nothing and keeps the bounds.
  Draw(*layer, [](DRAWING_TEXT_FORMAT& f) { f.Align = 3; });
  EXPECT_EQ((RGBA{0, 0, 0, 0}), FromTop(*surface, bounds.left + bounds.width / 2, 90));
  // Showing the path draws it in orange whether or not any character fits.
  layer->SetShowBezier(true);
  Draw(*layer, [](DRAWING_TEXT_FORMAT& f) { f.Align = 3; });
  const RGBA path = FromTop(*surface, 400, 100);
  EXPECT_GT(path.r, 200);
  EXPECT_GT(path.g, 90);
  EXPECT_LT(path.b, 30);
  layer->SetShowBezier(false);
  layer->Clear(nullptr, 0);
  const DW_RECT before = layer->GetBoundRect();
  Draw(*layer, nullptr);
  EXPECT_EQ(before.left, layer->GetBoundRect().left);
  EXPECT_EQ(before.width, layer->GetBoundRect().width);
}

// The text is drawn at full strength; the layer's alpha and first filter go with the surface, and act when the
// canvas copies it into the picture.
TEST_F(TextLayerTest, AlphaAndTheFirstFilterActWhenTheDrawnTextIsCopied) {
  auto layer = MakeLayer();
  // Made first: a new surface sets the shared opacity filter back to 1.
  CDisplayTexture copy(1024, 256);
  ASSERT_EQ(0, layer->SetAlpha(128, false));
  const auto pixels = Draw(*layer, nullptr);
  int x = -1, y = -1;
  for (size_t i = 0; i < pixels.size() && x < 0; ++i) {
    if (pixels[i] == RGBA{255, 0, 0, 255}) x = static_cast<int>(i % 1024), y = static_cast<int>(i / 1024);
  }
  ASSERT_GE(x, 0) << "a fully covered red pixel";
  const auto copied = [&] {
    copy.ClearFBO(0, 0, 0, 0);
    copy.UpdateTextureToFBOInRect(surface.get(), 0, 0, 1024, 256, 1, 1, true, nullptr);
    return FromTop(copy, x, y);
  };
  EXPECT_TRUE(doctest::Near(copied(), RGBA{128, 0, 0, 128}, 2));
  ASSERT_EQ(0, layer->SetAlpha(255, false));
  ASSERT_EQ(0, layer->AddImageFilter("Negative"));
  Draw(*layer, nullptr);
  EXPECT_TRUE(doctest::Near(copied(), RGBA{0, 255, 255, 255}, 2));
  surface->SetImageFilter(nullptr, 1.0f);
}

TEST_F(TextLayerTest, FilledEdgeLiesUnderTheTextAndTheOutlineOverIt) {
  auto layer = MakeLayer();
  const auto plain = Draw(*layer, nullptr);
  const auto filled = Draw(*layer, [](DRAWING_TEXT_FORMAT& f) {
    f.bEdge = 1;
    f.bEFilled = 1;
    f.EScale = 3.0f;
  });
  const auto outlined = Draw(*layer, [](DRAWING_TEXT_FORMAT& f) {
    f.bEdge = 1;
    f.bEFilled = 0;
    f.EScale = 0.0f;
    f.EWidth = 3.0f;
  });
  int textPixels = 0, textKeptOverFill = 0, edgeAroundText = 0, outlineOverText = 0;
  for (size_t i = 0; i < plain.size(); ++i) {
    if (Reddish(plain[i]) && plain[i].a == 255) {
      ++textPixels;
      if (Reddish(filled[i])) ++textKeptOverFill;
      if (Bluish(outlined[i])) ++outlineOverText;
    } else if (plain[i].a == 0 && Bluish(filled[i])) {
      ++edgeAroundText;
    }
  }
  ASSERT_GT(textPixels, 1000);
  EXPECT_EQ(textPixels, textKeptOverFill);
  EXPECT_GT(edgeAroundText, 500);
  EXPECT_GT(outlineOverText, 100);
}

TEST_F(TextLayerTest, DrawingPutsBackBlendingAndLineState) {
  auto layer = MakeLayer();
  stage2d::ccGLBlendFunc(GL_ONE, GL_ZERO);
  glLineWidth(1.0f);
  glDisable(GL_LINE_SMOOTH);
  Draw(*layer, [](DRAWING_TEXT_FORMAT& f) {
    f.bEdge = 1;
    f.EWidth = 4.0f;
  });
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
  GLfloat width = 0;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_FLOAT_EQ(1.0f, width);
  GLint source = 0;
  glGetIntegerv(GL_BLEND_SRC_RGB, &source);
  EXPECT_EQ(GL_ONE, source);
  // The state cache agrees with GL: asking it for premultiplied blending reaches GL.
  stage2d::ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(TextLayerTest, MissingAndMacFontPathsStillLoadAndAreReportedAsGiven) {
  auto layer = MakeLayer();
  struct Case {
    const char* path;
  } cases[] = {{"/nonexistent/folder/NoSuchFont.ttf"}, {"/Library/Fonts/Arial Unicode.ttf"},
               {"/Library/Fonts/Times New Roman.ttf"}};
  for (const Case& c : cases) {
    layer->SetFont(c.path, 36, 0);
    ASSERT_NE(nullptr, layer->GetRenderFont()) << c.path;
    ASSERT_TRUE(layer->GetRenderFont()->IsLoaded()) << c.path;
    struct stat st;
    EXPECT_EQ(0, ::stat(layer->GetRenderFont()->GetFontPath().c_str(), &st)) << c.path;
    std::string path;
    int size = 0, encoding = -1;
    layer->GetFont(path, size, encoding);
    EXPECT_EQ(c.path, path);
    EXPECT_EQ(36, size);
    EXPECT_EQ(0, encoding);
  }
  // A Mac family name finds its installed stand-in rather than the default face.
  imageio::FontFile times;
  ASSERT_TRUE(imageio::resolveFont("Times New Roman", times));
  EXPECT_EQ(times.path, layer->GetRenderFont()->GetFontPath());

  // A document that names no font draws with the default font at 72.
  qv_layer_info row = LayerRow(2, QV_LAYER_TEXT);
  CTextLayer fresh(&row, view, db.get(), nullptr, nullptr, -1);
  ASSERT_NE(nullptr, fresh.GetRenderFont());
  EXPECT_EQ(imageio::defaultFontPath(), fresh.GetRenderFont()->GetFontPath());
  EXPECT_EQ(72, fresh.GetRenderFont()->GetFaceSize());
}

TEST_F(TextLayerTest, BlockModeWrapsLinesBelowTheOrigin) {
  auto layer = MakeLayer();
  layer->SetText("Quellane wraps this text");
  const auto pixels = Draw(*layer, [](DRAWING_TEXT_FORMAT& f) {
    f.TxtMode = 1;
    f.LineW = 300;
    f.BPx0 = 20;
    f.BPy0 = 60;
  });
  // Rows that hold glyph pixels: the first line's glyphs stand above y = 60, later lines further down.
  int top = 256, bottom = -1, left = 1024;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 1024; ++x) {
      if (pixels[static_cast<size_t>(y) * 1024 + x].a == 0) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      left = std::min(left, x);
    }
  }
  EXPECT_GE(left, 20);
  EXPECT_LT(left, 30);
  EXPECT_LT(top, 60);
  EXPECT_GT(top, 10);
  EXPECT_GT(bottom, 60 + 48);  // at least one more line of a 48-pixel font
  const DW_RECT bounds = layer->GetBoundRect();
  EXPECT_LE(bounds.left, left);
  EXPECT_GE(bounds.top + bounds.height + 1, bottom);
}
