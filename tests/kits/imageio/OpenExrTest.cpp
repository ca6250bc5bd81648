// OpenEXR files are judged from their header as OpenEXR itself reads it, refused before anything of their size
// is allocated when the header cannot be judged or the decode would need too much memory, and decoded without
// writing the photo to the temporary folder.
#include "kits/imageio/ImageDecoder.h"

#include "AllocationWatch.h"
#include "ImageFixtures.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

using namespace imageio;
using namespace imageio_test;

namespace {

std::vector<ExrAttribute> replaced(std::vector<ExrAttribute> attributes, const ExrAttribute& by) {
  for (ExrAttribute& a : attributes) {
    if (a.name == by.name) a = by;
  }
  return attributes;
}

std::vector<ExrAttribute> plus(std::vector<ExrAttribute> attributes, const ExrAttribute& more) {
  attributes.push_back(more);
  return attributes;
}

ExrAttribute tiles(uint32_t width, uint32_t height, uint8_t mode) {
  ExrAttribute a{"tiles", "tiledesc", {}};
  for (uint32_t v : {width, height}) {
    for (int i = 0; i < 4; ++i) a.value.push_back(uint8_t(v >> (8 * i)));
  }
  a.value.push_back(mode);
  return a;
}

// The file is refused by the size query and the decoder alike, and nothing near its claimed size is allocated.
void expectRefusedSmall(const TempDir& dir, const Bytes& file, std::string* why = nullptr) {
  std::string error, sizeError;
  Bitmap b;
  bool decoded = true, sized = true;
  int w = -1, h = -1;
  const std::optional<size_t> largest = largestAllocationDuring([&] {
    decoded = decodeMemory(file.data(), file.size(), b, AlphaMode::Straight, &error);
    sized = readImageSize(dir.write("crafted.exr", file), w, h, &sizeError);
  });
  EXPECT_FALSE(decoded);
  EXPECT_FALSE(sized);
  EXPECT_EQ(w, -1);
  EXPECT_TRUE(b.rgba.empty());
  if (largest) {
    EXPECT_LT(*largest, kSmallAllocation);
  }
  if (why) *why = error;
}

// header followed by the line offset table of an uncompressed file of `rows` scan lines, every entry naming one
// chunk of line 0 that holds too few bytes: enough for OpenEXR to open the file and OpenCV to allocate the picture.
Bytes withLineOffsets(Bytes header, int rows) {
  const uint64_t chunk = header.size() + uint64_t(rows) * 8;
  for (int i = 0; i < rows; ++i) {
    for (int k = 0; k < 8; ++k) header.push_back(uint8_t(chunk >> (8 * k)));
  }
  header.insert(header.end(), {0, 0, 0, 0, 16, 0, 0, 0});  // line 0, 16 bytes
  header.resize(header.size() + 16, 0);
  return header;
}

}  // namespace

TEST(OpenExr, HeadersReadAsOpenExrReadsThemOrRefused) {
  TempDir dir;
  // The allocations are seen: a real decode of 64 x 64 float RGBA allocates its 64 KiB picture.
  cv::Mat rgba(64, 64, CV_32FC4, cv::Scalar(0.1f, 0.2f, 0.3f, 1.0f));
  const std::string real = dir.path() + "/real.exr";
  ASSERT_TRUE(cv::imwrite(real, rgba));
  Bitmap decoded;
  const std::optional<size_t> largest =
      largestAllocationDuring([&] { EXPECT_TRUE(decodeFile(real, decoded, AlphaMode::Straight)); });
  if (largest) {
    EXPECT_GE(*largest, size_t(64 * 64 * 16));
  }
  const std::vector<ExrAttribute> good = exrAttributes(3, 2);
  // The header made by hand is sound: its size is answered.
  int w = 0, h = 0;
  std::string error;
  ASSERT_TRUE(readImageSize(dir.write("good.exr", exrFile(2, good, 64)), w, h, &error)) << error;
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);

  ExrAttribute longName{std::string(32, 'n'), "int", {0, 0, 0, 0}};
  ExrAttribute twoChannelsNamedR = good[0];
  twoChannelsNamedR.value.insert(twoChannelsNamedR.value.end() - 1,
                                 {'R', 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
  Bytes unended = exrFile(2, good, 0);
  unended.pop_back();
  struct Case {
    const char* name;
    Bytes file;
  };
  const std::vector<Case> cases = {
      // OpenEXR takes the last data window: 4096 x 4096 floats, 256 MiB from 33 KB, behind a first one of 1 x 1.
      {"two data windows",
       withLineOffsets(exrFile(2, plus(exrAttributes(1, 1), exrBox("dataWindow", 0, 0, 4095, 4095)), 0), 4096)},
      {"two data windows, the large first",
       exrFile(2, plus(exrAttributes(32768, 32768), exrBox("dataWindow", 0, 0, 0, 0)), 64)},
      {"two compressions", exrFile(2, plus(good, {"compression", "compression", {3}}), 64)},
      {"two channels of one name", exrFile(2, replaced(good, twoChannelsNamedR), 64)},
      {"data window of floats", exrFile(2, replaced(good, {"dataWindow", "box2f", exrBox("", 0, 0, 2, 1).value}), 64)},
      {"data window of 20 bytes", exrFile(2, replaced(good, {"dataWindow", "box2i", Bytes(20, 0)}), 64)},
      {"no data window", exrFile(2, {good[0], good[1]}, 64)},
      {"unknown compression", exrFile(2, replaced(good, {"compression", "compression", {10}}), 64)},
      {"multi-part", exrFile(2 | 0x1000, good, 64)},
      {"deep", exrFile(2 | 0x800, good, 64)},
      {"version 3", exrFile(3, good, 64)},
      {"unknown flag", exrFile(2 | 0x2000, good, 64)},
      {"tiled without tiles", exrFile(2 | 0x200, good, 64)},
      {"tiles of 65536 x 1", exrFile(2 | 0x200, plus(good, tiles(65536, 1, 0)), 64)},
      {"tiles of no height", exrFile(2 | 0x200, plus(good, tiles(16, 0, 0)), 64)},
      // Tiles much larger than the picture: OpenEXR would hold a tile of 60000 x 60000 floats.
      {"tiles far larger than the picture", exrFile(2 | 0x200, plus(good, tiles(60000, 60000, 0)), 64)},
      {"a name too long without long names", exrFile(2, plus(good, longName), 64)},
      {"deep by its kind",
       exrFile(2, plus(good, {"type", "string", {'d', 'e', 'e', 'p', 's', 'c', 'a', 'n', 'l', 'i', 'n', 'e'}}), 64)},
      // A kind claiming 2 GiB of text is refused before any of it is read.
      {"kind of 2 GiB", [&] {
         Bytes file = exrFile(2, plus(good, {"type", "string", {}}), 64);
         const Bytes name = {'t', 'y', 'p', 'e', 0, 's', 't', 'r', 'i', 'n', 'g', 0, 0, 0, 0, 0};
         const auto at = std::search(file.begin(), file.end(), name.begin(), name.end()) + 12;
         at[0] = 0xff, at[1] = 0xff, at[2] = 0xff, at[3] = 0x7f;
         return file;
       }()},
      {"header without its end", unended},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectRefusedSmall(dir, c.file);
  }
  // Long names allowed, a name of 32 bytes is read; tiles within reason are accepted.
  EXPECT_TRUE(readImageSize(dir.write("long.exr", exrFile(2 | 0x400, plus(good, longName), 64)), w, h, &error))
      << error;
  EXPECT_TRUE(readImageSize(dir.write("tiled.exr", exrFile(2 | 0x200, plus(good, tiles(64, 64, 1)), 64)), w, h, &error))
      << error;
  const ExrAttribute scanLines{"type", "string", {'s', 'c', 'a', 'n', 'l', 'i', 'n', 'e', 'i', 'm', 'a', 'g', 'e'}};
  EXPECT_TRUE(readImageSize(dir.write("kind.exr", exrFile(2, plus(good, scanLines), 64)), w, h, &error)) << error;
}

TEST(OpenExr, APictureWhoseDecodeNeedsMoreThanTheBudgetIsRefusedForThatReason) {
  TempDir dir;
  // 16384 x 16384 float RGBA is within the pixel limit (2^28) but takes 4 GiB as floats alone.
  const Bytes big = exrFile(2, exrAttributes(16384, 16384, "ABGR"), 8192);
  std::string error;
  expectRefusedSmall(dir, big, &error);
  EXPECT_TRUE(needsTooMuchMemory(error)) << error;
  int w = 0, h = 0;
  EXPECT_FALSE(readImageSize(dir.write("big.exr", big), w, h, &error));
  EXPECT_TRUE(needsTooMuchMemory(error)) << error;
  // Twice wide as tall is as much; half of it fits in the budget, and its size is answered.
  EXPECT_FALSE(readImageSize(dir.write("wide.exr", exrFile(2, exrAttributes(16384, 8192), 8192)), w, h, &error));
  EXPECT_TRUE(needsTooMuchMemory(error)) << error;
  ASSERT_TRUE(readImageSize(dir.write("fits.exr", exrFile(2, exrAttributes(8192, 8192), 8192)), w, h, &error)) << error;
  EXPECT_EQ(w, 8192);
  // Other refusals say other things.
  EXPECT_FALSE(readImageSize(dir.write("wider.exr", exrFile(2, exrAttributes(70000, 1), 64)), w, h, &error));
  EXPECT_FALSE(needsTooMuchMemory(error)) << error;
}

TEST(OpenExr, DecodesWithoutTheTemporaryFolder) {
  TempDir dir;
  cv::Mat hdr(6, 8, CV_32FC3, cv::Scalar(0.25f, 0.5f, 0.75f));
  const std::string exr = dir.path() + "/scene.exr";
  ASSERT_TRUE(cv::imwrite(exr, hdr));
  std::ifstream in(exr, std::ios::binary);
  const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string watched = dir.path() + "/temporary";
  std::filesystem::create_directory(watched);
  const char* kept[] = {getenv("OPENCV_TEMP_PATH"), getenv("TMPDIR")};
  const std::string keptValues[] = {kept[0] ? kept[0] : "", kept[1] ? kept[1] : ""};
  // A temporary folder that takes files (and would keep a copy after a crash), and one that cannot be written.
  for (const std::string& folder : {watched, dir.path() + "/missing"}) {
    SCOPED_TRACE(folder);
    setenv("OPENCV_TEMP_PATH", folder.c_str(), 1);
    setenv("TMPDIR", folder.c_str(), 1);
    Bitmap fromFile, fromMemory;
    std::string error;
    EXPECT_TRUE(decodeFile(exr, fromFile, AlphaMode::Straight, &error)) << error;
    EXPECT_TRUE(decodeMemory(bytes.data(), bytes.size(), fromMemory, AlphaMode::Straight, &error)) << error;
    EXPECT_EQ(fromFile.width, 8);
    EXPECT_EQ(fromMemory.rgba, fromFile.rgba);
  }
  EXPECT_TRUE(std::filesystem::is_empty(watched));
  for (int i = 0; i < 2; ++i) {
    const char* name = i == 0 ? "OPENCV_TEMP_PATH" : "TMPDIR";
    if (kept[i]) {
      setenv(name, keptValues[i].c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
}
