#include "kits/imageio/ImageDecoder.h"

#include "AllocationWatch.h"
#include "ImageFixtures.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <optional>

using namespace imageio;
using namespace imageio_test;
using namespace std::string_literals;

namespace {

// A bitmap that a failed decode must leave exactly as it was.
Bitmap sentinel() {
  Bitmap b;
  b.width = 1;
  b.height = 1;
  b.hasAlpha = true;
  b.premultiplied = true;
  b.rgba = {1, 2, 3, 4};
  return b;
}

void expectUntouched(const Bitmap& b) {
  EXPECT_EQ(b.width, 1);
  EXPECT_EQ(b.height, 1);
  EXPECT_EQ(b.rgba, (std::vector<uint8_t>{1, 2, 3, 4}));
}

void expectPixelNear(const Bitmap& b, int x, int y, std::array<int, 4> want, int tolerance) {
  const uint8_t* px = b.rgba.data() + (size_t(y) * b.width + x) * 4;
  for (int c = 0; c < 4; ++c) {
    EXPECT_NEAR(px[c], want[c], tolerance) << "pixel (" << x << "," << y << ") channel " << c;
  }
}

struct FormatCase {
  const char* name;
  Picture picture;
  std::function<Bytes(const Picture&)> encode;
  int tolerance;  // per channel
  bool keepsAlpha;
};

std::vector<FormatCase> formatCases() {
  const Picture opaque = samplePicture(false), translucent = samplePicture(true);
  auto pixbuf = [](const char* type, bool alpha) {
    return [type, alpha](const Picture& p) { return encodeWithPixbuf(type, p, alpha); };
  };
  return {
      {"png", translucent, pixbuf("png", true), 0, true},
      {"png-opaque", opaque, pixbuf("png", false), 0, false},
      // Flat halves, as colour subsampling smears small pictures; still bleeds one pixel at the seam.
      {"jpeg", halvesPicture(16, 8), pixbuf("jpeg", false), 90, false},
      {"bmp", opaque, pixbuf("bmp", false), 0, false},
      // libtiff multiplies colour by alpha on reading; undoing it cannot be exact.
      {"tiff", translucent, pixbuf("tiff", true), 2, true},
      {"tiff-plain", opaque, [](const Picture& p) { return encodeTiff(p, 0); }, 0, false},
      {"tiff-associated", translucent, [](const Picture& p) { return encodeTiffWithAlpha(p, true); }, 2, true},
      {"tiff-unassociated", translucent, [](const Picture& p) { return encodeTiffWithAlpha(p, false); }, 2, true},
      {"gif", opaque, encodeGif, 0, false},
      {"pnm", opaque, encodePnm, 0, false},
      {"webp", translucent, encodeWebpLossless, 0, true},
      {"webp-opaque", opaque, encodeWebpLossless, 0, false},
  };
}

}  // namespace

TEST(ImageDecoder, DecodesEveryFormatToStraightRgbaTopRowFirst) {
  TempDir dir;
  for (const auto& fc : formatCases()) {
    SCOPED_TRACE(fc.name);
    const Bytes bytes = fc.encode(fc.picture);
    const Picture& want = fc.picture;
    Bitmap fromMemory;
    std::string error;
    ASSERT_TRUE(decodeMemory(bytes.data(), bytes.size(), fromMemory, AlphaMode::Straight, &error)) << error;
    EXPECT_EQ(fromMemory.width, want.width);
    EXPECT_EQ(fromMemory.height, want.height);
    ASSERT_EQ(fromMemory.rgba.size(), want.rgba.size());
    EXPECT_EQ(fromMemory.hasAlpha, fc.keepsAlpha);
    EXPECT_FALSE(fromMemory.premultiplied);
    for (int y = 0; y < want.height; ++y) {
      for (int x = 0; x < want.width; ++x) {
        const uint8_t* w = want.at(x, y);
        expectPixelNear(fromMemory, x, y, {w[0], w[1], w[2], w[3]}, fc.tolerance);
      }
    }
    // A misleading extension changes nothing: the format is read from the bytes.
    const std::string path = dir.write(std::string(fc.name) + ".dat", bytes);
    Bitmap fromFile;
    ASSERT_TRUE(decodeFile(path, fromFile, AlphaMode::Straight, &error)) << error;
    EXPECT_EQ(fromFile.rgba, fromMemory.rgba);
    int w = 0, h = 0;
    ASSERT_TRUE(readImageSize(path, w, h, &error)) << error;
    EXPECT_EQ(w, want.width);
    EXPECT_EQ(h, want.height);
  }
}

TEST(ImageDecoder, PremultipliesWithRounding) {
  Picture p;
  p.width = 4;
  p.height = 1;
  p.rgba = {255, 0, 0, 128, 200, 100, 50, 77, 255, 255, 255, 0, 10, 20, 30, 255};
  const Bytes png = encodeWithPixbuf("png", p, true);
  Bitmap b;
  ASSERT_TRUE(decodeMemory(png.data(), png.size(), b, AlphaMode::Premultiplied));
  EXPECT_TRUE(b.premultiplied);
  EXPECT_TRUE(b.hasAlpha);
  // (c * a + 127) / 255
  EXPECT_EQ(b.rgba, (std::vector<uint8_t>{128, 0, 0, 128, 60, 30, 15, 77, 0, 0, 0, 0, 10, 20, 30, 255}));

  Bitmap straight;
  ASSERT_TRUE(decodeMemory(png.data(), png.size(), straight, AlphaMode::Straight));
  EXPECT_EQ(straight.rgba, p.rgba);
}

TEST(ImageDecoder, AlphaChannelThatIsFullyOpaqueReportsNoAlpha) {
  const Bytes png = encodeWithPixbuf("png", samplePicture(false), true);  // RGBA file, every alpha 255
  Bitmap b;
  ASSERT_TRUE(decodeMemory(png.data(), png.size(), b, AlphaMode::Premultiplied));
  EXPECT_FALSE(b.hasAlpha);
  EXPECT_EQ(b.rgba, samplePicture(false).rgba);
}

TEST(ImageDecoder, GifGivesItsTransparencyAndFirstFrame) {
  Picture p = samplePicture(false);
  p.rgba[3] = 0;  // first pixel transparent
  const Bytes gif = encodeGif(p);
  Bitmap b;
  ASSERT_TRUE(decodeMemory(gif.data(), gif.size(), b, AlphaMode::Straight));
  EXPECT_TRUE(b.hasAlpha);
  EXPECT_EQ(b.rgba[3], 0);
  EXPECT_EQ(b.rgba[7], 255);
}

TEST(ImageDecoder, AppliesExifOrientationAndSizeQueryAgrees) {
  TempDir dir;
  const Bytes plain = encodeWithPixbuf("jpeg", halvesPicture(16, 8), false);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    const Bytes jpeg = withExifOrientation(plain, orientation);
    const std::string path = dir.write("photo" + std::to_string(orientation) + ".jpg", jpeg);
    Bitmap b;
    std::string error;
    ASSERT_TRUE(decodeFile(path, b, AlphaMode::Straight, &error)) << error;
    const bool turned = orientation >= 5;
    EXPECT_EQ(b.width, turned ? 8 : 16);
    EXPECT_EQ(b.height, turned ? 16 : 8);
    int w = 0, h = 0;
    ASSERT_TRUE(readImageSize(path, w, h, &error)) << error;
    EXPECT_EQ(w, b.width);
    EXPECT_EQ(h, b.height);
  }
  // 6: stored picture turned a quarter clockwise for display, so the left (red) half ends on top.
  const Bytes turned = withExifOrientation(plain, 6);
  Bitmap b;
  ASSERT_TRUE(decodeMemory(turned.data(), turned.size(), b, AlphaMode::Straight));
  expectPixelNear(b, 4, 2, {255, 0, 0, 255}, 40);
  expectPixelNear(b, 4, 13, {0, 0, 255, 255}, 40);
  // 2: mirrored left to right.
  const Bytes mirrored = withExifOrientation(plain, 2);
  ASSERT_TRUE(decodeMemory(mirrored.data(), mirrored.size(), b, AlphaMode::Straight));
  expectPixelNear(b, 2, 4, {0, 0, 255, 255}, 40);
  expectPixelNear(b, 13, 4, {255, 0, 0, 255}, 40);
}

TEST(ImageDecoder, TiffOrientationTagTurnsThePictureAndSizeQueryAgrees) {
  TempDir dir;
  for (int orientation : {1, 3, 6, 8}) {
    SCOPED_TRACE("orientation " + std::to_string(orientation));
    const std::string path = dir.write("t.tif", encodeTiff(halvesPicture(6, 2), orientation));
    Bitmap b;
    std::string error;
    ASSERT_TRUE(decodeFile(path, b, AlphaMode::Straight, &error)) << error;
    int w = 0, h = 0;
    ASSERT_TRUE(readImageSize(path, w, h, &error)) << error;
    EXPECT_EQ(w, b.width);
    EXPECT_EQ(h, b.height);
    EXPECT_EQ(b.width, orientation >= 5 ? 2 : 6);
    if (orientation == 6) expectPixelNear(b, 0, 0, {255, 0, 0, 255}, 0);  // red half on top
    if (orientation == 3) expectPixelNear(b, 0, 0, {0, 0, 255, 255}, 0);  // turned half round
  }
}

TEST(ImageDecoder, RefusesHeadersClaimingHugePicturesWithoutAllocating) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  Bytes bmpHugeInfo = bmpHeaderClaiming(3, 2);
  bmpHugeInfo[17] = 0xf7;  // info header "size" of about 4 GiB
  const std::vector<Case> cases = {
      {"bmp info header", bmpHugeInfo},
      {"png wide", pngHeaderClaiming(70000, 1)},
      {"png area", pngHeaderClaiming(60000, 60000)},
      {"png negative", pngHeaderClaiming(0x80000000u, 1)},
      {"jpeg area", jpegClaiming(65535, 65535)},
      {"bmp wide", bmpHeaderClaiming(70000, 1)},
      {"bmp area", bmpHeaderClaiming(40000, -40000)},
      {"pnm wide", pnmHeaderClaiming(70000, 1)},
      {"pnm area", pnmHeaderClaiming(50000, 50000)},
      {"gif area", gifHeaderClaiming(65535, 65535)},
      {"tiff wide", tiffHeaderClaiming(70000, 1)},
      {"tiff area", tiffHeaderClaiming(60000, 60000)},
      {"webp wide", webpHeaderClaiming(70000, 1)},
      {"webp area", webpHeaderClaiming(1 << 24, 1 << 24)},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap b = sentinel();
    std::string error;
    EXPECT_FALSE(decodeMemory(c.bytes.data(), c.bytes.size(), b, AlphaMode::Premultiplied, &error));
    EXPECT_FALSE(error.empty());
    expectUntouched(b);
    int w = -1, h = -1;
    EXPECT_FALSE(readImageSize(dir.write("big", c.bytes), w, h));
    EXPECT_EQ(w, -1);
  }
}

TEST(ImageDecoder, DamagedInputNeverCrashesAndLeavesOutputUntouched) {
  std::vector<std::pair<std::string, Bytes>> seeds;
  for (const auto& fc : formatCases()) seeds.emplace_back(fc.name, fc.encode(fc.picture));
  seeds.emplace_back("exif", withExifOrientation(encodeWithPixbuf("jpeg", halvesPicture(16, 8), false), 6));
  TempDir dir;
  uint32_t rng = 12345;
  auto next = [&rng] { return rng = rng * 1664525u + 1013904223u; };
  for (const auto& [name, bytes] : seeds) {
    SCOPED_TRACE(name);
    std::vector<Bytes> damaged;
    for (size_t cut = 0; cut < bytes.size(); cut += 1 + bytes.size() / 30) {
      damaged.emplace_back(bytes.begin(), bytes.begin() + cut);
    }
    for (int i = 0; i < 40; ++i) {
      Bytes flipped = bytes;
      for (int k = 0; k < 3; ++k) flipped[next() % flipped.size()] ^= uint8_t(1 + next() % 255);
      damaged.push_back(flipped);
    }
    Bytes garbageTail(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 16));
    for (int i = 0; i < 200; ++i) garbageTail.push_back(uint8_t(next()));
    damaged.push_back(garbageTail);
    for (const Bytes& d : damaged) {
      Bitmap b = sentinel();
      std::string error;
      if (decodeMemory(d.data(), d.size(), b, AlphaMode::Premultiplied, &error)) {
        EXPECT_EQ(b.rgba.size(), size_t(b.width) * size_t(b.height) * 4);
      } else {
        expectUntouched(b);
      }
      int w = 0, h = 0;
      readImageSize(dir.write("damaged", d), w, h);
    }
    // A picture cut short is an error, not a half-grey image.
    Bitmap b = sentinel();
    EXPECT_FALSE(decodeMemory(bytes.data(), bytes.size() / 2, b, AlphaMode::Straight));
    expectUntouched(b);
  }
}

TEST(ImageDecoder, RefusesWhatIsNotAnImageFile) {
  TempDir dir;
  const std::string text = dir.write("notes.png", Bytes{'h', 'e', 'l', 'l', 'o'});
  const std::string fifo = dir.path() + "/pipe.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {text, fifo, dir.path(), dir.path() + "/missing.png", std::string()}) {
    SCOPED_TRACE(path);
    Bitmap b = sentinel();
    std::string error;
    EXPECT_FALSE(decodeFile(path, b, AlphaMode::Straight, &error));
    EXPECT_FALSE(error.empty());
    expectUntouched(b);
    int w = -1, h = -1;
    EXPECT_FALSE(readImageSize(path, w, h, &error));
    EXPECT_EQ(w, -1);
  }
  Bitmap b = sentinel();
  EXPECT_FALSE(decodeMemory(nullptr, 10, b, AlphaMode::Straight));
  const uint8_t one = 0x89;
  EXPECT_FALSE(decodeMemory(&one, 0, b, AlphaMode::Straight));
  expectUntouched(b);
}

// Crafted headers where the size query used to disagree with the decoder: each now gives the decoded size.
// A truncated JPEG is refused rather than decoded with grey rows.
// A PNM's size comes from its header (comments and all), and neither query nor decode makes the image
// library complain on the terminal.
TEST(ImageDecoder, PnmSizeComesFromItsHeaderQuietly) {
  TempDir dir;
  int complaints = 0;
  const guint handler = g_log_set_handler("GdkPixbuf", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL),
                                          [](const gchar*, GLogLevelFlags, const gchar*, gpointer n) {
                                            ++*static_cast<int*>(n);
                                          }, &complaints);
  const Bytes plain = encodePnm(halvesPicture(6, 2));
  const std::string header = "P6\n# written by hand\n6 # the width\n2\n255\n";
  Bytes commented(header.begin(), header.end());
  commented.insert(commented.end(), plain.end() - 6 * 2 * 3, plain.end());
  for (const Bytes& file : {plain, commented}) {
    const std::string path = dir.write("picture.ppm", file);
    int w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(readImageSize(path, w, h, &error)) << error;
    EXPECT_EQ(6, w);
    EXPECT_EQ(2, h);
    Bitmap b;
    ASSERT_TRUE(decodeFile(path, b, AlphaMode::Straight, &error)) << error;
    EXPECT_EQ(6, b.width);
  }
  g_log_remove_handler("GdkPixbuf", handler);
  EXPECT_EQ(0, complaints);
}

// Comments and white space round each number of a PNM header: the size query answers where the decoder
// decodes, with its size, and refuses where it refuses.
TEST(ImageDecoder, PnmSizeQueryAndDecoderAgreeOnCommentsAndSpaces) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string file;
    int width, height;  // 0 x 0: refused by both
  };
  const std::vector<Case> cases = {
      {"comment after the width", "P2\n2#c\n1\n255\n0 255\n", 2, 1},
      {"comment after the height", "P2\n2 1#c\n255\n0 255\n", 2, 1},
      {"comment after the largest value", "P2\n2 1\n255#c\n0 255\n", 2, 1},
      {"comment after the magic number", "P2#c\n2 1\n255\n0 255\n", 2, 1},
      {"comments after every number", "P3\n1#a\n1#b\n255#c\n1 2 3\n", 1, 1},
      {"comment holding a number", "P2\n2#c 7\n1\n255\n0 255\n", 2, 1},
      {"comment running past a carriage return", "P2\n2#c\r5\n1\n255\n0 255\n", 2, 1},
      {"comment after the height of a plain bitmap", "P1\n2 1#c\n0 1\n", 2, 1},
      {"comment after the width of a raw bitmap", "P4\n8#c\n1\n\x01", 8, 1},
      {"comment after the height of a raw grey map", "P5\n2 1#c\n255\n\x01\x02", 2, 1},
      {"comment after the height of a raw pixel map", "P6\n1 1#c\n255\nabc", 1, 1},
      {"form feed between numbers", "P2\n2 1\f255\n0 255\n", 2, 1},
      // The raw formats' pixels follow one white space byte after the last number: a comment there is refused.
      {"comment after the largest value of a raw grey map", "P5\n2 1\n255#c\n\x01\x02", 0, 0},
      {"comment after the height of a raw bitmap", "P4\n8 1#c\n\x01", 0, 0},
      {"vertical tab between numbers", "P2\n2\v1\n255\n0 255\n", 0, 0},
      // The decoder reads each number as strtol does: vertical tabs may lead it, and a plus sign, but it must end
      // at white space of its own (a vertical tab is none).
      {"vertical tab after the magic number", "P5\v1 1 255\n\x80", 1, 1},
      {"vertical tabs before a number after a comment", "P2\n#c\n\v\v2 1\n255\n0 255\n", 2, 1},
      {"space then vertical tab before a number", "P2\n2 \v1\n255\n0 255\n", 2, 1},
      {"plus sign before the numbers", "P5\n+2 +1 +255\n\x01\x02", 2, 1},
      {"vertical tab before a comment", "P2\v#c\n2 1\n255\n0 255\n", 0, 0},
      {"vertical tab then a space before a number", "P2\n\v 2 1\n255\n0 255\n", 0, 0},
      {"plus sign alone", "P2\n+ 2 1\n255\n0 255\n", 0, 0},
      {"minus sign", "P2\n-2 1\n255\n0 255\n", 0, 0},
      {"vertical tab after the largest value of a raw grey map", "P5\n2 1\n255\v\x01\x02", 0, 0},
      {"largest value 0", "P2\n2 1\n0\n0 0\n", 0, 0},
      {"largest value 65536", "P2\n2 1\n65536\n0 255\n", 0, 0},
      {"header ends in a comment", "P2\n2 1#c", 0, 0},
      // It reads each number's text as a string, which a NUL ends: after the digits the rest of the text is
      // not read; where the number begins it reads 0, which no size or largest value may be.
      {"NUL after the width", "P2\n2\0 1\n255\n0 255\n"s, 2, 1},
      {"NUL and a digit after the width", "P2\n2\0009 1\n255\n0 255\n"s, 2, 1},
      {"NUL after the largest value", "P2\n2 1\n255\0\n0 255\n"s, 2, 1},
      {"NUL after the largest value of a raw grey map", "P5\n2 1\n255\0\n\x01\x02"s, 2, 1},
      {"NUL where the width begins", "P2\n\0002 1\n255\n0 255\n"s, 0, 0},
      {"NUL where the largest value begins", "P5\n2 1 \0\n255\n\x01\x02"s, 0, 0},
      {"NUL after a vertical tab", "P2\n\v\0002 1\n255\n0 255\n"s, 0, 0},
      {"NUL after the largest value running into the pixels", "P5\n2 1\n255\0\x01\x02"s, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("picture.pnm", Bytes(c.file.begin(), c.file.end()));
    int w = 0, h = 0;
    std::string error;
    const bool sized = readImageSize(path, w, h, &error);
    Bitmap b;
    const bool decoded = decodeFile(path, b, AlphaMode::Straight, &error);
    const bool good = c.width > 0;
    EXPECT_EQ(good, sized) << error;
    EXPECT_EQ(good, decoded) << error;
    if (good && sized && decoded) {
      EXPECT_EQ(c.width, w);
      EXPECT_EQ(c.height, h);
      EXPECT_EQ(c.width, b.width);
      EXPECT_EQ(c.height, b.height);
    }
  }
}

// A JPEG that ends before its picture begins is refused in the user's words by the size query and the decode
// alike, not in the JPEG library's.
TEST(ImageDecoder, AJpegEndingBeforeItsPictureIsIncompleteToBoth) {
  TempDir dir;
  const Bytes jpeg = encodeWithPixbuf("jpeg", halvesPicture(16, 8), false);
  size_t scan = 2;
  while (scan + 1 < jpeg.size() && !(jpeg[scan] == 0xFF && jpeg[scan + 1] == 0xDA)) ++scan;
  ASSERT_LT(scan + 1, jpeg.size());
  Bytes headerOnly(jpeg.begin(), jpeg.begin() + long(scan));
  Bytes headerAndEnd = headerOnly;
  headerAndEnd.insert(headerAndEnd.end(), {0xFF, 0xD9});
  for (const Bytes& file : {headerOnly, headerAndEnd}) {
    const std::string path = dir.write("header.jpg", file);
    int w = 0, h = 0;
    std::string sizeError, decodeError;
    EXPECT_FALSE(readImageSize(path, w, h, &sizeError));
    Bitmap b;
    EXPECT_FALSE(decodeFile(path, b, AlphaMode::Straight, &decodeError));
    EXPECT_EQ(sizeError, path + ": image data is incomplete");
    EXPECT_EQ(decodeError, path + ": image data is incomplete");
  }
}

// A TIFF cut short is said to be incomplete, not a damaged header, by the size query where it cannot answer
// and by the decode: writers put the directory before the pixels or, as most do, after them.
TEST(ImageDecoder, ATiffCutShortIsIncompleteWhereverItsDirectoryLies) {
  TempDir dir;
  const Bytes first = encodeTiff(halvesPicture(16, 8), 0);
  const Bytes last = encodeWithPixbuf("tiff", halvesPicture(16, 8), false);
  const uint32_t lastDirectory = uint32_t(last[4]) | uint32_t(last[5]) << 8 | uint32_t(last[6]) << 16 |
                                 uint32_t(last[7]) << 24;
  ASSERT_GT(lastDirectory, 8u) << "the saver's directory comes before its pixels";
  struct Case {
    const char* name;
    Bytes file;
    bool sized;  // the header is whole, so the size query answers
  };
  const Case cases[] = {
      {"directory first, pixels cut", Bytes(first.begin(), first.end() - 100), true},
      {"directory after the pixels, cut before it", Bytes(last.begin(), last.begin() + long(lastDirectory)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("cut.tif", c.file);
    int w = 0, h = 0;
    std::string sizeError, decodeError;
    EXPECT_EQ(c.sized, readImageSize(path, w, h, &sizeError));
    if (!c.sized) {
      EXPECT_EQ(sizeError, path + ": image data is incomplete");
    }
    Bitmap b;
    EXPECT_FALSE(decodeFile(path, b, AlphaMode::Straight, &decodeError));
    EXPECT_EQ(decodeError, path + ": image data is incomplete");
  }
}

TEST(ImageDecoder, SizeQueryFollowsTheDecodersRulesOnCraftedHeaders) {
  TempDir dir;
  const Bytes tiff = encodeTiff(halvesPicture(6, 2), 0);  // entries from byte 10: width, length, ... (LONG)
  auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    Bytes b = tiff;
    std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
    return b;
  };
  const Bytes jpeg = encodeWithPixbuf("jpeg", halvesPicture(16, 8), false);
  Bytes longOrientation = withExifOrientation(jpeg, 6);
  // The entry (big-endian) 0112 0003 00000001 0006 0000 becomes a LONG 6, which the JPEG decoder ignores.
  for (size_t i = 0; i + 12 < longOrientation.size(); ++i) {
    if (longOrientation[i] == 0x01 && longOrientation[i + 1] == 0x12 && longOrientation[i + 3] == 3) {
      longOrientation[i + 3] = 4;
      longOrientation[i + 8] = 0;
      longOrientation[i + 9] = 0;
      longOrientation[i + 11] = 6;
      break;
    }
  }
  struct Case {
    const char* name;
    Bytes file;
    int width, height;
  };
  const Case cases[] = {
      // A second width entry in place of the compression tag: the first one counts.
      {"duplicate TIFF width", patched(10 + 3 * 12, {0x00, 0x01, 4, 0, 1, 0, 0, 0, 3, 0, 0, 0}), 6, 2},
      {"TIFF length of type BYTE", patched(10 + 12 + 2, {1}), 6, 2},
      {"TIFF width of type SLONG", patched(10 + 2, {9}), 6, 2},
      {"JPEG orientation of type LONG", longOrientation, 16, 8},
      // Two EXIF blocks: the decoder takes the last orientation (1), not the first (6).
      {"two EXIF blocks", withExifOrientation(withExifOrientation(jpeg, 1), 6), 16, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("crafted", c.file);
    Bitmap b;
    std::string error;
    ASSERT_TRUE(decodeFile(path, b, AlphaMode::Straight, &error)) << error;
    EXPECT_EQ(c.width, b.width);
    EXPECT_EQ(c.height, b.height);
    int w = 0, h = 0;
    ASSERT_TRUE(readImageSize(path, w, h, &error)) << error;
    EXPECT_EQ(b.width, w);
    EXPECT_EQ(b.height, h);
  }

  // Busy pixels, so that half the file ends inside the scan data (the decoder then fills the rest with grey).
  Picture busy;
  busy.width = 64;
  busy.height = 48;
  busy.rgba.resize(size_t(busy.width) * busy.height * 4);
  for (size_t i = 0; i < busy.rgba.size(); ++i) busy.rgba[i] = i % 4 == 3 ? 255 : uint8_t((i * 2654435761u) >> 13);
  const Bytes photo = encodeWithPixbuf("jpeg", busy, false);
  const Bytes cut(photo.begin(), photo.begin() + long(photo.size() / 2));
  Bitmap b = sentinel();
  std::string error;
  EXPECT_FALSE(decodeMemory(cut.data(), cut.size(), b, AlphaMode::Straight, &error));
  EXPECT_FALSE(error.empty());
  expectUntouched(b);
  ASSERT_TRUE(decodeMemory(photo.data(), photo.size(), b, AlphaMode::Straight));
}

// The decode holds a photo's whole file beside the picture it makes: a file that leaves no room for the
// picture in the memory a decode may take is refused by the size query and the decode alike, before any of
// it is read (a 1 x 1 PNG of 2 GiB read for half a minute only to be refused).
TEST(PictureFile, AFileTooLargeForTheDecodesMemoryIsRefusedBeforeItIsRead) {
  TempDir dir;
  const Bytes tiny = encodeWithPixbuf("png", halvesPicture(1, 1), false);
  const Bytes small = encodeWithPixbuf("png", halvesPicture(100, 100), false);
  struct Case {
    const char* name;
    const Bytes& picture;
    uint64_t fileBytes;
    bool fits;
  };
  const uint64_t gib2 = uint64_t(2) << 30;
  const Case cases[] = {
      {"2 GiB and a byte", tiny, gib2 + 1, false},
      {"2 GiB", tiny, gib2, false},
      // Room for its 40,000 bytes of RGBA, and a byte short of it.
      {"100 x 100 that fits", small, gib2 - 40000, true},
      {"100 x 100 a byte too large", small, gib2 - 39999, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Padded with a hole after the picture's own bytes: its decoder never reads that far.
    const std::string path = dir.write("padded.png", c.picture);
    ASSERT_EQ(truncate(path.c_str(), off_t(c.fileBytes)), 0);
    int w = 0, h = 0;
    std::string sizeError, decodeError;
    bool sized = false, decoded = true;
    Bitmap b;
    const std::optional<size_t> largest = largestAllocationDuring([&] {
      sized = readImageSize(path, w, h, &sizeError);
      if (!c.fits) decoded = decodeFile(path, b, AlphaMode::Straight, &decodeError);
    });
    EXPECT_EQ(sized, c.fits) << sizeError;
    if (c.fits) continue;
    EXPECT_FALSE(decoded);
    EXPECT_TRUE(needsTooMuchMemory(sizeError)) << sizeError;
    EXPECT_TRUE(needsTooMuchMemory(decodeError)) << decodeError;
    if (largest) {
      EXPECT_LT(*largest, kSmallAllocation);
    }
  }
}

