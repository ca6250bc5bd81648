/*
 * Builds small synthetic bitmaps, encodes them in memory, decodes the bytes again and compares the
 * pixels with the input. Lossless formats are held to equality or a small tolerance, JPEG to a
 * signal-to-noise floor and GIF to a mean error, so each check matches what its format can keep.
 * Bitmaps the encoder must refuse are checked for leaving the output as it was. The last tests go
 * the other way: they write fixture files to a temporary folder and decode them straight to an
 * asked size.
 */
#include "kits/imageio/ImageEncoder.h"

#include "ImageFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>

using namespace imageio;
using namespace imageio_test;

namespace {

// A photo-like picture: smooth gradients with a soft disc, many distinct colours.
Bitmap photoLike(int width, int height, bool withAlpha) {
  Bitmap b;
  b.width = width;
  b.height = height;
  b.hasAlpha = withAlpha;
  b.rgba.resize(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* px = b.rgba.data() + (size_t(y) * width + x) * 4;
      // Distance from a point 40% across and half way down, as a share of the width; blue follows
      // its cosine, so it is brightest at that point and falls and rises in rings.
      const double d = std::hypot(x - width * 0.4, y - height * 0.5) / width;
      // Both ramps divide by the side less one to reach exactly 255 at the far edge, so width and
      // height must be at least 2.
      px[0] = uint8_t(255.0 * x / (width - 1));
      px[1] = uint8_t(255.0 * y / (height - 1));
      px[2] = uint8_t(127.5 + 127.5 * std::cos(d * 12.0));
      // Neighbouring pixels differ in alpha and the sum wraps: (0, 0) gives 0, and (35, 4) gives
      // 245 + 12 = 257, stored as 1.
      px[3] = withAlpha ? uint8_t((x * 7 + y * 3) % 256) : 255;
    }
  }
  return b;
}

// A gtest ASSERT cannot be used in a function that returns a value, so a failure is only recorded
// and a bitmap still comes back. Callers therefore assert its size before they index into it.
Bitmap roundTrip(const Bitmap& in, EncodeFormat format) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(encodeImage(in, format, bytes, &error)) << error;
  Bitmap out;
  EXPECT_TRUE(decodeMemory(bytes.data(), bytes.size(), out, AlphaMode::Straight, &error)) << error;
  return out;
}

// Averages over the three colour channels and leaves alpha out. It reads b at a's offsets, so both
// must have the same size. A pixel off by 3, 0 and 3 counts as 2.
double meanAbsoluteError(const Bitmap& a, const Bitmap& b) {
  double sum = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4) {
    for (int c = 0; c < 3; ++c) sum += std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c]));
  }
  return sum / (a.rgba.size() / 4 * 3);
}

// Peak signal-to-noise ratio in decibels, higher being closer. Identical pictures give a mean
// square of 0 and so infinity, which still passes a lower bound.
double psnr(const Bitmap& a, const Bitmap& b) {
  double sum = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4) {
    for (int c = 0; c < 3; ++c) sum += std::pow(int(a.rgba[i + c]) - int(b.rgba[i + c]), 2);
  }
  const double mse = sum / (a.rgba.size() / 4 * 3);
  return 10.0 * std::log10(255.0 * 255.0 / mse);
}

TEST(ImageEncoder, LosslessFormatsComeBackExactly) {
  struct Case {
    EncodeFormat format;
    bool withAlpha;
  };
  for (Case c : {Case{EncodeFormat::Png, false}, Case{EncodeFormat::Png, true}, Case{EncodeFormat::Bmp, false},
                 Case{EncodeFormat::Tiff, false}, Case{EncodeFormat::Tiff, true}}) {
    SCOPED_TRACE(testing::Message() << "format " << int(c.format) << " alpha " << c.withAlpha);
    // 61 pixels of three bytes make a 183-byte row, not a multiple of four, so a mistake in row
    // padding would shift the picture.
    const Bitmap in = photoLike(61, 37, c.withAlpha);
    const Bitmap out = roundTrip(in, c.format);
    ASSERT_EQ(out.width, in.width);
    ASSERT_EQ(out.height, in.height);
    if (c.withAlpha) {
      // Colour under alpha 0 carries nothing; compare the alpha and the colour where it is visible enough
      // for TIFF's associated-alpha readers to keep it.
      for (size_t i = 0; i < in.rgba.size(); i += 4) {
        ASSERT_EQ(out.rgba[i + 3], in.rgba[i + 3]) << "pixel " << i / 4;
        // Colour stored multiplied by alpha moves in steps of about 255 / alpha once divided back:
        // alpha 128 allows 2, alpha 1 allows 256, which accepts any colour. The max keeps alpha 0
        // from dividing by zero, as the skip comes only on the next line.
        const int tolerance = c.format == EncodeFormat::Png ? 0 : 255 / std::max<int>(1, in.rgba[i + 3]) + 1;
        if (in.rgba[i + 3] == 0) continue;
        for (int ch = 0; ch < 3; ++ch) ASSERT_NEAR(out.rgba[i + ch], in.rgba[i + ch], tolerance) << "pixel " << i / 4;
      }
    } else {
      EXPECT_EQ(out.rgba, in.rgba);
    }
  }
}

TEST(ImageEncoder, JpegKeepsPhotoQuality) {
  const Bitmap in = photoLike(200, 150, false);
  const Bitmap out = roundTrip(in, EncodeFormat::Jpeg);
  ASSERT_EQ(out.width, 200);
  ASSERT_EQ(out.height, 150);
  // 33 dB is a mean square error of about 32.6, or a typical error of under 6 levels a channel.
  EXPECT_GE(psnr(in, out), 33.0);
}

TEST(ImageEncoder, GifUsesOnePaletteOfAtMost256Colours) {
  const Bitmap in = photoLike(200, 150, false);
  const Bitmap out = roundTrip(in, EncodeFormat::Gif);
  ASSERT_EQ(out.width, 200);
  ASSERT_EQ(out.height, 150);
  std::set<uint32_t> colours;
  for (size_t i = 0; i < out.rgba.size(); i += 4) {
    colours.insert(uint32_t(out.rgba[i]) | uint32_t(out.rgba[i + 1]) << 8 | uint32_t(out.rgba[i + 2]) << 16);
    ASSERT_EQ(out.rgba[i + 3], 255);
  }
  EXPECT_LE(colours.size(), 256u);
  EXPECT_GT(colours.size(), 64u);  // the quantiser's palette is really used, not a fixed few
  EXPECT_LE(meanAbsoluteError(in, out), 12.0);
}

// A part of a bitmap.
Bitmap crop(const Bitmap& b, int x0, int y0, int width, int height) {
  // Only the size and pixels are set; the alpha flags keep their defaults. Nothing is clipped, so
  // the rectangle must lie inside b.
  Bitmap c;
  c.width = width;
  c.height = height;
  for (int y = y0; y < y0 + height; ++y) {
    const uint8_t* row = b.rgba.data() + (size_t(y) * b.width + x0) * 4;
    c.rgba.insert(c.rgba.end(), row, row + size_t(width) * 4);
  }
  return c;
}

// The photo with a small green eye (a disc from dark to light green), as a cat's are in a portrait: few
// pixels, but the palette must keep their colour.
constexpr int kEyeX = 300, kEyeY = 100, kEyeRadius = 8;
// Works on its own copy, so the caller's photo stays as it was. The photo must reach at least x =
// 307 and y = 107. Measuring from pixel centres keeps the disc symmetrical in its 16 x 16 square;
// green runs from about 129 in the middle to at most 230 at the rim.
Bitmap withGreenEye(Bitmap b) {
  for (int y = -kEyeRadius; y < kEyeRadius; ++y) {
    for (int x = -kEyeRadius; x < kEyeRadius; ++x) {
      const double t = std::hypot(x + 0.5, y + 0.5) / kEyeRadius;
      if (t > 1) continue;
      uint8_t* px = &b.rgba[(size_t(kEyeY + y) * b.width + kEyeX + x) * 4];
      px[0] = uint8_t(30 + 60 * t), px[1] = uint8_t(120 + 110 * t), px[2] = uint8_t(40 + 40 * t);
    }
  }
  return b;
}

TEST(ImageEncoder, GifStaysCloseToThePhoto) {
  Bitmap astronaut;
  std::string error;
  // Stops the test if the photo is missing, since the crops below read fixed places in it, as far
  // as x = 319 and y = 499.
  ASSERT_TRUE(decodeFile(QUELLANE_TEST_DATA_DIR "/photo/astronaut.png", astronaut, AlphaMode::Straight, &error))
      << error;
  struct Case {
    const char* name;
    Bitmap photo;
    double bound;  // mean absolute error a channel, 0..255
  };
  // The bounds sit a little above what the encoder gives (2.37, 1.86, 2.39, 5.79, 2.37; 6.6 in the eye);
  // giflib's own quantiser gave 9.0, 6.1, 9.0, 10.8, 9.0 and 10.4.
  const Case cases[] = {
      {"astronaut", astronaut, 2.6},
      {"face", crop(astronaut, 160, 40, 160, 160), 2.1},
      {"suit and flag", crop(astronaut, 0, 250, 250, 250), 2.6},
      {"gradients", photoLike(200, 150, false), 6.3},
      {"green eye", withGreenEye(astronaut), 2.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bitmap out = roundTrip(c.photo, EncodeFormat::Gif);
    ASSERT_EQ(out.width, c.photo.width);
    ASSERT_EQ(out.height, c.photo.height);
    EXPECT_LE(meanAbsoluteError(c.photo, out), c.bound);
  }
  // The eye itself, where a palette made for the large areas leaves too few greens.
  const Bitmap eye = withGreenEye(astronaut), out = roundTrip(eye, EncodeFormat::Gif);
  // The square is exactly the one withGreenEye paints in, 16 x 16 from (292, 92). Its 256 pixels
  // weigh too little in the whole photo's mean to show a loss there.
  const int side = 2 * kEyeRadius, x0 = kEyeX - kEyeRadius, y0 = kEyeY - kEyeRadius;
  EXPECT_LE(meanAbsoluteError(crop(eye, x0, y0, side, side), crop(out, x0, y0, side, side)), 7.5);
}

TEST(ImageEncoder, GifOfAtMost256ColoursComesBackExactly) {
  Bitmap in;
  in.width = 64;
  in.height = 48;
  for (int i = 0; i < 64 * 48; ++i) {
    // 37 is odd, so it shares no factor with 256 and every run of 256 pixels meets each colour
    // once, 12 times in all over 3072 pixels. Red is the colour number itself, which keeps all 256
    // distinct and fills a GIF palette to the last entry.
    const int colour = (i * 37) % 256;  // each of 256 colours about equally often, scattered
    in.rgba.insert(in.rgba.end(), {uint8_t(colour), uint8_t(255 - colour), uint8_t(colour * 7), 255});
  }
  const Bitmap out = roundTrip(in, EncodeFormat::Gif);
  EXPECT_EQ(out.rgba, in.rgba);
}

TEST(ImageEncoder, GifMakesLowAlphaTransparent) {
  Bitmap in = photoLike(40, 30, false);
  for (int y = 0; y < 30; ++y) {
    // A GIF pixel is either opaque or fully transparent. Columns 0 to 9 get alpha 0 and 10 to 19
    // get 127, just under half, and both must come back as 0.
    for (int x = 0; x < 20; ++x) in.rgba[(size_t(y) * 40 + x) * 4 + 3] = x < 10 ? 0 : 127;
  }
  // photoLike was asked for an opaque picture and the flag does not follow edits to the pixels, so
  // it is set by hand.
  in.hasAlpha = true;
  const Bitmap out = roundTrip(in, EncodeFormat::Gif);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) ASSERT_EQ(out.rgba[(size_t(y) * 40 + x) * 4 + 3], x < 20 ? 0 : 255) << x << "," << y;
  }
}

TEST(ImageEncoder, PremultipliedInputIsWrittenStraightAndFlattenedOverBlack) {
  Bitmap in;
  in.width = 2;
  in.height = 1;
  in.hasAlpha = true;
  in.premultiplied = true;
  in.rgba = {100, 50, 0, 128, 200, 100, 40, 255};
  const Bitmap png = roundTrip(in, EncodeFormat::Png);
  // Dividing the alpha back out rounds to nearest: 100 * 255 / 128 = 199.2 gives 199, and 50 * 255
  // / 128 = 99.6 gives 100. The opaque pixel is unchanged.
  EXPECT_EQ(png.rgba, (std::vector<uint8_t>{199, 100, 0, 128, 200, 100, 40, 255}));
  // Formats without alpha show the picture as it looks over black: the premultiplied colour.
  const Bitmap bmp = roundTrip(in, EncodeFormat::Bmp);
  EXPECT_EQ(bmp.rgba, (std::vector<uint8_t>{100, 50, 0, 255, 200, 100, 40, 255}));
}

TEST(ImageEncoder, RefusesAnEmptyOrInconsistentBitmap) {
  // The single 9 is a marker: it must still be there after all three refusals.
  std::vector<uint8_t> out{9};
  std::string error;
  Bitmap empty;
  EXPECT_FALSE(encodeImage(empty, EncodeFormat::Png, out, &error));
  EXPECT_FALSE(error.empty());
  Bitmap shortRows = photoLike(4, 4, false);
  // A 4 x 4 picture needs 64 bytes, so ten contradict the stated size.
  shortRows.rgba.resize(10);
  for (EncodeFormat f : {EncodeFormat::Png, EncodeFormat::Gif}) EXPECT_FALSE(encodeImage(shortRows, f, out));
  EXPECT_EQ(out, std::vector<uint8_t>{9});
}

TEST(ImageEncoder, FormatFollowsEverySpellingOfTheExtensionInAnyCase) {
  // Only a dot in the last path component counts, so "/a.gif/b" has no extension. A missing, empty
  // or unlisted extension falls back to PNG.
  const std::pair<const char*, EncodeFormat> cases[] = {
      {"/a/b.png", EncodeFormat::Png},   {"/a/b.jpg", EncodeFormat::Jpeg},  {"/a/b.bmp", EncodeFormat::Bmp},
      {"/a/b.tiff", EncodeFormat::Tiff}, {"/a/b.gif", EncodeFormat::Gif},   {"/a/b.JPG", EncodeFormat::Jpeg},
      {"/a/b.jpeg", EncodeFormat::Jpeg}, {"/a/x.Jpe", EncodeFormat::Jpeg},  {"/a/b.tif", EncodeFormat::Tiff},
      {"/a/b.TIFF", EncodeFormat::Tiff}, {"/a/b.GIF", EncodeFormat::Gif},   {"/a.gif/b", EncodeFormat::Png},
      {"b", EncodeFormat::Png},          {"/a/b.webp", EncodeFormat::Png},  {"/a/b.", EncodeFormat::Png},
  };
  for (const auto& c : cases) EXPECT_EQ(encodeFormatForPath(c.first), c.second) << c.first;
}

TEST(DecodeToSize, ScalesUprightPicturesToTheAskedSize) {
  TempDir dir;
  const Picture halves = halvesPicture(300, 200);
  const std::string png = dir.write("h.png", encodeWithPixbuf("png", halves, false));
  const std::string jpeg = dir.write("h.jpg", encodeWithPixbuf("jpeg", halves, false));
  const std::string webp = dir.write("h.webp", encodeWebpLossless(halves));
  // Orientation 6 turns the stored 300 x 200 a quarter clockwise: upright it is 200 x 300, left half on top.
  const std::string turned = dir.write("t.jpg", withExifOrientation(encodeWithPixbuf("jpeg", halves, false), 6));
  for (const std::string& path : {png, jpeg, webp}) {
    SCOPED_TRACE(path);
    Bitmap out;
    std::string error;
    ASSERT_TRUE(decodeFileToSize(path, 75, 50, out, AlphaMode::Straight, &error)) << error;
    ASSERT_EQ(out.width, 75);
    ASSERT_EQ(out.height, 50);
    ASSERT_EQ(out.rgba.size(), 75u * 50 * 4);
    // Both samples lie on the middle row, far from the seam near column 37, so blending from
    // scaling or JPEG cannot reach them.
    EXPECT_GT(out.rgba[(25 * 75 + 10) * 4], 200);      // left: red
    EXPECT_GT(out.rgba[(25 * 75 + 65) * 4 + 2], 200);  // right: blue
  }
  Bitmap out;
  std::string error;
  // The size is asked for in upright terms: 50 x 75 is a quarter of 200 x 300, not of the stored
  // 300 x 200.
  ASSERT_TRUE(decodeFileToSize(turned, 50, 75, out, AlphaMode::Straight, &error)) << error;
  ASSERT_EQ(out.width, 50);
  ASSERT_EQ(out.height, 75);
  EXPECT_GT(out.rgba[(10 * 50 + 25) * 4], 200);      // top: red
  EXPECT_GT(out.rgba[(65 * 50 + 25) * 4 + 2], 200);  // bottom: blue
}

TEST(DecodeToSize, FailsOnBadSizesAndBadFiles) {
  TempDir dir;
  const std::string png = dir.write("h.png", encodeWithPixbuf("png", halvesPicture(8, 8), false));
  const std::string junk = dir.write("j.png", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9});
  // The claimed size must be refused even though only 4 x 4 pixels are asked for.
  const std::string huge = dir.write("c.png", pngHeaderClaiming(60000, 60000));
  Bitmap out;
  // A marker that each failing call below must leave alone.
  out.width = 7;
  // The file itself is good, so only the asked size can cause these refusals: a zero side, a
  // negative one and one of 70000.
  for (auto size : {std::pair<int, int>{0, 4}, {4, -1}, {70000, 2}}) {
    EXPECT_FALSE(decodeFileToSize(png, size.first, size.second, out, AlphaMode::Straight));
  }
  std::string error;
  EXPECT_FALSE(decodeFileToSize(junk, 4, 4, out, AlphaMode::Straight, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(decodeFileToSize(huge, 4, 4, out, AlphaMode::Straight));
  EXPECT_FALSE(decodeFileToSize(dir.path() + "/missing.png", 4, 4, out, AlphaMode::Straight));
  EXPECT_EQ(out.width, 7);
}

}  // namespace
