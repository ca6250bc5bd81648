// Photo import on a real document: large photos are decoded straight at the working size and kept as a PNG
// copy, the layer stack and the marker follow the photo, and a file that cannot be imported leaves the
// previous photo, its layers and its matting objects as they were.

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "kits/imageio/ImageDecoder.h"
#include "plugin/PhotoFileCheck.h"
#include "plugin/PhotoImport.h"
#include "PluginDocumentFixture.h"
#include "tests/support/AlarmRun.h"
#include "tests/support/WaitScale.h"

namespace {

using plugintest::PluginDocumentTest;

using PhotoImportTest = PluginDocumentTest;

void WriteBytes(const std::string& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A PNG of a few kilobytes whose header claims width x height; its pixel data is cut short.
std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  auto be32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) png.push_back(uint8_t(v >> s));
  };
  be32(width);
  be32(height);
  png.insert(png.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  be32(uint32_t(crc32(0, png.data() + 12, 17)));
  const size_t idat = png.size();
  be32(4096);
  png.insert(png.end(), {'I', 'D', 'A', 'T'});
  png.resize(png.size() + 4096, 0);
  be32(uint32_t(crc32(0, png.data() + idat + 4, 4100)));
  return png;
}

TEST(PhotoSizeRule, TheLongerSideStopsAt1472AndTheOtherFollowsTruncated) {
  struct Case {
    int w, h, ew, eh;
    bool changed;
  } cases[] = {{3000, 2000, 1472, 981, true}, {2000, 3000, 981, 1472, true}, {1472, 1000, 1472, 1000, false},
               {1473, 1473, 1472, 1472, true}, {6000, 4000, 1472, 981, true}};
  for (const Case& c : cases) {
    int w = c.w, h = c.h;
    EXPECT_EQ(c.changed, plugin::shrinkToPhotoSide(w, h)) << c.w << "x" << c.h;
    EXPECT_EQ(c.ew, w);
    EXPECT_EQ(c.eh, h);
  }
}

TEST_F(PhotoImportTest, LargeJpegsBecomeAShrunkPngCopyUnderFourLayersWithTheMarkerInTheMiddleThird) {
  StartSession();
  // A document with three layers: the top two go, the bottom one is hidden under the photo's three.
  const int bottom = DWD_Layer_GetIDWithOrder(h, 0);
  DWD_Layer_Add(h, 1);
  DWD_Layer_Add(h, 2);
  ASSERT_EQ(3, DWD_Layer_GetCount(h));
  for (auto size : {std::pair<int, int>{3000, 2000}, {6000, 4000}}) {
    const std::string name = "shot" + std::to_string(size.first) + ".jpg";
    const std::string file = WriteGradient(name, size.first, size.second, imageio::EncodeFormat::Jpeg);
    ASSERT_EQ(0, session->importImage(file)) << name;
    const plugin::ScribbleState& s = session->state();
    EXPECT_EQ(1472, s.imageWidth);
    EXPECT_EQ(981, s.imageHeight);
    // The copy keeps the file's name, holds PNG and has the shrunk size.
    EXPECT_EQ(copies->File(name), s.imagePath);
    const std::vector<uint8_t> copy = ReadBytes(s.imagePath);
    ASSERT_GE(copy.size(), 8u);
    EXPECT_EQ(0, std::memcmp(copy.data(), "\x89PNG\r\n\x1a\n", 8));
    int cw = 0, ch = 0;
    ASSERT_TRUE(imageio::readImageSize(s.imagePath, cw, ch));
    EXPECT_EQ(std::make_pair(1472, 981), std::make_pair(cw, ch));
    // ...and exactly the pixels the plug-in works on.
    imageio::Bitmap decoded;
    ASSERT_TRUE(imageio::decodeFile(s.imagePath, decoded, imageio::AlphaMode::Premultiplied));
    ASSERT_TRUE(views.lastPhoto);
    ASSERT_EQ(views.lastPhoto->total() * 4, decoded.rgba.size());
    EXPECT_EQ(0, std::memcmp(decoded.rgba.data(), views.lastPhoto->data, decoded.rgba.size()));

    ASSERT_EQ(4, DWD_Layer_GetCount(h));
    EXPECT_EQ(bottom, DWD_Layer_GetIDWithOrder(h, 0));
    EXPECT_FALSE(DWD_Layer_IsVisible(h, bottom));
    EXPECT_EQ(s.imageLayer, DWD_Layer_GetIDWithOrder(h, 1));
    EXPECT_EQ(s.levelLayer, DWD_Layer_GetIDWithOrder(h, 2));
    EXPECT_EQ(s.scribbleLayer, DWD_Layer_GetIDWithOrder(h, 3));
    EXPECT_EQ(QV_LAYER_IMAGE, DWD_Layer_GetType(h, s.imageLayer));
    EXPECT_EQ(200, DWD_Layer_GetAlpha(h, s.levelLayer));
    EXPECT_EQ(200, DWD_Layer_GetAlpha(h, s.scribbleLayer));
    int l = 0, t = 0, w = 0, hh = 0;
    DWD_GetBoundRect(h, s.imageLayer, &l, &t, &w, &hh);
    EXPECT_EQ(std::vector<int>({-736, -490, 1472, 981}), std::vector<int>({l, t, w, hh}));

    EXPECT_NEAR(245.33f, s.markerInImage.left, 0.01f);
    EXPECT_NEAR(163.5f, s.markerInImage.top, 0.01f);
    EXPECT_NEAR(981.33f, s.markerInImage.width, 0.01f);
    EXPECT_NEAR(654.0f, s.markerInImage.height, 0.01f);
    // Fitted into 800 x 600: 981 / 1472 < 0.75, so the width fills the view.
    EXPECT_NEAR(800.0f / 1472, s.scale, 1e-6f);
    EXPECT_TRUE(session->processor().photoLoaded());
    ASSERT_TRUE(views.lastPhoto);
    EXPECT_EQ(cv::Size(1472, 981), views.lastPhoto->size());
  }
}

TEST_F(PhotoImportTest, FilesThatCannotBeImportedLeaveThePreviousPhotoAsItWas) {
  StartSession();
  const std::string good = WriteGradient("good.png", 300, 200, imageio::EncodeFormat::Png);
  ASSERT_EQ(0, ImportAndSettle(good));
  const plugin::ScribbleState before = session->state();
  const int layers = DWD_Layer_GetCount(h);
  const cv::Mat levels = session->processor().levelMap().levels();
  ASSERT_FALSE(levels.empty());

  const std::string big = WriteGradient("big.jpg", 1600, 1200, imageio::EncodeFormat::Jpeg);
  std::vector<uint8_t> truncated = ReadBytes(big);
  truncated.resize(truncated.size() / 2);
  struct Bad {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Bad> bad = {{"notes.jpg", std::vector<uint8_t>(500, 'x')},
                          {"empty.png", {}},
                          {"truncated.jpg", truncated},
                          {"huge.png", PngHeaderOnly(12000, 10000)}};
  // Last, a good large photo whose shrunk copy cannot be written: the plug-in's folder has become a file.
  const std::string folder = copies->Path();
  auto importOf = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    if (name == "unwritable copy") {
      std::filesystem::remove_all(folder);
      WriteBytes(folder, {'x'});
      return session->importImage(big);
    }
    const std::string file = photos->File(name);
    WriteBytes(file, bytes);
    return session->importImage(file);
  };
  bad.push_back({"unwritable copy", {}});
  for (const auto& b : bad) {
    EXPECT_EQ(-1, importOf(b.name, b.bytes)) << b.name;
    const plugin::ScribbleState& s = session->state();
    EXPECT_EQ(before.imagePath, s.imagePath) << b.name;
    EXPECT_EQ(std::vector<int>({before.imageWidth, before.imageHeight, before.imageLayer, before.levelLayer,
                                before.scribbleLayer, before.blurType}),
              std::vector<int>({s.imageWidth, s.imageHeight, s.imageLayer, s.levelLayer, s.scribbleLayer, s.blurType}))
        << b.name;
    EXPECT_EQ(before.scale, s.scale);
    EXPECT_EQ(layers, DWD_Layer_GetCount(h)) << b.name;
    EXPECT_TRUE(DWD_Layer_IsVisible(h, s.imageLayer));
    EXPECT_EQ(1, views.photos);
    EXPECT_TRUE(session->processor().photoLoaded());
    EXPECT_EQ(0, cv::norm(levels, session->processor().levelMap().levels(), cv::NORM_INF)) << b.name;
  }
  std::filesystem::remove(folder);
  std::filesystem::create_directory(folder);
  // The matting objects still hold the previous photo: a blur-level command runs on it.
  log.clear();
  session->processor().watershedSegmentation(true);
  EXPECT_TRUE(plugintest::serveUntil([&] { return log.hasEnded(9); }));
  const std::vector<int> started = log.started();
  EXPECT_EQ(std::vector<int>({8, 9}), started);

  // The huge one was refused by the plug-in's own limit, from its header.
  plugin::ImportedPhoto photo;
  std::string error;
  EXPECT_FALSE(plugin::readPhotoForImport(photos->File("huge.png"), copies->Path(), photo, error));
  EXPECT_NE(std::string::npos, error.find("megapixels")) << error;
}

// A photo read ahead (while the window paints) is what the import of its own path takes; the import of another
// path reads that one, and a file that cannot be read is refused as without the read ahead.
TEST_F(PhotoImportTest, APhotoReadAheadIsTakenOnlyByTheImportOfItsOwnPath) {
  StartSession();
  const std::string wide = WriteGradient("wide.png", 300, 200, imageio::EncodeFormat::Png);
  const std::string tall = WriteGradient("tall.png", 200, 300, imageio::EncodeFormat::Png);
  const std::string bad = photos->File("notes.png");
  WriteBytes(bad, std::vector<uint8_t>(500, 'x'));
  struct Case {
    std::string readAhead, imported;
    int result, width, height;
  };
  const Case cases[] = {{wide, tall, 0, 200, 300}, {wide, wide, 0, 300, 200}, {bad, bad, -1, 300, 200}};
  for (const Case& c : cases) {
    session->readAhead(c.readAhead);
    EXPECT_EQ(c.result, c.result == 0 ? ImportAndSettle(c.imported) : session->importImage(c.imported)) << c.imported;
    EXPECT_EQ(std::vector<int>({c.width, c.height}),
              std::vector<int>({session->state().imageWidth, session->state().imageHeight}))
        << c.imported;
  }
  EXPECT_EQ(wide, session->state().imagePath);
}

}  // namespace

namespace {


}  // namespace

// The import reads the file judged when the photo was chosen: another picture or a named pipe put at its path
// after the check is never opened, with or without a read ahead, and nothing waits on the pipe.
TEST_F(PhotoImportTest, TheImportReadsTheFileCheckedWhateverThePathNamesAfterwards) {
  StartSession();
  struct Case {
    bool pipe, readAhead;
  };
  const Case cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string label = std::string(c.pipe ? "pipe" : "picture") + (c.readAhead ? ", read ahead" : "");
    const std::string path = WriteGradient("chosen" + std::to_string(n) + ".png", 300, 200, imageio::EncodeFormat::Png);
    const std::string other = c.pipe ? photos->File("pipe" + std::to_string(n))
                                     : WriteGradient("other" + std::to_string(n) + ".png", 200, 300,
                                                     imageio::EncodeFormat::Png);
    ++n;
    const plugin::PhotoToOpen check(path);
    ASSERT_FALSE(check.fileRefusal()) << label;
    ASSERT_FALSE(check.headerRefusal()) << label;
    if (c.pipe) {
      ASSERT_EQ(mkfifo(other.c_str(), 0600), 0) << label;
    }
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0) << label;
    if (c.readAhead) {
      session->readAhead(check.file());
      const auto until = std::chrono::steady_clock::now() + testsupport::scaledWait();
      while (session->readingAhead(path) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ASSERT_FALSE(session->readingAhead(path)) << label << ": the read ahead waited";
    }
    int result = -1;
    // A read of the pipe would never end. The import itself waits for the refresh of the layers it adds, which
    // under a sanitizer on a busy machine took over 10 s: its bound is a whole program's.
    EXPECT_TRUE(testsupport::finishedBeforeTheAlarm(testsupport::kProgramSeconds,
                                                    [&] { result = session->importImage(check.file()); }))
        << label << ": the import waited";
    ASSERT_EQ(0, result) << label << ": " << session->importError();
    EXPECT_TRUE(plugintest::serveUntil([&] { return log.hasEnded(11) && log.hasEnded(7); })) << label;
    plugintest::serveFor(std::chrono::milliseconds(30));
    EXPECT_EQ(std::vector<int>({300, 200}),
              std::vector<int>({session->state().imageWidth, session->state().imageHeight}))
        << label;
    EXPECT_EQ(path, session->state().imagePath) << label;
  }
}
