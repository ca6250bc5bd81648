// Camera raw photos: a DNG the test makes itself, under the names a camera gives its raw files, decodes upright
// with the white balance as shot in sRGB, the size query agreeing; damaged raw files are refused.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "kits/imageio/ImageDecoder.h"
#include "tests/support/RawPhoto.h"

using namespace imageio;
using namespace imageio_test;

namespace {

constexpr int kWidth = 64, kHeight = 48;
// The upright photo's four quarters: white, red / green, blue.
const std::array<std::array<uint8_t, 3>, 4> kQuarters{{{255, 255, 255}, {220, 30, 30}, {30, 200, 40}, {40, 60, 210}}};

int quarterAt(int x, int y, int width, int height) { return (y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1); }

std::vector<uint8_t> quartersPhoto() {
  std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const auto& c = kQuarters[quarterAt(x, y, kWidth, kHeight)];
      std::copy(c.begin(), c.end(), rgb.begin() + (size_t(y) * kWidth + x) * 3);
    }
  }
  return rgb;
}

// The middle of each quarter has the quarter's colour (the edges between them are the demosaicing's).
void expectQuarters(const Bitmap& b, int tolerance) {
  for (int q = 0; q < 4; ++q) {
    const int x = (q % 2) * b.width / 2 + b.width / 4, y = (q / 2) * b.height / 2 + b.height / 4;
    const uint8_t* px = b.rgba.data() + (size_t(y) * b.width + x) * 4;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(px[c], kQuarters[q][c], tolerance) << "quarter " << q << " channel " << c;
    EXPECT_EQ(px[3], 255);
  }
}

Bitmap sentinel() {
  Bitmap b;
  b.width = 1;
  b.height = 1;
  b.rgba = {1, 2, 3, 4};
  return b;
}

}  // namespace

TEST(CameraRaw, DecodesUprightAsShotInSrgbUnderEitherName) {
  TempDir dir;
  struct Case {
    const char* name;
    int orientation;
  };
  for (const Case& c : {Case{"upright.arw", 1}, Case{"turned-right.arw", 6}, Case{"upside-down.raw", 3},
                        Case{"turned-left.raw", 8}}) {
    SCOPED_TRACE(c.name);
    const std::string path =
        dir.write(c.name, testsupport::minimalDng(quartersPhoto(), kWidth, kHeight, c.orientation));
    int width = 0, height = 0;
    std::string error;
    ASSERT_TRUE(readImageSize(path, width, height, &error)) << error;
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    Bitmap bitmap;
    ASSERT_TRUE(decodeFile(path, bitmap, AlphaMode::Straight, &error)) << error;
    ASSERT_EQ(bitmap.width, kWidth);
    ASSERT_EQ(bitmap.height, kHeight);
    EXPECT_FALSE(bitmap.hasAlpha);
    expectQuarters(bitmap, 4);
    ASSERT_TRUE(decodeFileToSize(path, kWidth / 2, kHeight / 2, bitmap, AlphaMode::Straight, &error)) << error;
    ASSERT_EQ(bitmap.width, kWidth / 2);
    ASSERT_EQ(bitmap.height, kHeight / 2);
    expectQuarters(bitmap, 8);
  }
}

TEST(CameraRaw, DamagedRawFilesAreRefusedAndLeaveTheOutputAlone) {
  TempDir dir;
  const Bytes dng = testsupport::minimalDng(quartersPhoto(), kWidth, kHeight, 1);
  Bytes half(dng.begin(), dng.begin() + dng.size() / 2);
  Bytes noise(4096);
  std::mt19937 random(7);
  for (uint8_t& b : noise) b = uint8_t(random());
  // The width and length entries (the second and third of the first directory) claim 60000 x 60000 pixels.
  Bytes huge = dng;
  for (size_t entry : {1, 2}) {
    const size_t value = 8 + 2 + entry * 12 + 8;
    huge[value] = 0x60, huge[value + 1] = 0xea, huge[value + 2] = 0, huge[value + 3] = 0;
  }
  struct Case {
    const char* name;
    const Bytes& bytes;
    bool sizeReadable;  // the header is whole, only the data behind it is not
  };
  for (const Case& c : {Case{"cut-in-half.arw", half, true}, Case{"noise.arw", noise, false},
                        Case{"huge.raw", huge, false}}) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write(c.name, c.bytes);
    Bitmap bitmap = sentinel();
    std::string error;
    EXPECT_FALSE(decodeFile(path, bitmap, AlphaMode::Straight, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(bitmap.rgba, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_FALSE(decodeFileToSize(path, 8, 6, bitmap, AlphaMode::Straight, &error));
    int width = 0, height = 0;
    EXPECT_EQ(readImageSize(path, width, height, &error), c.sizeReadable) << error;
  }
}
