// A file given to open is judged on one open of it: the file itself, then its header, and a photo that
// cannot be imported gets the alert that names the file and the cause.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kits/imageio/ImageEncoder.h"
#include "plugin/PhotoFileCheck.h"
#include "plugin/PhotoImport.h"
#include "tests/support/AlarmRun.h"
#include "tests/support/RawPhoto.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string kDamaged = "The picture is likely to be damaged, please import the correct picture.";

void write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A raw photo of two colours, 32 x 24 (LibRaw reads no sensor narrower than 22 pixels).
std::string rawPhoto() {
  std::vector<uint8_t> rgb;
  for (int i = 0; i < 32 * 24; ++i) rgb.insert(rgb.end(), {uint8_t(i % 2 ? 90 : 160), 110, 70});
  return text(testsupport::minimalDng(rgb, 32, 24, 1));
}

// A small picture of busy colours, encoded as the program saves it.
std::string encoded(imageio::EncodeFormat format) {
  imageio::Bitmap picture;
  picture.width = 24;
  picture.height = 16;
  for (int i = 0; i < picture.width * picture.height; ++i) {
    picture.rgba.insert(picture.rgba.end(), {uint8_t(i * 7), uint8_t(i * 13), 90, 255});
  }
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(imageio::encodeImage(picture, format, bytes));
  return text(bytes);
}

// A private folder, removed with the object.
struct Folder {
  std::string root = testsupport::makeTempFolder("photo-check-XXXXXX");
  ~Folder() { testsupport::removeTree(root); }
  const std::string& path() const { return root; }
};


}  // namespace

// Files that are no picture, or a damaged one: the alert keeps the plug-in's words and adds the file's name
// and what is wrong with it; the cause comes from the header when it shows it, else from the import.
TEST(PhotoFileCheck, ADamagedPictureIsNamedWithItsCause) {
  Folder folder;
  const std::string root = folder.path();
  write(root + "/notes.png", "These are notes, not a picture.\n");
  write(root + "/empty.png", "");
  write(root + "/cut.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20));
  const std::string raw = rawPhoto();
  write(root + "/cut.arw", raw.substr(0, raw.size() / 2));
  // The TIFF's directory follows its pixels: half of it is a whole header and no directory.
  const std::string tiff = encoded(imageio::EncodeFormat::Tiff);
  write(root + "/cut.tif", tiff.substr(0, tiff.size() / 2));
  // One byte of the PNG's compressed pixels changed.
  std::string png = encoded(imageio::EncodeFormat::Png);
  const size_t pixels = png.find("IDAT");
  ASSERT_TRUE(pixels != std::string::npos && pixels >= 4);
  const uint32_t length = uint32_t(uint8_t(png[pixels - 4])) << 24 | uint32_t(uint8_t(png[pixels - 3])) << 16 |
                          uint32_t(uint8_t(png[pixels - 2])) << 8 | uint8_t(png[pixels - 1]);
  ASSERT_GT(length, 40u);
  png[pixels + 4 + length / 2] ^= 0x55;
  write(root + "/changed.png", png);
  struct Case {
    const char* name;
    std::string info;
  };
  const Case cases[] = {
      {"notes.png", kDamaged + "\n\"notes.png\": unrecognised image format."},
      {"empty.png", kDamaged + "\n\"empty.png\": the file is empty."},
      {"cut.arw", kDamaged + "\n\"cut.arw\": image data is incomplete."},
      {"cut.jpg", kDamaged + "\n\"cut.jpg\": image data is incomplete."},
      {"cut.tif", kDamaged + "\n\"cut.tif\": image data is incomplete."},
      {"changed.png", kDamaged + "\n\"changed.png\": damaged image data."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = root + "/" + c.name;
    const plugin::PhotoToOpen photo(path);
    EXPECT_FALSE(photo.fileRefusal());
    std::optional<plugin::PhotoRefusal> refused = photo.headerRefusal();
    if (!refused) {
      // The header passes; the import finds the damage.
      plugin::ImportedPhoto imported;
      std::string error;
      ASSERT_FALSE(plugin::readPhotoForImport(path, root, imported, error));
      refused = plugin::damagedPictureRefusal(path, error);
    }
    EXPECT_EQ(refused->message, "Attention");
    EXPECT_EQ(refused->info, c.info);
  }
  // A cause not known still names the file.
  EXPECT_EQ(plugin::damagedPictureRefusal(root + "/x.png", "").info, kDamaged + "\n\"x.png\" could not be imported.");
}

// A file too large for the memory a decode may take is refused at the check, before any of it is read, as a
// picture too large is.
TEST(PhotoFileCheck, AFileTooLargeToOpenIsRefusedAtTheCheck) {
  Folder folder;
  const std::string path = folder.path() + "/huge.png";
  write(path, std::string("\x89PNG\r\n\x1a\n", 8));
  ASSERT_EQ(truncate(path.c_str(), (off_t(2) << 30) + 1), 0);
  const auto refused = plugin::PhotoToOpen(path).headerRefusal();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message, "\"huge.png\" is too large to open.");
  EXPECT_EQ(refused->info, "Opening it would need more than 2 GiB of memory.");
}

// The file itself, judged on the one open: nothing waits on a pipe, a folder is said to be one.
TEST(PhotoFileCheck, WhatIsNoFileIsRefusedWithoutWaiting) {
  Folder folder;
  const std::string root = folder.path();
  std::filesystem::create_directory(root + "/folder.png");
  ASSERT_EQ(mkfifo((root + "/pipe.png").c_str(), 0600), 0);
  struct Case {
    const char* name;
    const char* info;
  };
  for (const Case& c : {Case{"gone.png", "There is no such file."}, Case{"folder.png", "It is a folder, not a photo."},
                        Case{"pipe.png", "It is not a photo file."}}) {
    SCOPED_TRACE(c.name);
    const auto refused = plugin::PhotoToOpen(root + "/" + c.name).fileRefusal();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, "\"" + std::string(c.name) + "\" cannot be opened.");
    EXPECT_EQ(refused->info, c.info);
  }
}

// The header is read from the file that was judged: a named pipe put at its path in between is never opened.
TEST(PhotoFileCheck, TheHeaderIsReadFromTheFileJudgedEvenWhenAPipeTakesItsPlace) {
  Folder folder;
  const std::string path = folder.path() + "/photo.arw", pipe = folder.path() + "/pipe";
  write(path, rawPhoto());
  const plugin::PhotoToOpen photo(path);
  ASSERT_FALSE(photo.fileRefusal());
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(std::rename(pipe.c_str(), path.c_str()), 0);
  std::optional<plugin::PhotoRefusal> refused;
  EXPECT_TRUE(testsupport::finishedBeforeTheAlarm(3, [&] { refused = photo.headerRefusal(); }))
      << "the header's read waited";
  EXPECT_FALSE(refused) << refused->info;
}
