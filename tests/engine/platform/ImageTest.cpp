/*
 * Checks CCImage through its public calls: each test makes its input in memory or in a temporary
 * folder, passes it to an init call and reads back size, flags or pixels. Input pictures start as
 * packed RGBA bytes, usually from fill, and encode turns them into PNG or JPEG with gdk-pixbuf, so
 * the expected values follow from the test itself. Decoded pixels are read as four bytes each, in
 * rows without padding. The text test has no fixed sizes; it measures a string first and derives
 * the boxed positions from that.
 */
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>
#include <vector>

#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCImage.h"
#include "tests/engine/platform/TempFolder.h"

using namespace stage2d;

namespace {

// An image of w x h pixels, each pixel (r, g, b, a), encoded by gdk-pixbuf.
std::string encode(int w, int h, const std::vector<unsigned char>& rgba, bool alpha, const char* type) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, w, h);
  // gdk-pixbuf may pad its rows, so the target is addressed by stride, while the source always has
  // four bytes a pixel. Without alpha n is 3 and the fourth source byte is left out.
  const int stride = gdk_pixbuf_get_rowstride(pb), n = alpha ? 4 : 3;
  guchar* px = gdk_pixbuf_get_pixels(pb);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < n; ++c) px[y * stride + x * n + c] = rgba[(y * w + x) * 4 + c];
  gchar* buf = nullptr;
  gsize len = 0;
  gdk_pixbuf_save_to_buffer(pb, &buf, &len, type, nullptr, nullptr);
  // Encoded pictures contain zero bytes, so the copy goes by length. The buffer belongs to glib
  // and is released with g_free.
  std::string out(buf, len);
  g_free(buf);
  g_object_unref(pb);
  return out;
}

std::vector<unsigned char> fill(int w, int h, unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
  std::vector<unsigned char> v;
  for (int i = 0; i < w * h; ++i) v.insert(v.end(), {r, g, b, a});
  return v;
}

// A JPEG with an EXIF block saying "rotate 90° clockwise to view" (orientation 6), inserted after SOI.
std::string withExifOrientation6(const std::string& jpeg) {
  const unsigned char tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0,  // little-endian TIFF, first IFD at 8
                                1, 0,                          // one entry
                                0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0,  // Orientation, SHORT, 1, value 6
                                0, 0, 0, 0};                   // no next IFD
  // The explicit lengths keep the zero bytes, at which a plain C string would end.
  std::string payload = std::string("Exif\0\0", 6) + std::string(reinterpret_cast<const char*>(tiff), sizeof tiff);
  // A JPEG segment length counts its own two bytes but not the FF E1 marker: 6 bytes of Exif
  // header, 26 of TIFF and 2 make 34, stored high byte first as 00 22.
  const size_t segLen = payload.size() + 2;
  std::string app1 = std::string("\xFF\xE1", 2) + static_cast<char>(segLen >> 8) + static_cast<char>(segLen & 0xff) +
                     payload;
  return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

bool decode(CCImage& img, const std::string& bytes, CCImage::EImageFormat fmt) {
  return img.initWithImageData(const_cast<char*>(bytes.data()), static_cast<int>(bytes.size()), fmt);
}

}  // namespace

TEST(CCImage, PngWithAlphaDecodesPremultipliedAndJpegOpaque) {
  CCImage png;
  ASSERT_TRUE(decode(png, encode(3, 2, fill(3, 2, 200, 100, 50, 128), true, "png"), CCImage::kFmtPng));
  EXPECT_EQ(png.getWidth(), 3);
  EXPECT_EQ(png.getHeight(), 2);
  EXPECT_EQ(png.getBitsPerComponent(), 8);
  EXPECT_TRUE(png.hasAlpha());
  EXPECT_TRUE(png.isPremultipliedAlpha());
  const unsigned char* p = png.getData();
  // Colour is scaled by alpha: 200 * 128 / 255 gives 100 and the green 100 gives 50. The tolerance
  // of 1 accepts rounding up or down.
  EXPECT_NEAR(p[0], 200 * 128 / 255, 1);
  EXPECT_NEAR(p[1], 100 * 128 / 255, 1);
  EXPECT_EQ(p[3], 128);

  CCImage jpg;
  ASSERT_TRUE(decode(jpg, encode(8, 8, fill(8, 8, 10, 200, 30, 255), false, "jpeg"), CCImage::kFmtJpg));
  // The JPEG is encoded without alpha, yet the image reports it, because the decoded pixels have a
  // fourth byte.
  EXPECT_TRUE(jpg.hasAlpha());
  EXPECT_FALSE(jpg.isPremultipliedAlpha());
  for (int i = 0; i < 8 * 8; ++i) ASSERT_EQ(jpg.getData()[i * 4 + 3], 255) << i;  // opaque: alpha 255
  // JPEG is lossy, so the green 200 only has to come back within 8.
  EXPECT_NEAR(jpg.getData()[1], 200, 8);
}

TEST(CCImage, ExifRotatedJpegComesUpright) {
  // 4 wide, 2 high, left half red, right half blue; stored with "rotate 90° clockwise".
  std::vector<unsigned char> px;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) px.insert(px.end(), {static_cast<unsigned char>(x < 2 ? 255 : 0), 0,
                                                     static_cast<unsigned char>(x < 2 ? 0 : 255), 255});
  CCImage img;
  // Orientation 6 swaps the sides: the stored 4 x 2 picture must come out 2 wide and 4 high.
  ASSERT_TRUE(decode(img, withExifOrientation6(encode(4, 2, px, false, "jpeg")), CCImage::kFmtJpg));
  EXPECT_EQ(img.getWidth(), 2);
  EXPECT_EQ(img.getHeight(), 4);
  // Rotated clockwise: the stored left (red) half is now the top.
  EXPECT_GT(img.getData()[0], 150);
  EXPECT_LT(img.getData()[2], 100);
  // First pixel of the last row: row 3 of a picture 2 wide is pixel 6, at byte 24. The colour
  // limits are loose because JPEG blurs the red and blue border.
  const unsigned char* bottom = img.getData() + (3 * 2) * 4;
  EXPECT_LT(bottom[0], 100);
  EXPECT_GT(bottom[2], 150);
}

TEST(CCImage, AFailedDecodeKeepsTheImageAndRawPixelsAreTakenAsTheyAre) {
  CCImage img;
  ASSERT_TRUE(decode(img, encode(2, 2, fill(2, 2, 1, 2, 3, 255), true, "png"), CCImage::kFmtPng));
  const std::string junk = "RIFF\x10\0\0\0WEBPVP8 garbage garbage";
  for (CCImage::EImageFormat fmt : {CCImage::kFmtWebp, CCImage::kFmtPng, CCImage::kFmtJpg}) {
    // The same object is reused on purpose: after each failure it must still hold the 2 x 2 PNG.
    // Its alpha is 255, so premultiplying left blue at 3.
    EXPECT_FALSE(decode(img, junk, fmt));
    EXPECT_EQ(img.getWidth(), 2);
    ASSERT_NE(img.getData(), nullptr);
    EXPECT_EQ(img.getData()[2], 3);
  }
  EXPECT_FALSE(img.initWithImageData(nullptr, 10));
  EXPECT_FALSE(decode(img, "", CCImage::kFmtPng));

  std::vector<unsigned char> raw = fill(3, 1, 9, 8, 7, 6);
  // Raw data has no header, so width, height and bits per component come from the caller. 3 x 1
  // pixels of 4 bytes match the 12 bytes given.
  ASSERT_TRUE(img.initWithImageData(raw.data(), static_cast<int>(raw.size()), CCImage::kFmtRawData, 3, 1, 8));
  EXPECT_EQ(img.getWidth(), 3);
  EXPECT_EQ(img.getData()[3], 6);
  // Four pixels would need 16 bytes and the vector has 12, so the size is refused.
  EXPECT_FALSE(img.initWithImageData(raw.data(), static_cast<int>(raw.size()), CCImage::kFmtRawData, 4, 1, 8));
  EXPECT_FALSE(img.saveToFile("/tmp/never.png", true));
}

TEST(CCImage, MissingFileFallsBackToTheDoubleSizeName) {
  TempFolder dir;
  const std::string png = encode(2, 2, fill(2, 2, 5, 5, 5, 255), true, "png");
  dir.write("icon@2x.png", png);
  CCImage img;
  // Only the @2x file exists, so success here proves the fallback. The width stays 2, the pixel
  // size of the file, and is not halved.
  EXPECT_TRUE(img.initWithImageFile((dir.path() + "/icon.png").c_str()));
  EXPECT_EQ(img.getWidth(), 2);
  EXPECT_FALSE(img.initWithImageFile((dir.path() + "/noext").c_str()));
  EXPECT_TRUE(img.initWithImageFileThreadSafe((dir.path() + "/icon@2x.png").c_str(), CCImage::kFmtPng));
  // The thread-safe variant takes the path as given: the exact @2x name loads, the plain name does
  // not.
  EXPECT_FALSE(img.initWithImageFileThreadSafe((dir.path() + "/icon.png").c_str(), CCImage::kFmtPng));
  CCFileUtils::purgeFileUtils();
}

TEST(CCImage, TextIsPlacedInItsBoxByAlignment) {
  CCImage measured;
  // With width and height 0 the image shrinks to the text, which gives the tw and th used below.
  ASSERT_TRUE(measured.initWithString("Hi", 0, 0, CCImage::kAlignCenter, "Arial", 20));
  const int tw = measured.getWidth(), th = measured.getHeight();
  ASSERT_GT(tw, 0);
  ASSERT_GT(th, 0);
  EXPECT_TRUE(measured.isPremultipliedAlpha());

  // Where the ink sits in a 200 x 100 box: its bounding rows and columns.
  struct Ink {
    // The limits start outside any picture, so the first inked pixel sets all four. A blank
    // picture leaves right and bottom at -1.
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
  };
  auto inkOf = [](CCImage& img) {
    Ink ink;
    for (int y = 0; y < img.getHeight(); ++y)
      for (int x = 0; x < img.getWidth(); ++x)
        if (img.getData()[(y * img.getWidth() + x) * 4 + 3] > 0) {
          ink.left = std::min(ink.left, x);
          ink.right = std::max(ink.right, x);
          ink.top = std::min(ink.top, y);
          ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
  };
  struct Case {
    CCImage::ETextAlign align;
    int left, top;  // expected offset of the text's box (rows from the top)
  };
  // Offsets are the free space, halved for centring: were tw 18, the centred box would start at 91
  // and the right-aligned one at 182.
  const Case cases[] = {
      {CCImage::kAlignTopLeft, 0, 0},
      {CCImage::kAlignCenter, (200 - tw) / 2, (100 - th) / 2},
      {CCImage::kAlignBottomRight, 200 - tw, 100 - th},
  };
  const Ink base = inkOf(measured);
  for (const Case& c : cases) {
    CCImage boxed;
    ASSERT_TRUE(boxed.initWithString("Hi", 200, 100, c.align, "Arial", 20));
    EXPECT_EQ(boxed.getWidth(), 200);
    EXPECT_EQ(boxed.getHeight(), 100);
    const Ink ink = inkOf(boxed);
    // Glyphs have blank margins inside their own box, so the expected ink position is the measured
    // margin plus the box offset.
    EXPECT_NEAR(ink.left, base.left + c.left, 1) << std::hex << c.align;
    EXPECT_NEAR(ink.top, base.top + c.top, 1) << std::hex << c.align;
  }

  CCImage wide;
  // A fixed width with height 0 keeps the width and takes the height from the text. Comparing with
  // th also requires Helvetica and Arial to give the same line height.
  ASSERT_TRUE(wide.initWithString("Hi", 100, 0, CCImage::kAlignTopLeft, "Helvetica", 20));
  EXPECT_EQ(wide.getWidth(), 100);
  EXPECT_EQ(wide.getHeight(), th);
  CCImage empty;
  EXPECT_FALSE(empty.initWithString("", 0, 0, CCImage::kAlignCenter, "Arial", 20));
}
