// Camera raw photos: a DNG the test makes itself, under the names a camera gives its raw files, decodes upright
// at the exposure and with the white balance as shot in sRGB, the size query agreeing; damaged raw files are
// refused, and so are those whose decode would need more memory than a decode may take, before it is taken.
// A camera maker's ordinary TIFF is no raw photo. A photo's file is read through the descriptor opened first.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "AllocationWatch.h"
#include "ImageFixtures.h"
#include "tests/support/AlarmRun.h"
#include "kits/imageio/ImageDecoder.h"
#include "kits/imageio/PictureFile.h"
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

namespace {

using Colour = std::array<uint8_t, 3>;

std::vector<uint8_t> photoOf(int width, int height, const std::function<Colour(int, int)>& colour) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Colour c = colour(x, y);
      rgb.insert(rgb.end(), c.begin(), c.end());
    }
  }
  return rgb;
}

}  // namespace

// Photos with no white in them come out as they were taken, never brightened until part of them is white.
TEST(CameraRaw, APhotoWithoutHighlightsOpensAtTheExposureItWasShot) {
  TempDir dir;
  struct Case {
    const char* name;
    std::function<Colour(int, int)> colour;
  };
  const Case cases[] = {
      {"grey-128.arw", [](int, int) { return Colour{128, 128, 128}; }},
      {"grey-64.arw", [](int, int) { return Colour{64, 64, 64}; }},
      {"skin.raw", [](int, int) { return Colour{190, 140, 110}; }},
      {"dark-ramp.arw",
       [](int x, int) {
         const uint8_t v = uint8_t(x * 128 / (kWidth - 1));
         return Colour{v, v, v};
       }},
      // Bright, but short of white: their brightest value is no white either.
      {"grey-230.arw", [](int, int) { return Colour{230, 230, 230}; }},
      {"grey-245.raw", [](int, int) { return Colour{245, 245, 245}; }},
      {"bright-ramp.arw",
       [](int x, int) {
         const uint8_t v = uint8_t(x * 235 / (kWidth - 1));
         return Colour{v, v, v};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write(c.name, testsupport::minimalDng(photoOf(kWidth, kHeight, c.colour), kWidth, kHeight, 1));
    Bitmap b;
    std::string error;
    ASSERT_TRUE(decodeFile(path, b, AlphaMode::Straight, &error)) << error;
    ASSERT_EQ(b.width, kWidth);
    ASSERT_EQ(b.height, kHeight);
    // Away from the border, where the demosaicing has no neighbours on one side.
    int worst = 0;
    for (int y = 2; y < kHeight - 2; ++y) {
      for (int x = 2; x < kWidth - 2; ++x) {
        const Colour want = c.colour(x, y);
        const uint8_t* px = b.rgba.data() + (size_t(y) * kWidth + x) * 4;
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(px[k]) - int(want[k])));
      }
    }
    EXPECT_LE(worst, 1);
  }
}

namespace {

// A mosaic DNG from the sensor's own values: raw(x, y) gives red, green and blue as fractions of the white
// level, before the white balance.
Bytes sensorDng(int width, int height, const std::function<std::array<double, 3>(int, int)>& raw) {
  Bytes pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double v = raw(x, y)[(y % 2) + (x % 2)];  // R G / G B
      testsupport::dng_detail::put16(pixels, uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 65535)));
    }
  }
  return testsupport::dng_detail::dngAround(pixels, width, height, 1, {}, 0);
}

}  // namespace

// A photo that does reach white keeps its exposure, and where the sensor was full in every channel (clipped
// highlights, which the white balance would tint) it is white.
TEST(CameraRaw, APhotoThatReachesWhiteKeepsItsExposureAndClippedHighlightsNeutral) {
  TempDir dir;
  auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  const double grey = linear(128 / 255.0);
  const std::string path = dir.write("sunlit.arw", sensorDng(kWidth, kHeight, [&](int x, int) {
    using Raw = std::array<double, 3>;
    if (x < kWidth / 3) return Raw{1, 1, 1};  // clipped
    if (x < 2 * kWidth / 3) return Raw{testsupport::kRawNeutral[0], 1, testsupport::kRawNeutral[2]};  // white
    return Raw{grey * testsupport::kRawNeutral[0], grey, grey * testsupport::kRawNeutral[2]};
  }));
  Bitmap b;
  std::string error;
  ASSERT_TRUE(decodeFile(path, b, AlphaMode::Straight, &error)) << error;
  ASSERT_EQ(b.width, kWidth);
  const int y = kHeight / 2;
  for (int x : {kWidth / 6, kWidth / 2, 5 * kWidth / 6}) {
    SCOPED_TRACE(x);
    const uint8_t* px = b.rgba.data() + (size_t(y) * kWidth + x) * 4;
    const int want = x < 2 * kWidth / 3 ? 255 : 128;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(px[c], want, 1) << "channel " << c;
  }
}

// A scanner's or a camera's ordinary TIFF that names its maker and lists a reduced copy of itself opens as the
// same TIFF without those tags: the camera raw decoder reads no raw photo in it.
TEST(CameraRaw, ATiffWithAMakerAndAReducedCopyOpensAsTheTiffItIs) {
  TempDir dir;
  const Picture picture = halvesPicture(12, 8);
  const std::string plain = dir.write("plain.tif", encodeTiffWithMakeAndReducedCopy(picture, 65000));
  const Bytes tagged = encodeTiffWithMakeAndReducedCopy(picture);
  const std::string scan = dir.write("scan.tif", tagged);
  Bitmap expected;
  std::string error;
  ASSERT_TRUE(decodeFile(plain, expected, AlphaMode::Straight, &error)) << error;
  ASSERT_EQ(expected.width, 12);
  ASSERT_EQ(expected.rgba, picture.rgba);
  int width = 0, height = 0;
  ASSERT_TRUE(readImageSize(scan, width, height, &error)) << error;
  EXPECT_EQ(width, 12);
  EXPECT_EQ(height, 8);
  Bitmap fromFile, fromMemory, half;
  ASSERT_TRUE(decodeFile(scan, fromFile, AlphaMode::Straight, &error)) << error;
  EXPECT_EQ(fromFile.rgba, expected.rgba);
  ASSERT_TRUE(decodeMemory(tagged.data(), tagged.size(), fromMemory, AlphaMode::Straight, &error)) << error;
  EXPECT_EQ(fromMemory.rgba, expected.rgba);
  ASSERT_TRUE(decodeFileToSize(scan, 6, 4, half, AlphaMode::Straight, &error)) << error;
  EXPECT_EQ(half.width, 6);
}

// Makers' whole TIFFs, grey and RGB, of 8 and 16 bits, with a reduced copy under them: each opens exactly as its
// twin without the reduced copy, however a camera raw decoder would take the maker's name.
TEST(CameraRaw, AMakersWholeTiffOpensAsItsTwinWithoutTheReducedCopy) {
  TempDir dir;
  Picture picture;
  picture.width = kWidth;
  picture.height = kHeight;
  const std::array<std::array<uint8_t, 3>, 5> bands{
      {{0, 0, 0}, {50, 50, 50}, {220, 30, 30}, {30, 200, 40}, {255, 255, 255}}};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const auto& c = bands[size_t(x * 5 / kWidth)];
      picture.rgba.insert(picture.rgba.end(), {c[0], c[1], c[2], 255});
    }
  }
  for (const char* make : {"Canon", "NIKON CORPORATION", "Kodak", "Phase One", "SONY"}) {
    for (int bits : {8, 16}) {
      for (bool grey : {true, false}) {
        SCOPED_TRACE(std::string(make) + (grey ? " grey " : " RGB ") + std::to_string(bits));
        const Bytes tagged = encodeTiffWithMakeAndReducedCopy(picture, 330, make, bits, grey);
        const std::string twin =
            dir.write("twin.tif", encodeTiffWithMakeAndReducedCopy(picture, 65000, make, bits, grey));
        const std::string path = dir.write("scan.tif", tagged);
        Bitmap expected, fromFile, fromMemory;
        std::string error;
        ASSERT_TRUE(decodeFile(twin, expected, AlphaMode::Straight, &error)) << error;
        for (int x = 0; x < kWidth; ++x) {
          const uint8_t* want = picture.at(x, 0);
          const uint8_t* got = expected.rgba.data() + size_t(x) * 4;
          for (int c = 0; c < 3; ++c) ASSERT_EQ(got[c], want[grey ? 0 : c]) << "x " << x;
        }
        int w = 0, h = 0;
        ASSERT_TRUE(readImageSize(path, w, h, &error)) << error;
        EXPECT_EQ(w, kWidth);
        EXPECT_EQ(h, kHeight);
        ASSERT_TRUE(decodeFile(path, fromFile, AlphaMode::Straight, &error)) << error;
        EXPECT_EQ(fromFile.rgba, expected.rgba);
        ASSERT_TRUE(decodeMemory(tagged.data(), tagged.size(), fromMemory, AlphaMode::Straight, &error)) << error;
        EXPECT_EQ(fromMemory.rgba, expected.rgba);
      }
    }
  }
}

// The file opened for a photo is the one read for its size and its pixels: a named pipe put in its place
// afterwards is never opened, so nothing waits for a writer that never comes.
TEST(PictureFile, APipeSwappedInAfterTheOpenIsNeverRead) {
  TempDir dir;
  struct Case {
    const char* name;
    Bytes bytes;
    int width, height;
  };
  const Case cases[] = {
      {"photo.arw", testsupport::minimalDng(quartersPhoto(), kWidth, kHeight, 6), kWidth, kHeight},
      {"scan.tif", encodeTiffWithMakeAndReducedCopy(halvesPicture(12, 8)), 12, 8},
      {"picture.png", encodeWithPixbuf("png", halvesPicture(10, 6), false), 10, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write(c.name, c.bytes);
    const PictureFile file(path);
    ASSERT_TRUE(file.isOpen()) << file.error();
    const std::string pipe = dir.path() + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(std::rename(pipe.c_str(), path.c_str()), 0);
    int width = 0, height = 0;
    bool sized = false, decoded = false;
    Bitmap b;
    std::string error;
    EXPECT_TRUE(testsupport::finishedBeforeTheAlarm(3, [&] {
      sized = file.readSize(width, height, &error);
      decoded = sized && file.decode(b, AlphaMode::Straight, &error);
    }));
    EXPECT_TRUE(sized) << error;
    EXPECT_TRUE(decoded) << error;
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(b.width, c.width);
    // The pipe itself, given by its path, is refused at once.
    EXPECT_TRUE(testsupport::finishedBeforeTheAlarm(3, [&] { EXPECT_FALSE(readImageSize(path, width, height)); }));
  }
}

// A raw photo is planned in the memory one decode may take, at the size it is shown (its pixels stretched
// square): one that would need more is refused by the size query and the decode alike, from its header,
// before anything near its size is allocated.
TEST(CameraRaw, ARawPhotoThatWouldNeedTooMuchMemoryIsRefusedBeforeItIsAllocated) {
  TempDir dir;
  struct Case {
    const char* name;
    int width, height;
    testsupport::DngLayout layout;
  };
  const Case cases[] = {
      {"linear-100mp.arw", 10000, 10000, {3, {1, 1}}},
      {"mosaic-268mp.arw", 16384, 16384, {1, {1, 1}}},
      {"stretched.arw", 8000, 7000, {1, {1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = testsupport::dngClaiming(c.width, c.height, c.layout);
    const std::string path = dir.write(c.name, bytes);
    std::string sizeError, fileError, memoryError;
    bool sized = true, decoded = true, decodedMemory = true;
    int w = 0, h = 0;
    Bitmap b;
    const std::optional<size_t> largest = largestAllocationDuring([&] {
      sized = readImageSize(path, w, h, &sizeError);
      decoded = decodeFile(path, b, AlphaMode::Straight, &fileError);
      decodedMemory = decodeMemory(bytes.data(), bytes.size(), b, AlphaMode::Straight, &memoryError);
    });
    EXPECT_FALSE(sized);
    EXPECT_FALSE(decoded);
    EXPECT_FALSE(decodedMemory);
    for (const std::string* e : {&sizeError, &fileError, &memoryError}) EXPECT_TRUE(needsTooMuchMemory(*e)) << *e;
    if (largest) {
      EXPECT_LT(*largest, kSmallAllocation);
    }
  }
  // The stretched photo's square-pixelled twin fits: it is its stretch that does not.
  int w = 0, h = 0;
  std::string error;
  EXPECT_TRUE(readImageSize(dir.write("square.arw", testsupport::dngClaiming(8000, 7000, {})), w, h, &error)) << error;
  EXPECT_EQ(w, 8000);
  EXPECT_EQ(h, 7000);
}

// A camera whose pixels are not square: the photo is told and decoded at its stretched size.
TEST(CameraRaw, APhotoOfOblongPixelsIsToldAndDecodedAtItsStretchedSize) {
  TempDir dir;
  struct Case {
    const char* name;
    testsupport::DngLayout layout;
    int width, height;
  };
  const Case cases[] = {{"taller.arw", {1, {1, 2}}, 32, 48}, {"wider.arw", {1, {2, 1}}, 64, 24},
                        {"linear-taller.arw", {3, {1, 2}}, 32, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write(
        c.name, testsupport::minimalDng(photoOf(32, 24, [](int, int) { return Colour{120, 100, 90}; }), 32, 24, 1,
                                        c.layout));
    int w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(readImageSize(path, w, h, &error)) << error;
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    Bitmap b;
    ASSERT_TRUE(decodeFile(path, b, AlphaMode::Straight, &error)) << error;
    EXPECT_EQ(b.width, c.width);
    EXPECT_EQ(b.height, c.height);
    const uint8_t* middle = b.rgba.data() + (size_t(b.height / 2) * b.width + b.width / 2) * 4;
    EXPECT_NEAR(middle[0], 120, 3);
    EXPECT_NEAR(middle[1], 100, 3);
    EXPECT_NEAR(middle[2], 90, 3);
  }
}

// A mosaic photo is planned at what it is unpacked to, two bytes a pixel whichever decoder reads it (a DNG's,
// stored plainly here): in files of their full size, square photos up to 10463 pixels a side fit the memory
// a decode may take (at 10463, 1.94 GiB at its peak), and the 100-megapixel photos the import takes among
// them.
TEST(CameraRaw, AMosaicPhotoIsPlannedAtTheTwoBytesAPixelItIsUnpackedTo) {
  TempDir dir;
  struct Case {
    int side;
    bool fits;
  };
  for (const Case& c : {Case{9121, true}, Case{10000, true}, Case{10463, true}, Case{10464, false}}) {
    SCOPED_TRACE(c.side);
    const Bytes header = testsupport::dngClaiming(c.side, c.side, {}, 0);
    const std::string path = dir.write("mosaic.arw", header);
    // The pixels' room, left unwritten: the size query reads only what the header points at.
    ASSERT_EQ(truncate(path.c_str(), off_t(header.size() + 2 * uint64_t(c.side) * uint64_t(c.side))), 0);
    int w = 0, h = 0;
    std::string error;
    EXPECT_EQ(readImageSize(path, w, h, &error), c.fits) << error;
    if (c.fits) {
      EXPECT_EQ(w, c.side);
    } else {
      EXPECT_TRUE(needsTooMuchMemory(error)) << error;
    }
  }
}

// The size query reads a raw file as its decode does, and needs nothing but the open file: where /proc is
// not mounted (a sandbox, a chroot) a raw photo is still told and decoded alike. The photo is read by a fresh
// run of this program in a mount namespace of its own, with /proc gone from it (a forked child could hang in
// the decoder's thread pool that the parent has used).
namespace {
constexpr char kWithoutProcPhoto[] = "QUELLANE_TEST_PHOTO_WITHOUT_PROC";

// The fresh run's part, before any test: it tells and decodes the photo it is given and ends, 0 when both
// agree with the photo (ended here, as the leak check at the end of a sanitized run lists threads through
// /proc).
const bool kReadWithoutProc = [] {
  const char* path = std::getenv(kWithoutProcPhoto);
  if (path == nullptr) return false;
  if (access("/proc/self/fd", F_OK) == 0) std::_Exit(2);
  int w = 0, h = 0;
  std::string sizeError, decodeError;
  Bitmap b;
  const bool sized = readImageSize(path, w, h, &sizeError);
  const bool decoded = decodeFile(path, b, AlphaMode::Straight, &decodeError);
  if (!sized || !decoded) std::fprintf(stderr, "without /proc: %s / %s\n", sizeError.c_str(), decodeError.c_str());
  std::_Exit(sized && decoded && w == kWidth && h == kHeight && b.width == w && b.height == h ? 0 : 1);
}();
}  // namespace

TEST(CameraRaw, ARawPhotoIsToldAndDecodedWithoutProc) {
  TempDir dir;
  const std::string path = dir.write("photo.arw", testsupport::minimalDng(quartersPhoto(), kWidth, kHeight, 6));
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        umount2("/proc", MNT_DETACH) != 0) {
      _exit(77);
    }
    setenv(kWithoutProcPhoto, path.c_str(), 1);
    execl(self, self, static_cast<char*>(nullptr));
    _exit(76);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace of its own can be made here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(kReadWithoutProc);
}

// Damaged raw files are told as they decode: whatever the size query says of one that decodes, the decode
// gives (never a refusal at the check of a file that opens, nor a size it does not have), and one refused as
// it is opened is refused by both.
TEST(CameraRaw, DamagedRawFilesAreToldAsTheyDecode) {
  TempDir dir;
  const Bytes seeds[] = {testsupport::minimalDng(quartersPhoto(), kWidth, kHeight, 6),
                         testsupport::minimalDng(quartersPhoto(), kWidth, kHeight, 1, {3, {1, 1}}),
                         testsupport::minimalDng(quartersPhoto(), kWidth, kHeight, 8, {1, {1, 2}})};
  std::mt19937 random(70);
  int decodedCount = 0;
  for (const Bytes& seed : seeds) {
    for (int i = 0; i < 30; ++i) {
      Bytes damaged = seed;
      // Damage in the header and the values behind it, where it changes what is told.
      for (int k = 0; k < 2; ++k) damaged[random() % 400] ^= uint8_t(1 << (random() % 8));
      if (i % 6 == 0) damaged.resize(damaged.size() - random() % 2000);
      const std::string path = dir.write("damaged.arw", damaged);
      int w = 0, h = 0;
      std::string sizeError, decodeError;
      const bool sized = readImageSize(path, w, h, &sizeError);
      Bitmap b;
      const bool decoded = decodeFile(path, b, AlphaMode::Straight, &decodeError);
      if (!decoded) continue;
      ++decodedCount;
      SCOPED_TRACE(i);
      EXPECT_TRUE(sized) << sizeError;
      EXPECT_EQ(w, b.width);
      EXPECT_EQ(h, b.height);
    }
  }
  EXPECT_GT(decodedCount, 0);
  // The camera's name placed past the end of the file: a stream over the file reads on, the bytes in memory
  // do not; told and decoded from the same bytes, it is refused by both, for the same cause.
  Bytes pastTheEnd = seeds[0];
  for (size_t entry = 10; entry + 12 <= pastTheEnd.size(); entry += 12) {
    if ((pastTheEnd[entry] | pastTheEnd[entry + 1] << 8) != 50708) continue;
    const uint32_t beyond = uint32_t(pastTheEnd.size()) + 0xa800;
    for (int k = 0; k < 4; ++k) pastTheEnd[entry + 8 + size_t(k)] = uint8_t(beyond >> (8 * k));
    break;
  }
  ASSERT_NE(pastTheEnd, seeds[0]);
  const std::string path = dir.write("past-the-end.arw", pastTheEnd);
  int w = 0, h = 0;
  std::string sizeError, decodeError;
  Bitmap b;
  const bool sized = readImageSize(path, w, h, &sizeError);
  const bool decoded = decodeFile(path, b, AlphaMode::Straight, &decodeError);
  EXPECT_EQ(sized, decoded) << sizeError << " / " << decodeError;
  EXPECT_EQ(sizeError, decodeError);
}
