// Reading image files into image buffers: row order, scaling, premultiplied colour, and refusal of files and
// sizes it cannot use.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <fstream>

#include "document/ImageFile.h"
#include "tests/document/DocumentTestSupport.h"

using doctest::TempDir;

namespace {

// Writes a PNG whose pixel (x, y) is given by colour(x, y) as straight RGBA.
template <typename Colour>
std::string WritePng(const TempDir& dir, const char* name, int w, int h, Colour colour) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, w, h);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::array<unsigned char, 4> c = colour(x, y);
      std::memcpy(pixels + y * stride + x * 4, c.data(), 4);
    }
  }
  std::string path = dir.File(name);
  EXPECT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr));
  g_object_unref(pixbuf);
  return path;
}

}  // namespace

TEST(ImageFile, RowsComeBottomFirstUnlessTheHeightIsNegative) {
  TempDir dir;
  // 3 x 2: top row red, bottom row blue.
  const std::string path = WritePng(dir, "rows.png", 3, 2, [](int, int y) {
    return y == 0 ? std::array<unsigned char, 4>{255, 0, 0, 255} : std::array<unsigned char, 4>{0, 0, 255, 255};
  });
  int w = 0, h = 0;
  ASSERT_EQ(0, GetImageInfo(path.c_str(), 0, &w, &h, nullptr, 0));
  EXPECT_EQ(3, w);
  EXPECT_EQ(2, h);

  std::vector<unsigned char> buffer(3 * 2 * 4);
  ASSERT_EQ(0, GetImageInfo(path.c_str(), 0, &w, &h, buffer.data(), 0));
  EXPECT_EQ(255, buffer[2]);   // first row stored is the bottom (blue) one
  EXPECT_EQ(255, buffer[12]);  // second row is the top (red) one

  h = -2;
  ASSERT_EQ(0, GetImageInfo(path.c_str(), 0, &w, &h, buffer.data(), 1));
  EXPECT_EQ(2, h);
  EXPECT_EQ(255, buffer[0]);
  EXPECT_EQ(255, buffer[14]);
}

TEST(ImageFile, ScalesToTheBufferAndPremultiplies) {
  TempDir dir;
  const std::string half = WritePng(dir, "half.png", 100, 50, [](int, int) {
    return std::array<unsigned char, 4>{255, 0, 0, 128};
  });
  int w = 10, h = -5;
  std::vector<unsigned char> buffer(10 * 5 * 4);
  ASSERT_EQ(0, GetImageInfo(half.c_str(), 0, &w, &h, buffer.data(), 0));
  for (size_t i = 0; i < buffer.size(); i += 4) {
    ASSERT_NEAR(128, buffer[i], 1) << i;
    ASSERT_EQ(0, buffer[i + 1]);
    ASSERT_EQ(128, buffer[i + 3]);
  }
  // Left half black, right half white: the scaled image keeps the split.
  const std::string split = WritePng(dir, "split.png", 8, 4, [](int x, int) {
    unsigned char v = x < 4 ? 0 : 255;
    return std::array<unsigned char, 4>{v, v, v, 255};
  });
  w = 16;
  h = -8;
  std::vector<unsigned char> wide(16 * 8 * 4);
  ASSERT_EQ(0, GetImageInfo(split.c_str(), 0, &w, &h, wide.data(), 0));
  EXPECT_EQ(0, wide[0]);
  EXPECT_EQ(255, wide[15 * 4]);
  EXPECT_EQ(255, wide[3]);
}

TEST(ImageFile, UnreadableFilesAndUnusableSizesAreRefused) {
  TempDir dir;
  const std::string junk = dir.File("junk.png");
  std::ofstream(junk) << "not an image";
  const std::string good = WritePng(dir, "good.png", 4, 4, [](int, int) {
    return std::array<unsigned char, 4>{1, 2, 3, 255};
  });
  std::vector<unsigned char> buffer(64, 0xAB);
  int w = 7, h = 9;
  EXPECT_EQ(-1, GetImageInfo(junk.c_str(), 0, &w, &h, nullptr, 0));
  EXPECT_EQ(-1, GetImageInfo(dir.File("none.png").c_str(), 0, &w, &h, nullptr, 0));
  EXPECT_EQ(-1, GetImageInfo("none.png", 1, &w, &h, nullptr, 0));
  EXPECT_EQ(7, w);
  EXPECT_EQ(9, h);
  w = 4;
  h = 4;
  EXPECT_EQ(-1, GetImageInfo(junk.c_str(), 0, &w, &h, buffer.data(), 0));
  // A size of another shape than the picture's would squeeze it: the size query and the decoder disagreed.
  const int sizes[][2] = {{0, 4}, {4, 0}, {-4, 4}, {INT_MAX, INT_MAX}, {4, INT_MIN}, {70000, 1}, {4, 8}, {2, -1}};
  for (const auto& s : sizes) {
    w = s[0];
    h = s[1];
    EXPECT_EQ(-1, GetImageInfo(good.c_str(), 0, &w, &h, buffer.data(), 0)) << s[0] << " x " << s[1];
  }
  EXPECT_EQ(0xAB, buffer[0]);
  EXPECT_EQ(-1, GetImageInfo(good.c_str(), 0, nullptr, &h, nullptr, 0));
}
