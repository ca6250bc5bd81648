#pragma once
// A real document for the plug-in's scribble side: headless GL, an 800 x 600 display with the canvas origin in
// its middle, the brush package, views that record what reaches them, a log of the commands the worker runs,
// and photo files written for the test.

#include <glib.h>
#include <gtest/gtest.h>
#include <opencv2/core/utility.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "brush/BrushEngine.h"
#include "document/DocumentInterface.h"
#include "document/PaintCanvas.h"
#include "kits/appkit/MainThread.h"
#include "kits/fileio/AtomicWrite.h"
#include "kits/imageio/ImageEncoder.h"
#include "plugin/ScribbleSession.h"
#include "tests/document/DocumentGLTestSupport.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/support/WaitScale.h"
#include "ProcessorFakes.h"

namespace plugintest {

// Serves main-thread tasks and the main loop's timers until done() holds (or a minute, times the wait scale,
// has gone).
inline bool serveUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + testsupport::scaledWait(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    appkit::drainMainThreadTasks();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline void serveFor(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  serveUntil([&] { return std::chrono::steady_clock::now() >= end; });
}

// Views that also take imported photos as the preview does (OneCut from then on).
class PreviewViews : public RecordingViews {
 public:
  void photoImported(std::shared_ptr<const cv::Mat> rgba) override {
    algorithm = 2;
    lastPhoto = std::move(rgba);
    ++photos;
    strength = 2;
  }
  void setBlurStrength(int s) override { strength = s; }
  std::shared_ptr<const cv::Mat> lastPhoto;
  int photos = 0;
  int strength = 0;  // the preview's strength: 2 from an import, else as a resumed session gives it
};

// The codes the worker started and ended, in order.
class CommandLog {
 public:
  void attach(plugin::BlurProcessor& processor) {
    processor.setCommandObserver([this](int code, bool started) {
      std::lock_guard<std::mutex> lock(mutex_);
      (started ? started_ : ended_).push_back(code);
    });
  }
  std::vector<int> started() {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }
  bool hasEnded(int code) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int c : ended_) {
      if (c == code) return true;
    }
    return false;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    started_.clear();
    ended_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<int> started_;
  std::vector<int> ended_;
};

inline int QuietNotify(int, int) { return 0; }

class PluginDocumentTest : public doctest::DocumentGLTest {
 protected:
  static constexpr int kDisplayWidth = 800;
  static constexpr int kDisplayHeight = 600;
  int targetWidth() const override { return kDisplayWidth; }
  int targetHeight() const override { return kDisplayHeight; }

  void SetUp() override {
    // OpenCV's thread pool (TBB) is not built for ThreadSanitizer, which then cannot see its synchronisation.
    cv::setNumThreads(0);
    DocumentGLTest::SetUp();
    ASSERT_EQ(0, DW_Init(QUELLANE_RESOURCES_BUILD_DIR "/brush.dat"));
    path = dir.File("photo.qvdb");
    h = DWD_OpenDatabaseAndTable2(path.c_str(), &QuietNotify, -400, -300, 800, 600, kDisplayWidth, kDisplayHeight);
    ASSERT_NE(nullptr, h);
    photos = std::make_unique<doctest::TempDir>();
    copies = std::make_unique<doctest::TempDir>();
  }
  void TearDown() override {
    session.reset();
    if (h) DWD_CloseDatabase(h);
    h = nullptr;
    DocumentGLTest::TearDown();
  }

  // The scribble side over the document, with the views and the command log attached.
  void StartSession() {
    session = std::make_unique<plugin::ScribbleSession>(h, &views, copies->Path());
    session->setViewFrame(kDisplayWidth, kDisplayHeight);
    log.attach(session->processor());
  }

  // Writes rgba (straight alpha, top row first) as a file of the format.
  std::string WritePhoto(const std::string& name, int width, int height, const std::vector<uint8_t>& rgba,
                         imageio::EncodeFormat format) {
    imageio::Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.rgba = rgba;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(imageio::encodeImage(bitmap, format, bytes));
    const std::string file = photos->File(name);
    EXPECT_TRUE(fileio::writeFileAtomically(file, bytes.data(), bytes.size()));
    return file;
  }
  // A smooth picture with some texture, so that JPEG keeps it.
  std::string WriteGradient(const std::string& name, int width, int height, imageio::EncodeFormat format) {
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
        p[0] = uint8_t(x * 255 / width);
        p[1] = uint8_t(y * 255 / height);
        p[2] = uint8_t((x + y) % 64 * 4);
        p[3] = 255;
      }
    return WritePhoto(name, width, height, rgba, format);
  }

  // Imports and waits until the delayed blur type and the commands it queues have run.
  int ImportAndSettle(const std::string& file) {
    const int result = session->importImage(file);
    if (result == 0) {
      EXPECT_TRUE(serveUntil([&] { return log.hasEnded(11) && log.hasEnded(7); }));
      serveFor(std::chrono::milliseconds(30));
    }
    return result;
  }

  // The window point (content 800 x 600, origin bottom left) that shows canvas point (x, y).
  plugin::ScribblePointer At(float x, float y) {
    const plugin::ViewRect view = plugin::documentView(h);
    const plugin::ViewPoint p = plugin::canvasToWindow({x, y}, view, kDisplayWidth, kDisplayWidth, kDisplayHeight);
    return {p.x, p.y, float(kDisplayWidth), float(kDisplayHeight)};
  }
  // One mouse stroke through canvas points.
  void Stroke(const std::vector<std::pair<float, float>>& points) {
    plugin::ScribbleInput& input = session->input();
    input.mouseDown(At(points.front().first, points.front().second));
    for (size_t i = 1; i < points.size(); ++i) input.mouseDragged(At(points[i].first, points[i].second));
    input.mouseUp(At(points.back().first, points.back().second));
  }

  int EventCount(int eventClass) {
    EXPECT_EQ(1, DWD_WaitFinishSaving(h));
    doctest::RawDb raw(path);
    return int(raw.Int("SELECT COUNT(*) FROM EventDataInfo WHERE EventClass = " + std::to_string(eventClass)));
  }
  // A layer's pixel at canvas point (x, y), premultiplied RGBA.
  std::vector<unsigned char> LayerPixel(int layer, int x, int y) {
    std::vector<unsigned char> pixel(4, 0);
    DWD_PaintLayer_CopyToContinuousMemory(h, layer, DW_RECT{x, y, 1, 1}, pixel.data());
    return pixel;
  }

  doctest::TempDir dir;
  std::unique_ptr<doctest::TempDir> photos;  // the user's photo files
  std::unique_ptr<doctest::TempDir> copies;  // the plug-in's folder for shrunk copies
  std::string path;
  DWD_HANDLE h = nullptr;
  PreviewViews views;
  CommandLog log;
  std::unique_ptr<plugin::ScribbleSession> session;
};

}  // namespace plugintest
