// A photograph through the whole plug-in in a window, as a user works with it: a host window whose OpenGL view
// shows a real document (drawn by the director's frame timer on the main thread), the plug-in registered with
// the document and run over it with the program's own widgets, the photo arriving through "openImage", subject
// and background strokes given to the scribble view through the toolkit's own event delivery, and the result
// that saving writes judged by its high-frequency energy (the variance of the Laplacian): the background
// patches blurred, the subject patches kept sharp.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <dirent.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "kits/imageio/ImageDecoder.h"
#include "plugin/ImageMattingView.h"
#include "plugin/PluginOverlay.h"
#include "plugin/ScribbleSession.h"
#include "tests/plugin/AlertDialogs.h"
#include "tests/plugin/PluginHostWindow.h"
#include "tests/plugin/PreviewFixtures.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr int kPhotoSide = 512;  // the astronaut portrait is 512 x 512

using BlurPhotoWindowTest = plugin_test::PluginHostWindow;

double energy(const cv::Mat& rgba, const cv::Rect& patch) { return plugin_test::highFrequencyEnergy(rgba, patch); }

// The names in a folder that contain `part`.
std::set<std::string> namesWith(const std::string& folder, const std::string& part) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      if (std::string(e->d_name).find(part) != std::string::npos) names.insert(e->d_name);
    }
    closedir(d);
  }
  return names;
}

// Runs `save` with files limited to `bytes` (a full disk, for root as for anyone): writes past it fail.
template <typename F>
void withFileSizeLimit(rlim_t bytes, F save) {
  rlimit old{};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
  rlimit limited = old;
  limited.rlim_cur = bytes;
  auto handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limited));
  save();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, handler);
}

}  // namespace

TEST_F(BlurPhotoWindowTest, APortraitKeepsItsSubjectSharpAndLosesTheBackgroundsDetail) {
  const std::string photoPath = QUELLANE_TEST_DATA_DIR "/photo/astronaut.png";
  ASSERT_NO_FATAL_FAILURE(runPlugin());
  EXPECT_EQ(nullptr, overlay().helpWindow()) << "the help window was turned off";

  // The shell hands the photo over; once imported, its start-up chain (blur type 1: levels, blurs) runs.
  ASSERT_TRUE(openPhoto(photoPath, cv::Size(kPhotoSide, kPhotoSide)));
  ASSERT_TRUE(settleImport(0));
  ASSERT_EQ(1, session().state().blurMode);
  ASSERT_EQ(1, session().state().paintStatus) << "the subject brush is the first tool";
  const int framesBefore = canvasFrames();

  // Subject marks on the face and down the suit; background marks on the flag and on the backdrop either side
  // of the head, with the background brush pressed in the tool column. Each release stops what runs and starts
  // the chain again.
  stroke({{205, 95}, {225, 120}, {245, 95}});
  stroke({{90, 330}, {110, 420}, {130, 490}});
  stroke({{230, 300}, {260, 380}, {330, 440}});
  click(mainView().toolButton(202)->widget());
  ASSERT_EQ(2, session().state().paintStatus);
  stroke({{30, 30}, {35, 200}, {30, 420}});
  stroke({{105, 25}, {115, 80}, {120, 140}});
  const size_t mark = endedCount();
  stroke({{320, 20}, {330, 120}, {340, 230}});
  ASSERT_TRUE(settle(mark, 7)) << "the full-size blur followed the last stroke";
  EXPECT_GT(canvasFrames(), framesBefore + 10) << "the canvas kept being drawn on the main thread meanwhile";

  // What save writes, read back.
  const std::string saved = dir + "/result.png";
  mainView().dealSaveImage(saved);
  imageio::Bitmap result, original;
  ASSERT_TRUE(imageio::decodeFile(saved, result, imageio::AlphaMode::Premultiplied));
  ASSERT_TRUE(imageio::decodeFile(photoPath, original, imageio::AlphaMode::Premultiplied));
  ASSERT_EQ(kPhotoSide, result.width);
  ASSERT_EQ(kPhotoSide, result.height);
  const cv::Mat composed(result.height, result.width, CV_8UC4, result.rgba.data());
  const cv::Mat photo(original.height, original.width, CV_8UC4, original.rgba.data());

  const struct {
    const char* name;
    cv::Rect patch;
    bool subject;
  } patches[] = {
      {"flag", {10, 150, 50, 100}, false},      {"backdrop left", {95, 30, 40, 100}, false},
      {"backdrop right", {305, 30, 45, 150}, false}, {"face", {195, 80, 60, 60}, true},
      {"suit", {80, 360, 60, 100}, true},      {"suit middle", {230, 320, 50, 60}, true},
  };
  for (const auto& p : patches) {
    const double before = energy(photo, p.patch), after = energy(composed, p.patch);
    std::printf("%-15s variance of the Laplacian %8.1f -> %8.1f\n", p.name, before, after);
    if (p.subject) {
      EXPECT_GE(after, 0.9 * before) << p.name;
    } else {
      EXPECT_LT(after, 0.5 * before) << p.name;
    }
  }

  // Every format the save panel offers, through the same save, read back: the lossless ones equal to the
  // composed picture, JPEG and GIF within their bounds.
  for (const char* ext : {"png", "bmp", "tiff", "jpg", "gif"}) {
    const std::string path = dir + "/result-copy." + ext;
    mainView().dealSaveImage(path);
    imageio::Bitmap back;
    ASSERT_TRUE(imageio::decodeFile(path, back, imageio::AlphaMode::Premultiplied)) << ext;
    ASSERT_EQ(kPhotoSide, back.width) << ext;
    ASSERT_EQ(kPhotoSide, back.height) << ext;
    const cv::Mat read(back.height, back.width, CV_8UC4, back.rgba.data());
    cv::Mat diff;
    cv::absdiff(read, composed, diff);
    const cv::Scalar meanError = cv::mean(diff);
    std::set<uint32_t> colours;
    for (size_t i = 0; i < back.rgba.size(); i += 4)
      colours.insert(back.rgba[i] | back.rgba[i + 1] << 8 | back.rgba[i + 2] << 16);
    const double psnr = cv::PSNR(read, composed);
    std::printf("%-4s largest error %3.0f, mean error %5.2f, PSNR %5.1f dB, %zu colours\n", ext,
                cv::norm(read, composed, cv::NORM_INF), (meanError[0] + meanError[1] + meanError[2]) / 3, psnr,
                colours.size());
    const std::string format = ext;
    if (format == "jpg") {
      EXPECT_GE(psnr, 33.0);
    } else if (format == "gif") {
      EXPECT_LE(colours.size(), 256u);
      EXPECT_LE((meanError[0] + meanError[1] + meanError[2]) / 3, 12.0);
    } else {
      EXPECT_EQ(0.0, cv::norm(read, composed, cv::NORM_INF)) << ext;
    }
  }
  EXPECT_TRUE(plugin_test::takeAlerts().empty()) << "saves that worked say nothing";

  // A save the file system refuses part-way keeps the file that was there, leaves nothing beside it and says
  // so, naming the file and the cause.
  const std::string kept = dir + "/kept.png";
  { std::ofstream(kept) << "the picture saved before"; }
  withFileSizeLimit(4096, [&] { mainView().dealSaveImage(kept); });
  EXPECT_TRUE(testsupport::readFile(kept) == "the picture saved before") << "the old file is kept";
  EXPECT_EQ(std::set<std::string>{"kept.png"}, namesWith(dir, "kept.png"));
  const std::vector<std::string> alerts = plugin_test::takeAlerts();
  ASSERT_EQ(1u, alerts.size());
  EXPECT_EQ(0u, alerts[0].find("\"kept.png\" could not be saved.|")) << alerts[0];
  EXPECT_GT(alerts[0].size(), alerts[0].find('|') + 1) << "the cause is given";
}
