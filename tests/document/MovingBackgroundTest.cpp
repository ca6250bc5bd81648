#include <epoxy/gl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "document/Database.h"
#include "document/DisplayTexture.h"
#include "document/MovingBackgroundTexture.h"
#include "document/Texture2D.h"
#include "tests/document/DocumentGLTestSupport.h"
#include "tests/document/DocumentTestSupport.h"

using doctest::Near;
using doctest::TempDir;
using rendertest::RGBA;
using rendertest::kRed;
using rendertest::kBlue;
using rendertest::kWhite;

namespace {


// An opaque PNG whose pixel (x, y) is colour(x, y).
std::string WritePng(const std::string& path, int w, int h, const std::function<RGBA(int, int)>& colour) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, w, h);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const RGBA c = colour(x, y);
      std::memcpy(pixels + y * stride + x * 4, &c, 4);
    }
  }
  EXPECT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr));
  g_object_unref(pixbuf);
  return path;
}

// An opaque PNG whose pixel (x, y) is colour(x).
std::string WriteColumnsPng(const std::string& path, int w, int h, const std::function<RGBA(int)>& colour) {
  return WritePng(path, w, h, [&](int x, int) { return colour(x); });
}

class MovingBackgroundTest : public doctest::DocumentGLTest {
 protected:
  void SetUp() override {
    DocumentGLTest::SetUp();
    db = std::make_unique<CDatabase>(dir.File("background.qvdb").c_str(), 100);
    ASSERT_TRUE(db->IsOpen());
  }
  void TearDown() override {
    db.reset();
    DocumentGLTest::TearDown();
  }
  void Record(int eventClass, double para2, double para3, const std::string& name) {
    myeventinfo event;
    event.EventIndex = ++events;
    event.EventClass = eventClass;
    event.StrokeID = events;
    event.Para2 = para2;
    event.Para3 = para3;
    event.FileName = name;
    ASSERT_EQ(db->SaveEventInfo(&event), 0);
  }
  std::string RedPng(int w, int h) {
    return WriteColumnsPng(dir.File("red" + std::to_string(w) + "x" + std::to_string(h) + ".png"), w, h,
                           [](int) { return kRed; });
  }
  static RGBA At(CMovingBackgroundTexture& background, int x, int y) {
    return PixelAt(*background.GetFrameBuffer(), x, y);
  }

  TempDir dir;
  std::unique_ptr<CDatabase> db;
  int events = 0;
};

TEST_F(MovingBackgroundTest, WithoutEventsTheBackgroundIsWhiteWithoutImageAtRatioOne) {
  CMovingBackgroundTexture background(db.get(), 16, 16, DW_RECT{-8, -8, 16, 16}, -1);
  EXPECT_EQ(background.GetImageTexture(), nullptr);
  EXPECT_EQ(background.GetBackgroundName(), "");
  EXPECT_FALSE(background.IsTile());
  EXPECT_FALSE(background.IsFromBundle());
  EXPECT_FLOAT_EQ(background.GetBackgroundRaito(), 1.0f);
  EXPECT_FLOAT_EQ(background.GetBackgroundSavedRatio(), 1.0f);
  for (const RGBA& p : Pixels(*background.GetFrameBuffer())) ASSERT_EQ(p, kWhite);
}

TEST_F(MovingBackgroundTest, TheNewestEventsRestoreNameTileFlagAndRatio) {
  const std::string older = RedPng(4, 4);
  const std::string newer = RedPng(8, 8);
  Record(14, 2.0, 0, "");
  Record(12, 0, 0, older);
  Record(14, 0.5, 0, "");
  Record(12, 0, 1, newer);
  CMovingBackgroundTexture background(db.get(), 16, 16, DW_RECT{-8, -8, 16, 16}, -1);
  EXPECT_EQ(background.GetBackgroundName(), newer);
  EXPECT_TRUE(background.IsTile());
  EXPECT_FALSE(background.IsFromBundle());
  EXPECT_FLOAT_EQ(background.GetBackgroundRaito(), 0.5f);
  EXPECT_FLOAT_EQ(background.GetBackgroundSavedRatio(), 0.5f);
  ASSERT_NE(background.GetImageTexture(), nullptr);
  EXPECT_EQ(background.GetImageWidth(), 8);
  EXPECT_EQ(At(background, 3, 3), kRed) << "4-pixel red tiles cover everything";
}

TEST_F(MovingBackgroundTest, LargeImagesLoadWithTheirLongSideAt2048) {
  CMovingBackgroundTexture background(nullptr, 16, 16, DW_RECT{-8, -8, 16, 16}, -1);
  const std::array<int, 4> sizes[] = {{4000, 1000, 2048, 512}, {1000, 4000, 512, 2048}, {3000, 3000, 2048, 2048}};
  for (const auto& s : sizes) {
    std::string path = RedPng(s[0], s[1]);
    ASSERT_EQ(background.SetBackground(&path[0], false, false), 0);
    EXPECT_EQ(background.GetImageWidth(), s[2]) << s[0] << " x " << s[1];
    EXPECT_EQ(background.GetImageHeight(), s[3]) << s[0] << " x " << s[1];
  }
}

TEST_F(MovingBackgroundTest, UntiledImageAtRatioOneCoversTheMiddleQuarterOfTheLiveCanvas) {
  CMovingBackgroundTexture background(nullptr, 2048, 2048, DW_RECT{-1024, -1024, 2048, 2048}, -1);
  std::string path = RedPng(512, 512);
  ASSERT_EQ(background.SetBackground(&path[0], false, false), 0);
  const std::pair<int, RGBA> along[] = {{767, kWhite}, {768, kRed}, {1024, kRed}, {1279, kRed}, {1280, kWhite}};
  for (const auto& p : along) {
    EXPECT_EQ(At(background, p.first, 1024), p.second) << "x " << p.first;
    EXPECT_EQ(At(background, 1024, p.first), p.second) << "y " << p.first;
  }
}

// A plain colour holds no frame buffer as large as the view, yet shows and copies the same pixels as a frame
// buffer of that colour (a translucent one, over what the target holds).
TEST_F(MovingBackgroundTest, APlainColourHoldsNoFrameBufferAndDrawsWhatOneOfItsColourWould) {
  CMovingBackgroundTexture background(nullptr, 64, 64, DW_RECT{-32, -32, 64, 64}, -1);
  ASSERT_EQ(background.SetBackgroundColor(40, 80, 120, 160), 0);
  EXPECT_EQ(0u, background.FrameBufferBytes());
  const auto drawn = [&] {
    std::vector<RGBA> seen;
    clearTarget();
    target().bind();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    background.Display2(qvpoint{8, 8}, qvpoint{56, 56}, qvpoint{4, 6}, qvpoint{40, 50});
    for (int y = 0; y < 64; y += 3)
      for (int x = 0; x < 64; x += 3) seen.push_back(pixelFromTop(x, y));
    CDisplayTexture copy(64, 64);
    copy.ClearFBO(0, 0, 255, 255);
    background.DisplayToFBOTexture(&copy);
    for (const RGBA& p : Pixels(copy)) seen.push_back(p);
    return seen;
  };
  const std::vector<RGBA> plain = drawn();
  EXPECT_EQ(0u, background.FrameBufferBytes());
  ASSERT_NE(background.GetFrameBuffer(), nullptr);  // made, of the colour, when asked for
  EXPECT_EQ(64u * 64 * 4, background.FrameBufferBytes());
  EXPECT_EQ(plain, drawn());

  // A frame buffer asked for follows an image; a plain background again lets it go.
  std::string path = RedPng(16, 16);
  ASSERT_EQ(background.SetBackground(&path[0], false, true), 0);
  EXPECT_EQ(64u * 64 * 4, background.FrameBufferBytes());
  std::string none = "null";
  ASSERT_EQ(background.SetBackground(&none[0], false, false), 0);
  EXPECT_EQ(0u, background.FrameBufferBytes());
}

// An opaque colour replaces what lies under it, which is then not read; one that lets it show through is blended
// over it.
TEST_F(MovingBackgroundTest, AnOpaqueColourReplacesTheTargetAndATranslucentOneIsBlendedOverIt) {
  CMovingBackgroundTexture background(nullptr, 64, 64, DW_RECT{-32, -32, 64, 64}, -1);
  struct Case {
    int alpha;
    RGBA seen;  // over opaque blue
  } const cases[] = {{255, {40, 80, 120, 255}}, {160, {40, 80, 215, 255}}};
  for (const Case& c : cases) {
    ASSERT_EQ(background.SetBackgroundColor(40, 80, 120, c.alpha), 0);
    clearTarget();
    target().bind();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    background.Display2(qvpoint{0, 0}, qvpoint{64, 64}, qvpoint{0, 0}, qvpoint{64, 64});
    EXPECT_TRUE(Near(pixelFromTop(20, 30), c.seen)) << "alpha " << c.alpha << ": " << pixelFromTop(20, 30);
  }
}

// An image, once or in tiles, is drawn straight into the target with the pixels its frame buffer would show there,
// and no frame buffer as large as the view is kept for it; a pan or a new size is drawn at the next frame.
TEST_F(MovingBackgroundTest, AnImageIsDrawnStraightIntoTheTargetAsItsFrameBufferWouldShowIt) {
  // Red above blue, a green first column: each edge of the image is told apart.
  std::string path = WritePng(dir.File("quarters.png"), 16, 16, [](int x, int y) {
    return x == 0 ? RGBA{0, 255, 0, 255} : y < 8 ? kRed : kBlue;
  });
  const qvpoint a{8, 4}, b{56, 60}, c{8, 4}, d{56, 60};  // a part of the display, one pixel to a pixel
  const auto straight = [&](CMovingBackgroundTexture& background) {
    std::vector<RGBA> seen;
    clearTarget();
    target().bind();
    background.Display2(a, b, c, d);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) seen.push_back(pixelFromTop(x, y));
    CDisplayTexture copy(64, 64);
    copy.ClearFBO(0, 0, 255, 255);
    background.DisplayToFBOTexture(&copy);
    for (const RGBA& p : Pixels(copy)) seen.push_back(p);
    return seen;
  };
  const auto throughFrameBuffer = [&](CMovingBackgroundTexture& background) {
    std::vector<RGBA> seen;
    CDisplayTexture* frameBuffer = background.GetFrameBuffer();
    clearTarget();
    target().bind();
    frameBuffer->Draw(c.x, c.y, d.x - c.x, d.y - c.y, a.x / 64, b.x / 64, a.y / 64, b.y / 64, nullptr);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) seen.push_back(pixelFromTop(x, y));
    CDisplayTexture copy(64, 64);
    copy.ClearFBO(0, 0, 255, 255);
    copy.UpdateTextureToFBOInRect(frameBuffer, 0, 0, 64, 64, 1, 1, true, nullptr);
    for (const RGBA& p : Pixels(copy)) seen.push_back(p);
    return seen;
  };
  const struct {
    const char* name;
    bool tile;
    float ratio;
    DW_RECT visible;
  } cases[] = {{"once", false, 1.0f, {-32, -32, 64, 64}},
               {"once, off the centre and enlarged", false, 2.0f, {-20, -44, 64, 64}},
               {"tiles", true, 1.0f, {-37, -29, 64, 64}},
               {"tiles at half size", true, 0.5f, {5, -3, 64, 64}}};
  for (const auto& k : cases) {
    CMovingBackgroundTexture background(nullptr, 64, 64, DW_RECT{0, 0, 64, 64}, -1);
    ASSERT_EQ(background.SetBackground(&path[0], false, k.tile), 0) << k.name;
    ASSERT_EQ(background.SetBackgroundRatio(k.ratio), 0) << k.name;
    background.SetRectMovingTo(k.visible);
    const std::vector<RGBA> drawn = straight(background);
    EXPECT_EQ(0u, background.FrameBufferBytes()) << k.name;
    const std::vector<RGBA> expected = throughFrameBuffer(background);
    int differing = 0;
    for (size_t i = 0; i < drawn.size(); ++i) differing += !Near(drawn[i], expected[i], 2);
    EXPECT_EQ(0, differing) << k.name;
  }
}

// The canvas draws its layers upright over the background: the background's frame buffer must come out with
// the image's top row at the top of the view too.
TEST_F(MovingBackgroundTest, DisplayDrawsTheFrameBufferUprightInTheView) {
  std::string path = WritePng(dir.File("rows.png"), 64, 64, [](int, int y) { return y < 32 ? kRed : kBlue; });
  CMovingBackgroundTexture background(nullptr, 64, 64, DW_RECT{-32, -32, 64, 64}, -1);
  ASSERT_EQ(background.SetBackground(&path[0], false, false), 0);
  // The frame buffer reads back bottom row first: the image's top is at its high rows.
  ASSERT_EQ(At(background, 32, 56), kRed);
  ASSERT_EQ(At(background, 32, 8), kBlue);
  clearTarget();
  target().bind();
  background.Display(0, 0, 64, 64);
  EXPECT_TRUE(Near(pixelFromTop(32, 8), kRed)) << "top";
  EXPECT_TRUE(Near(pixelFromTop(32, 56), kBlue)) << "bottom";
}

TEST_F(MovingBackgroundTest, TilesStartAtTheComputedColumnAndRunOneColumnBeyondTheSpan) {
  // 100-pixel tiles, red on the left half and blue on the right, seen at scale 1 from canvas x -1024.
  std::string path = WriteColumnsPng(dir.File("halves.png"), 100, 10, [](int x) { return x < 50 ? kRed : kBlue; });
  const DW_RECT visible = {-1024, -1024, 512, 512};
  CMovingBackgroundTexture background(nullptr, 512, 512, visible, -1);
  ASSERT_EQ(background.SetBackground(&path[0], false, true), 0);
  DW_RECT rect = visible, tiles{};
  background.ConvertRectToCellRect(rect, tiles);
  EXPECT_EQ(tiles.left, -11) << "(1 - 100 - 1024) / 100";
  EXPECT_EQ(tiles.width, 7);
  float x, y, w, h;
  background.GetCellPos(tiles.left, tiles.top, visible, x, y, w, h);
  EXPECT_FLOAT_EQ(x, -76.0f);
  EXPECT_FLOAT_EQ(w, 100.0f);
  // Canvas x = pixel - 1024; a tile starts at every multiple of 100, red for its first 50 columns.
  const std::pair<int, RGBA> along[] = {{0, kBlue},   {23, kBlue},  {24, kRed},   {73, kRed},
                                        {74, kBlue},  {424, kRed},  {473, kRed},  {474, kBlue}, {511, kBlue}};
  for (const auto& p : along) EXPECT_TRUE(Near(At(background, p.first, 300), p.second, 8)) << "x " << p.first;

  // From canvas x 150, 64 wide (8 frame-buffer pixels a canvas pixel): columns 0 and 1 of the span end at 200;
  // the column beyond them covers the rest.
  background.SetRectMovingTo(DW_RECT{150, 0, 64, 64});
  rect = background.GetVisibleRect();
  background.ConvertRectToCellRect(rect, tiles);
  EXPECT_EQ(tiles.left, 0);
  EXPECT_EQ(tiles.width, 2);
  EXPECT_TRUE(Near(At(background, 392, 300), kBlue, 8)) << "canvas 199, column 1";
  EXPECT_TRUE(Near(At(background, 511, 300), kRed, 8)) << "canvas 213, column 2";
}

TEST_F(MovingBackgroundTest, SubPixelTilesAreAtLeastOnePixelAndGoOutInOneDraw) {
  std::string path = RedPng(64, 64);
  CMovingBackgroundTexture background(nullptr, 256, 256, DW_RECT{-1024, -1024, 2048, 2048}, -1);
  ASSERT_EQ(background.SetBackground(&path[0], false, true), 0);
  ASSERT_EQ(background.SetBackgroundRatio(0.0001f), 0);
  DW_RECT rect = background.GetVisibleRect(), tiles{};
  background.ConvertRectToCellRect(rect, tiles);
  EXPECT_EQ(tiles.width, 2051) << "one-pixel tiles";
  clearTarget();
  target().bind();
  rendertest::GLCallCounter calls;
  background.Display2(qvpoint{0, 0}, qvpoint{64, 64}, qvpoint{0, 0}, qvpoint{64, 64});
  EXPECT_EQ(calls.count("glDrawArrays"), 1) << "opaque tiles over the whole view: no colour under them";
  EXPECT_EQ(pixelFromTop(40, 40), kRed);
  EXPECT_EQ(At(background, 100, 100), kRed);
}

TEST_F(MovingBackgroundTest, AnImageThatCannotBeReadKeepsThePreviousBackground) {
  CMovingBackgroundTexture background(nullptr, 16, 16, DW_RECT{-8, -8, 16, 16}, -1);
  std::string good = RedPng(16, 16);
  ASSERT_EQ(background.SetBackground(&good[0], false, false), 0);
  CTexture2D* texture = background.GetImageTexture();
  // A PNG cut short after its header: its size reads, its pixels do not.
  const std::string cut = dir.File("cut.png");
  {
    std::string whole = RedPng(300, 300);
    std::ifstream in(whole, std::ios::binary);
    std::vector<char> bytes(120);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::ofstream(cut, std::ios::binary).write(bytes.data(), in.gcount());
  }
  const std::string text = dir.File("notes.png");
  std::ofstream(text) << "not an image";
  for (std::string bad : {dir.File("missing.png"), cut, text}) {
    EXPECT_EQ(background.SetBackground(&bad[0], false, true), -1) << bad;
    EXPECT_EQ(background.GetBackgroundName(), good);
    EXPECT_EQ(background.GetImageTexture(), texture);
    EXPECT_FALSE(background.IsTile());
    EXPECT_EQ(At(background, 8, 8), kRed);
  }

  // "null" removes the image; a later ratio change draws nothing.
  char none[] = "null";
  ASSERT_EQ(background.SetBackground(none, false, false), 0);
  EXPECT_EQ(background.GetImageTexture(), nullptr);
  EXPECT_EQ(At(background, 8, 8), kWhite);
  background.SetBackgroundRatio(2.0f);
  EXPECT_EQ(At(background, 8, 8), kWhite);
}

}  // namespace

namespace {

using TextureFileTest = MovingBackgroundTest;

TEST_F(TextureFileTest, TextureFromAnImageFileHoldsItsPixelsAndAnUnreadableFileGivesNone) {
  std::string path = WriteColumnsPng(dir.File("stripes.png"), 4, 2, [](int x) { return x < 2 ? kRed : kBlue; });
  CTexture2D texture(&path[0], false);
  ASSERT_TRUE(texture.IsValid());
  EXPECT_EQ(texture.GetWidth(), 4);
  EXPECT_EQ(texture.GetHeight(), 2);
  CDisplayTexture surface(4, 2);
  surface.UpdateTextureToFBOInRect(&texture, 0, 0, 4, 2, 1, 1, false);
  EXPECT_EQ(PixelAt(surface, 0, 0), kRed);
  EXPECT_EQ(PixelAt(surface, 3, 1), kBlue);

  std::string missing = dir.File("missing.png");
  CTexture2D none(&missing[0], false);
  EXPECT_FALSE(none.IsValid());
  EXPECT_EQ(none.GetWidth(), 0);
}

}  // namespace
