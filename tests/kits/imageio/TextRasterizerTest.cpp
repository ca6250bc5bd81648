/*
 * Renders short strings with rasterizeText and judges the bitmaps by their size, by where their
 * ink lies and by their raw bytes. The expected sizes and offsets come from measureText or from a
 * plain reference rendering, so the checks hold on to relations between results and not to the
 * shape of single glyphs. Each request goes through one helper with a fixed font size of 20, and
 * ink is found by scanning the alpha channel. The last tests turn to font lookup, by name, path,
 * weight and slant, and to what is drawn when a name finds nothing.
 */
#include "kits/imageio/FontResolver.h"
#include "kits/imageio/TextRasterizer.h"

#include "ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace imageio;

namespace {

// Bounds of the drawn pixels, both ends included. The minimums start above any pixel position and
// the maximums below, so the first pixel found sets all four. They change together, which is why
// any() needs to look at maxX alone.
struct Ink {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
  bool any() const { return maxX >= 0; }
};

Ink inkOf(const Bitmap& b) {
  Ink ink;
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      // Alpha of 64 or less does not count as ink, so the faint rim of an antialiased glyph cannot
      // move the bounds.
      if (b.rgba[(size_t(y) * b.width + x) * 4 + 3] > 64) {
        ink.minX = std::min(ink.minX, x);
        ink.minY = std::min(ink.minY, y);
        ink.maxX = std::max(ink.maxX, x);
        ink.maxY = std::max(ink.maxY, y);
      }
    }
  }
  return ink;
}

// A box side of 0 sets no size on that axis. The alignment keeps the vertical place in its high
// four bits and the horizontal one in its low four: 1 is top or left, 2 bottom or right, 3 the
// middle.
TextRequest request(const std::string& text, int boxWidth = 0, int boxHeight = 0, int alignment = 0x11,
                    const std::string& font = "Arial") {
  TextRequest r;
  r.text = text;
  r.fontName = font;
  r.fontSize = 20;
  r.boxWidth = boxWidth;
  r.boxHeight = boxHeight;
  r.alignment = alignment;
  return r;
}

Bitmap render(const TextRequest& r) {
  Bitmap b;
  std::string error;
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not compile
  // in a function that returns a Bitmap. After a failure the caller's test goes on with whatever b
  // holds.
  EXPECT_TRUE(rasterizeText(r, b, &error)) << error;
  return b;
}

}  // namespace

TEST(TextRasterizer, BitmapIsTheMeasuredSizeOrTheBox) {
  float w = 0, h = 0;
  ASSERT_TRUE(measureText(request("Hello"), w, h));
  ASSERT_GT(w, 20);
  ASSERT_GT(h, 15);
  struct Case {
    int boxW, boxH, wantW, wantH;
  };
  // A box lower than the text grows to the text's height, as 200 x 5 shows. A height without a
  // width keeps the width at 0, so that bitmap has no columns and an empty buffer, yet the call
  // succeeds.
  for (const Case& c : {Case{0, 0, int(w), int(h)}, Case{100, 0, 100, int(h)}, Case{200, 100, 200, 100},
                        Case{200, 5, 200, int(h)}, Case{0, 30, 0, std::max(30, int(h))}}) {
    SCOPED_TRACE(std::to_string(c.boxW) + "x" + std::to_string(c.boxH));
    const Bitmap b = render(request("Hello", c.boxW, c.boxH));
    EXPECT_EQ(b.width, c.wantW);
    EXPECT_EQ(b.height, c.wantH);
    EXPECT_EQ(b.rgba.size(), size_t(c.wantW) * size_t(c.wantH) * 4);
    EXPECT_TRUE(b.hasAlpha);
    EXPECT_TRUE(b.premultiplied);
  }
}

TEST(TextRasterizer, PlacesTheTextInTheBoxByAlignment) {
  float w = 0, h = 0;
  ASSERT_TRUE(measureText(request("Hi"), w, h));
  const Ink reference = inkOf(render(request("Hi")));
  ASSERT_TRUE(reference.any());
  struct Box {
    int width, height;
  };
  for (const Box box : {Box{200, 100}, Box{200, 0}, Box{150, 10}}) {
    for (int vertical = 1; vertical <= 3; ++vertical) {
      for (int horizontal = 1; horizontal <= 3; ++horizontal) {
        // Vertical 3 with horizontal 2 gives 0x32, which the trace prints in decimal as 50.
        const int code = vertical << 4 | horizontal;
        SCOPED_TRACE("box " + std::to_string(box.width) + "x" + std::to_string(box.height) + " code " +
                     std::to_string(code));
        const Bitmap b = render(request("Hi", box.width, box.height, code));
        // Code 3 is the middle and 2 the far side, not the other way round. Text 20 wide in a box
        // of 200 would shift by 90 for 3 and by 180 for 2.
        const double dx = horizontal == 1 ? 0 : horizontal == 3 ? (box.width - w) / 2 : box.width - w;
        // A box no higher than the text leaves no room: the text starts at the top row.
        const double room = box.height > h ? box.height - h : 0;
        const double dy = vertical == 1 ? 0 : vertical == 3 ? room / 2 : room;
        const Ink ink = inkOf(b);
        ASSERT_TRUE(ink.any());
        EXPECT_NEAR(ink.minX, reference.minX + dx, 1.0);
        EXPECT_NEAR(ink.maxX, reference.maxX + dx, 1.0);
        EXPECT_NEAR(ink.minY, reference.minY + dy, 1.0);
        EXPECT_NEAR(ink.maxY, reference.maxY + dy, 1.0);
      }
    }
  }
}

TEST(TextRasterizer, CentredLinesOfDifferentWidths) {
  const Bitmap b = render(request("iii\nWWWWWW", 0, 0, 0x13));
  const Bitmap first = render(request("iii", 0, 0, 0x11));
  float wideW = 0, wideH = 0, narrowW = 0, narrowH = 0;
  ASSERT_TRUE(measureText(request("WWWWWW"), wideW, wideH));
  ASSERT_TRUE(measureText(request("iii"), narrowW, narrowH));
  // The short first line sits in the middle of the widest line.
  Bitmap top = b;
  // Rows lie top first without gaps, so cutting the buffer in half keeps just the first of the two
  // lines. Otherwise the wide second line would decide minX.
  top.height = b.height / 2;
  top.rgba.resize(size_t(top.width) * top.height * 4);
  EXPECT_NEAR(inkOf(top).minX, inkOf(first).minX + (wideW - narrowW) / 2, 1.0);
}

TEST(TextRasterizer, WrapsAtTheBoxWidth) {
  float lineW = 0, lineH = 0, wordW = 0, wordH = 0;
  ASSERT_TRUE(measureText(request("a"), lineW, lineH));
  ASSERT_TRUE(measureText(request("mmmm"), wordW, wordH));
  const std::string text = "mmmmmmmmmmmm";  // three words' width
  float w = 0, h = 0;
  // The limit is at least as wide as four letters and at most one pixel wider, so the fifth m must
  // wrap: twelve letters without a space make three lines of four.
  ASSERT_TRUE(measureText(request(text, int(wordW) + 1), w, h));
  EXPECT_LE(w, wordW + 1);
  EXPECT_FLOAT_EQ(h, 3 * lineH);
  const Bitmap b = render(request(text, int(wordW) + 1));
  EXPECT_EQ(b.width, int(wordW) + 1);
  EXPECT_EQ(b.height, int(3 * lineH));

  // Narrower than any character: a break before every one, the first included.
  ASSERT_TRUE(measureText(request("abc", 2), w, h));
  // One empty line, then a, b and c on a line each.
  EXPECT_FLOAT_EQ(h, 4 * lineH);
  // Text that already fits is left alone, line breaks of every kind included.
  ASSERT_TRUE(measureText(request("ab\r\ncd\re", 500), w, h));
  // The pair \r\n counts as one break and the lone \r as another, which gives ab, cd and e.
  EXPECT_FLOAT_EQ(h, 3 * lineH);
}

TEST(TextRasterizer, NothingToDrawFailsAndLeavesTheBitmap) {
  for (const std::string& text : {std::string(), std::string("\n"), std::string("\r\n\r\n")}) {
    Bitmap b;
    // A width that no rendering here would produce by chance; finding it again shows that the
    // failed call did not touch the bitmap.
    b.width = 7;
    std::string error;
    EXPECT_FALSE(rasterizeText(request(text), b, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(b.width, 7);
  }
  Bitmap b;
  // 70000 x 10 is a small area, so the long side alone must cause the refusal. 60000 x 60000 has
  // shorter sides but 3.6 billion pixels.
  EXPECT_FALSE(rasterizeText(request("x", 70000, 10), b));
  EXPECT_FALSE(rasterizeText(request("x", 60000, 60000), b));
}

// White times its alpha leaves all four bytes equal. The text mixes a two-byte UTF-8 character
// with the invalid bytes FF FE, which must not make the call fail.
TEST(TextRasterizer, PixelsArePremultipliedWhite) {
  const Bitmap b = render(request("Quellane \xCE\xA9 \xFF\xFE broken"));
  bool solid = false;
  for (size_t i = 0; i < b.rgba.size(); i += 4) {
    ASSERT_EQ(b.rgba[i], b.rgba[i + 3]);
    ASSERT_EQ(b.rgba[i + 1], b.rgba[i + 3]);
    ASSERT_EQ(b.rgba[i + 2], b.rgba[i + 3]);
    solid = solid || b.rgba[i + 3] == 255;
  }
  // Without one opaque pixel the loop would also pass on an empty or fully transparent bitmap.
  EXPECT_TRUE(solid);
}

TEST(TextRasterizer, FontNamesResolveOrFallBackToArial) {
  FontFile arial, helvetica;
  ASSERT_TRUE(resolveFont("Arial", arial));
  ASSERT_TRUE(resolveFont("Helvetica", helvetica));
  // The tests' fonts (tests/support/fonts.conf.in) have one metric twin of both: Liberation Sans.
  EXPECT_EQ(helvetica.path, arial.path);
  const Bitmap withArial = render(request("Fallback"));
  for (const std::string name : {"Quellane No Such Family", "Marker Felt", "", "/no/such/font.ttf"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(render(request("Fallback", 0, 0, 0x11, name)).rgba, withArial.rgba);
  }
  imageio_test::TempDir dir;
  // This path exists but its content is no font, unlike the missing path above; both end in the
  // same fallback.
  const std::string notAFont = dir.write("fake.ttf", {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
  EXPECT_EQ(render(request("Fallback", 0, 0, 0x11, notAFont)).rgba, withArial.rgba);

  const std::string fallbackPath = defaultFontPath();
  ASSERT_FALSE(fallbackPath.empty());
  FontFile byPath;
  ASSERT_TRUE(resolveFont(fallbackPath, byPath));
  EXPECT_EQ(byPath.path, fallbackPath);
  // If the default font is the Arial match itself, both renderings are the same and there is no
  // difference to expect.
  if (fallbackPath != arial.path) {
    EXPECT_NE(render(request("Fallback", 0, 0, 0x11, fallbackPath)).rgba, withArial.rgba);
  }
}

TEST(TextRasterizer, AFaceIsFoundByFamilyWeightAndSlant) {
  const struct {
    int weight;
    FontSlant slant;
    const char* file;
  } faces[] = {{400, FontSlant::Roman, "/LiberationSans-Regular.ttf"},
               {700, FontSlant::Roman, "/LiberationSans-Bold.ttf"},
               {400, FontSlant::Italic, "/LiberationSans-Italic.ttf"},
               {700, FontSlant::Italic, "/LiberationSans-BoldItalic.ttf"},
               // A family without an oblique face offers its italic.
               {400, FontSlant::Oblique, "/LiberationSans-Italic.ttf"}};
  for (const auto& face : faces) {
    FontFile found;
    ASSERT_TRUE(resolveFontFace("Liberation Sans", face.weight, face.slant, found)) << face.file;
    const std::string tail = face.file;
    // Keeps the subtraction below from wrapping round on a path shorter than the tail, which would
    // make substr throw.
    ASSERT_GE(found.path.size(), tail.size());
    EXPECT_EQ(found.path.substr(found.path.size() - tail.size()), tail);
  }
  FontFile none;
  // An empty family finds no face here, while a text request with an empty font name still draws
  // with the fallback.
  EXPECT_FALSE(resolveFontFace("", 400, FontSlant::Roman, none));
}
