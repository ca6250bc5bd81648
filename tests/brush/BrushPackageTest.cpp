/*
 * Tests loading brushes from a ZIP package, from DW_Init through DW_CreateBrushFromPackage to
 * painted pixels. Some tests use the package produced by the build, others write small ones into a
 * temporary directory to provoke failures. The open package is shared by the whole process, so
 * TearDown closes it before the next test. The key comes from a file beside the package with the
 * extension .key, and a failed load returns null and logs its cause to the error output.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <unzip.h>

#include "brush/Brush.h"
#include "brush/BrushEngine.h"
#include "brush/BrushPackage.h"
#include "tests/brush/TestPackage.h"
#include "tests/brush/TestTiles.h"

namespace {

const std::string kBuiltPackage = QUELLANE_RESOURCES_BUILD_DIR "/brush.dat";

// Binary mode keeps the archive's bytes unchanged. A file that cannot be opened gives an empty
// string.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class BrushPackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/brush_package_XXXXXX";
    // mkdtemp replaces the X characters in pattern itself, so dir is taken from it afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // Some tests have already called DW_Exit by this point, so it must tolerate being called with
    // no package open.
    DW_Exit();
    // rmdir removes only an empty directory, so a test that writes a file under a new name must
    // add it to this list. Names a test did not create simply fail to be removed.
    for (const char* name : {"test.dat", "test.key", "damaged.dat"}) std::remove((dir + "/" + name).c_str());
    rmdir(dir.c_str());
  }
  // Loads an entry and returns the brush (or null) together with what was logged.
  void* load(const char* entry, std::string* log) {
    // Each call captures separately, so log holds the messages of this load alone and replaces
    // those of the one before.
    testing::internal::CaptureStderr();
    void* brush = DW_CreateBrushFromPackage(nullptr, entry);
    *log = testing::internal::GetCapturedStderr();
    return brush;
  }
  std::string dir;
};

TEST_F(BrushPackageTest, BuiltPackageHoldsEncryptedBrushesFoundWithoutRegardToCase) {
  unzFile zip = unzOpen(kBuiltPackage.c_str());
  ASSERT_NE(zip, nullptr);
  int entries = 0;
  for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
    unz_file_info info;
    ASSERT_EQ(unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
    // Bit 0 of a ZIP entry's flags marks it as encrypted.
    EXPECT_EQ(info.flag & 1u, 1u);
    ++entries;
  }
  unzClose(zip);
  EXPECT_EQ(entries, 10);

  ASSERT_EQ(DW_Init(kBuiltPackage.c_str()), 0);
  struct Case {
    const char* asked;
    const char* stored;
    float radiusLogarithmic, eraser;
  } cases[] = {{"BRUSH_1.bru", "brush_1.bru", 2.0f, 0.0f},
               {"Pen_1.BRU", "pen_1.bru", 1.5f, 0.0f},
               {"eraser_1.Bru", "eraser_1.bru", 2.5f, 1.0f}};
  for (const Case& c : cases) {
    // The handle is a Brush pointer behind void*, which is why the test can call name() and
    // get_mapping_n() on it.
    auto* brush = static_cast<Brush*>(DW_CreateBrushFromPackage(nullptr, c.asked));
    ASSERT_NE(brush, nullptr) << c.asked;
    // The brush carries the entry's name as stored in the archive, not the spelling that was asked
    // for.
    EXPECT_STREQ(brush->name(), c.stored);
    EXPECT_FLOAT_EQ(DW_GetBrushParam(nullptr, brush, BRUSH_RADIUS_LOGARITHMIC), c.radiusLogarithmic);
    EXPECT_FLOAT_EQ(DW_GetBrushParam(nullptr, brush, BRUSH_ERASER), c.eraser);
    // Every brush of the package really places visible dabs, as strong as the pen presses.
    EXPECT_EQ(brush->get_mapping_n(BRUSH_OPAQUE_MULTIPLY, INPUT_PRESSURE), 2) << c.asked;
    EXPECT_GT(DW_GetBrushParam(nullptr, brush, BRUSH_DABS_PER_ACTUAL_RADIUS), 0.0f);
    DW_DestroyBursh(nullptr, brush);
  }
}

// Every brush the editor's name lists offer is in the package and places visible dabs.
TEST_F(BrushPackageTest, EveryListedBrushIsPackaged) {
  ASSERT_EQ(DW_Init(kBuiltPackage.c_str()), 0);
  int listed = 0;
  for (const char* list : {"brush.txt", "pen.txt", "blur.txt", "decoration.txt", "other.txt", "eraser.txt",
                           "favouritebrushconfig.txt"}) {
    std::ifstream in(std::string(QUELLANE_RESOURCES_BUILD_DIR "/") + list);
    ASSERT_TRUE(in) << list;
    // Names are separated by white space, so a name containing a blank would be read as two. The
    // .bru ending is added here, as the lists leave it out.
    for (std::string name; in >> name; ++listed) {
      void* brush = DW_CreateBrushFromPackage(nullptr, (name + ".bru").c_str());
      ASSERT_NE(brush, nullptr) << list << ": " << name;
      EXPECT_GT(DW_GetBrushParam(nullptr, brush, BRUSH_DABS_PER_ACTUAL_RADIUS), 0.0f) << name;
      EXPECT_EQ(static_cast<Brush*>(brush)->get_mapping_n(BRUSH_OPAQUE_MULTIPLY, INPUT_PRESSURE), 2) << name;
      DW_DestroyBursh(nullptr, brush);
    }
  }
  // This counts names over all seven lists, repeats included: the package has 10 entries, so some
  // brushes appear more than once. Changing a list means changing this number.
  EXPECT_EQ(listed, 18);
}

TEST_F(BrushPackageTest, PackagedPenPaintsAndPackagedEraserErases) {
  ASSERT_EQ(DW_Init(kBuiltPackage.c_str()), 0);
  TestTiles tiles;
  void* canvas = DW_CreateCanvas();
  DW_SetContext(canvas, tiles.context());
  for (const char* entry : {"brush_1.bru", "pen_1.bru"}) {
    void* pen = DW_CreateBrushFromPackage(nullptr, entry);
    ASSERT_NE(pen, nullptr);
    DW_StrokeTo(canvas, pen, 0x0000FF, 100, 100, 1.0f, 5.1f);
    DW_StrokeTo(canvas, pen, 0x0000FF, 140, 100, 1.0f, 0.02f);
    // The negative interval ends the stroke, which also paints a far move still waiting for its
    // next point. Without it the pixel at x = 120, halfway along, could still be empty.
    DW_StrokeTo(canvas, pen, 0x0000FF, 141, 100, 1.0f, -1.0f);
    EXPECT_EQ(tiles.pixel(120, 100, 0), 255) << entry;  // red, opaque, premultiplied
    EXPECT_EQ(tiles.pixel(120, 100, 1), 0) << entry;
    EXPECT_EQ(tiles.pixel(120, 100, 3), 255) << entry;
    DW_DestroyBursh(nullptr, pen);
  }
  void* eraser = DW_CreateBrushFromPackage(nullptr, "eraser_1.bru");
  ASSERT_NE(eraser, nullptr);
  // The eraser gets the same red and the same path as the pens, yet has to leave all four channels
  // at 0.
  DW_StrokeTo(canvas, eraser, 0x0000FF, 100, 100, 1.0f, 5.1f);
  DW_StrokeTo(canvas, eraser, 0x0000FF, 140, 100, 1.0f, 0.02f);
  DW_StrokeTo(canvas, eraser, 0x0000FF, 141, 100, 1.0f, -1.0f);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(tiles.pixel(120, 100, c), 0);
  DW_DestroyBursh(nullptr, eraser);
  DW_DestroyCanvas(canvas);
}

TEST_F(BrushPackageTest, PackagedBrushesPaintAndEraseLighterUnderLightPressure) {
  ASSERT_EQ(DW_Init(kBuiltPackage.c_str()), 0);
  TestTiles tiles;
  void* canvas = DW_CreateCanvas();
  DW_SetContext(canvas, tiles.context());
  // An ASSERT inside the lambda leaves just the lambda, so the test goes on after a failed load,
  // though it is still reported as failed.
  auto stroke = [&](const char* entry, float pressure, int y) {
    void* brush = DW_CreateBrushFromPackage(nullptr, entry);
    ASSERT_NE(brush, nullptr);
    DW_StrokeTo(canvas, brush, 0x0000FF, 100, y, pressure, 5.1f);
    DW_StrokeTo(canvas, brush, 0x0000FF, 140, y, pressure, 0.02f);
    DW_StrokeTo(canvas, brush, 0x0000FF, 141, y, pressure, -1.0f);
    DW_DestroyBursh(nullptr, brush);
  };
  // The pen at full and at light pressure, on rows 64 tiles apart: the same pixels, each one lighter.
  stroke("pen_1.bru", 1.0f, 100);
  stroke("pen_1.bru", 0.2f, 100 + 128);
  int covered = 0;
  for (int y = 80; y < 120; ++y)
    for (int x = 80; x < 160; ++x) {
      // The light stroke was drawn 128 rows lower with the same x positions, so y + 128 is the
      // counterpart of the same pixel.
      const int full = tiles.pixel(x, y, 3), light = tiles.pixel(x, y + 128, 3);
      // Pressure may change how strong a pixel is, but not which pixels are covered.
      ASSERT_EQ(full > 0, light > 0) << x << ", " << y;
      if (full > 0) {
        EXPECT_LT(light, full) << x << ", " << y;
      }
      covered += full > 0;
    }
  // Without this, two empty strokes would satisfy the loop.
  EXPECT_GT(covered, 0);
  EXPECT_EQ(tiles.pixel(120, 100, 3), 255);

  // The default brush likewise; the eraser at light pressure clears only part of what the pen painted.
  stroke("brush_1.bru", 0.2f, 100 + 256);
  EXPECT_GT(tiles.pixel(120, 100 + 256, 3), 0);
  EXPECT_LT(tiles.pixel(120, 100 + 256, 3), 255);
  // This runs over the row of the full-pressure pen, whose pixel was just found to be 255. A
  // result strictly between 0 and 255 therefore shows partial erasing, so the check above has to
  // come first.
  stroke("eraser_1.bru", 0.2f, 100);
  EXPECT_GT(tiles.pixel(120, 100, 3), 0);
  EXPECT_LT(tiles.pixel(120, 100, 3), 255);
  DW_DestroyCanvas(canvas);
}

TEST_F(BrushPackageTest, PackagesThatCannotServeABrushFailWithTheirCause) {
  const std::string package = dir + "/test.dat", key = dir + "/test.key";
  // The last field chooses whether an entry is encrypted. The long entry has a line of 2000
  // characters, beyond what the brush reader takes.
  const std::vector<TestEntry> entries = {
      {"good.bru", "opaque 0.5\nradius_logarithmic 1\n", true},
      {"plain.bru", "opaque 0.25\n", false},
      {"long.bru", "opaque 1\n" + std::string(2000, '1') + "\n", true},
  };
  ASSERT_TRUE(WriteTestPackage(package, entries, "right-key"));
  // The package was written with the key without a line feed, so the one ending this file must not
  // count as part of the key.
  ASSERT_TRUE(WriteTextFile(key, "right-key\n"));
  ASSERT_EQ(DW_Init(package.c_str()), 0);
  std::string log;
  void* good = load("GOOD.bru", &log);
  ASSERT_NE(good, nullptr) << log;
  EXPECT_FLOAT_EQ(DW_GetBrushParam(nullptr, good, BRUSH_OPAQUE), 0.5f);
  DW_DestroyBursh(nullptr, good);

  EXPECT_EQ(load("missing.bru", &log), nullptr);
  EXPECT_NE(log.find("no entry missing.bru"), std::string::npos) << log;
  EXPECT_EQ(load("long.bru", &log), nullptr);
  EXPECT_NE(log.find("longer than"), std::string::npos) << log;

  // A wrong key: the entry cannot be read, and the log names neither key.
  ASSERT_TRUE(WriteTextFile(key, "wrong-key"));
  // DW_Init is called again after each change to the key file, so the new state is picked up. It
  // succeeds even with a wrong or absent key; the failure appears when an encrypted entry is
  // loaded.
  ASSERT_EQ(DW_Init(package.c_str()), 0);
  EXPECT_EQ(load("good.bru", &log), nullptr);
  EXPECT_NE(log.find("key does not match"), std::string::npos) << log;
  EXPECT_EQ(log.find("wrong-key"), std::string::npos);
  EXPECT_EQ(log.find("right-key"), std::string::npos);
  // An entry that is not encrypted needs no key.
  void* plain = load("plain.bru", &log);
  ASSERT_NE(plain, nullptr) << log;
  DW_DestroyBursh(nullptr, plain);

  // No key file at all.
  std::remove(key.c_str());
  ASSERT_EQ(DW_Init(package.c_str()), 0);
  EXPECT_EQ(load("good.bru", &log), nullptr);
  EXPECT_NE(log.find("no package key"), std::string::npos) << log;

  // No package open.
  DW_Exit();
  EXPECT_EQ(load("good.bru", &log), nullptr);
  EXPECT_NE(log.find("no brush package is open"), std::string::npos) << log;
}

TEST_F(BrushPackageTest, DamagedPackagesAreRefusedCleanly) {
  const std::string package = dir + "/test.dat", damaged = dir + "/damaged.dat";
  ASSERT_TRUE(WriteTestPackage(package, {{"good.bru", "opaque 0.5\nhardness 1\nradius_logarithmic 2\n", true}},
                                "k"));
  ASSERT_TRUE(WriteTextFile(dir + "/test.key", "k"));
  const std::string bytes = readAll(package);

  // Not a ZIP archive at all, or cut short before its directory; the package opened before stays open.
  ASSERT_EQ(DW_Init(package.c_str()), 0);
  // A ZIP archive keeps its directory at the end, so half of the bytes cannot contain it.
  for (const std::string& content : {std::string("not a zip archive"), bytes.substr(0, bytes.size() / 2)}) {
    ASSERT_TRUE(WriteTextFile(damaged, content));
    testing::internal::CaptureStderr();
    EXPECT_EQ(DW_Init(damaged.c_str()), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot open the brush package"), std::string::npos);
    // A failed DW_Init must leave the earlier package usable, so good.bru still loads in both
    // rounds.
    void* brush = DW_CreateBrushFromPackage(nullptr, "good.bru");
    EXPECT_NE(brush, nullptr);
    DW_DestroyBursh(nullptr, brush);
  }
  DW_Exit();
  EXPECT_EQ(BrushPackageHandle(), nullptr);

  // A byte of the entry's data changed: the directory is fine, the entry is not.
  std::string flipped = bytes;
  // The fixed part of a ZIP local header takes 30 bytes and the name 8 more; with the 14 added,
  // the changed byte is at offset 52.
  const size_t dataStart = 30 + std::strlen("good.bru") + 14;
  // XOR with a value other than zero is certain to change the byte, whatever it was.
  flipped[dataStart] = static_cast<char>(flipped[dataStart] ^ 0x5A);
  ASSERT_TRUE(WriteTextFile(package, flipped));
  // Opening still succeeds, because the damage lies in the entry's data; it is found when the
  // entry is read.
  ASSERT_EQ(DW_Init(package.c_str()), 0);
  std::string log;
  EXPECT_EQ(load("good.bru", &log), nullptr);
  EXPECT_NE(log.find("damaged"), std::string::npos) << log;
}

TEST_F(BrushPackageTest, NullPathLeavesTheOpenPackageOpen) {
  ASSERT_EQ(DW_Init(kBuiltPackage.c_str()), 0);
  // A null path returns 0 and changes nothing, as the successful load below shows.
  EXPECT_EQ(DW_Init(nullptr), 0);
  void* brush = DW_CreateBrushFromPackage(nullptr, "pen_1.bru");
  EXPECT_NE(brush, nullptr);
  DW_DestroyBursh(nullptr, brush);
  char keyPath[64];
  BrushPackageKeyPath("/a.b/brush.dat", keyPath, sizeof keyPath);
  EXPECT_STREQ(keyPath, "/a.b/brush.key");
  // Without an extension, .key is appended. The dot in the directory a.b must not be taken for
  // one, or the result would be /a.key.
  BrushPackageKeyPath("/a.b/brush", keyPath, sizeof keyPath);
  EXPECT_STREQ(keyPath, "/a.b/brush.key");
}

}  // namespace
