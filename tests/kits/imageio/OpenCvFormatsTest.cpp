// JPEG 2000 and OpenEXR, which gdk-pixbuf cannot read, decode through OpenCV: files written by OpenCV itself
// come back with their pixels, HDR values clipped to 0..1, and headers claiming huge pictures are refused from
// the header alone.
#include "kits/imageio/ImageDecoder.h"

#include "ImageFixtures.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <array>
#include <fstream>
#include <iterator>

using namespace imageio;
using namespace imageio_test;

namespace {

Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::array<int, 4> pixel(const Bitmap& b, int x, int y) {
  const uint8_t* p = b.rgba.data() + (size_t(y) * b.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

void putBig32(Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

// An OpenEXR header whose data window claims width x height, with no pixels behind it.
Bytes exrClaiming(int32_t width, int32_t height) { return exrFile(2, exrAttributes(width, height), 64); }

// A JP2 file whose image header box claims width x height.
Bytes jp2Claiming(uint32_t width, uint32_t height) {
  Bytes b{0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0d, 0x0a, 0x87, 0x0a};
  putBig32(b, 8 + 8 + 14);
  b.insert(b.end(), {'j', 'p', '2', 'h'});
  putBig32(b, 8 + 14);
  b.insert(b.end(), {'i', 'h', 'd', 'r'});
  putBig32(b, height);
  putBig32(b, width);
  b.insert(b.end(), {0, 3, 7, 7, 0, 0});
  b.resize(b.size() + 64, 0);
  return b;
}

}  // namespace

TEST(OpenCvFormats, JpegTwoThousandAndOpenExrWrittenByOpenCvDecodeWithTheirPixels) {
  TempDir dir;
  // JPEG 2000 as OpenCV writes it by default is lossless; the corners tell rows, columns and channel order.
  cv::Mat bgr(48, 64, CV_8UC3, cv::Scalar(200, 100, 10));
  bgr.at<cv::Vec3b>(0, 0) = cv::Vec3b(0, 0, 255);     // red, top left
  bgr.at<cv::Vec3b>(47, 63) = cv::Vec3b(255, 0, 0);   // blue, bottom right
  const std::string jp2 = dir.path() + "/photo.jp2";
  ASSERT_TRUE(cv::imwrite(jp2, bgr));

  // Scene values: 1.0 and above are white, below 0 black, the rest spread over 0..255.
  cv::Mat hdr(6, 8, CV_32FC3, cv::Scalar(0.25f, 0.5f, 0.75f));
  hdr.at<cv::Vec3f>(0, 0) = cv::Vec3f(-1.0f, 2.0f, 1.0f);
  const std::string exr = dir.path() + "/scene.exr";
  ASSERT_TRUE(cv::imwrite(exr, hdr));

  struct Case {
    std::string path;
    int width, height;
    std::vector<std::pair<std::array<int, 2>, std::array<int, 4>>> pixels;
  };
  const std::vector<Case> cases = {
      {jp2, 64, 48, {{{0, 0}, {255, 0, 0, 255}}, {{63, 47}, {0, 0, 255, 255}}, {{5, 5}, {10, 100, 200, 255}}}},
      {exr, 8, 6, {{{0, 0}, {255, 255, 0, 255}}, {{3, 3}, {191, 128, 64, 255}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Bitmap b;
    std::string error;
    ASSERT_TRUE(decodeFile(c.path, b, AlphaMode::Straight, &error)) << error;
    EXPECT_EQ(b.width, c.width);
    EXPECT_EQ(b.height, c.height);
    EXPECT_FALSE(b.hasAlpha);
    for (const auto& [at, want] : c.pixels) EXPECT_EQ(pixel(b, at[0], at[1]), want) << at[0] << "," << at[1];
    int w = 0, h = 0;
    ASSERT_TRUE(readImageSize(c.path, w, h, &error)) << error;
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    Bitmap half;
    ASSERT_TRUE(decodeFileToSize(c.path, c.width / 2, c.height / 2, half, AlphaMode::Straight, &error)) << error;
    EXPECT_EQ(half.width, c.width / 2);

    // Cut short or damaged, the file is refused and nothing crashes.
    const Bytes bytes = readBytes(c.path);
    Bitmap untouched;
    EXPECT_FALSE(decodeMemory(bytes.data(), bytes.size() / 2, untouched, AlphaMode::Straight));
    EXPECT_TRUE(untouched.rgba.empty());
  }
}

TEST(OpenCvFormats, HeadersClaimingHugePicturesAreRefusedBeforeDecoding) {
  TempDir dir;
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"exr wide", exrClaiming(70000, 1)},
      {"exr area", exrClaiming(60000, 60000)},
      {"exr negative", exrClaiming(-5, 10)},
      {"jp2 wide", jp2Claiming(70000, 1)},
      {"jp2 area", jp2Claiming(60000, 60000)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    Bitmap b;
    std::string error;
    EXPECT_FALSE(decodeMemory(bytes.data(), bytes.size(), b, AlphaMode::Straight, &error));
    EXPECT_NE(error.find("image"), std::string::npos) << error;
    int w = -1, h = -1;
    EXPECT_FALSE(readImageSize(dir.write("big", bytes), w, h, &error));
    EXPECT_EQ(w, -1);
  }
}
