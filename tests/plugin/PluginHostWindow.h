#pragma once
// The shell as the background-blur plug-in finds it, for window tests: a host window whose OpenGL view draws an
// open document (by the director's frame timer on the main thread), the shell's main menu in the window, and
// the plug-in's module registered with the document and run, so the controller puts the program's own widgets
// over the view. Photos arrive through "openImage", strokes go through the toolkit's event delivery, and the
// worker's ended commands are recorded so a test can wait for a chain to settle.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "document/DocumentInterface.h"
#include "engine/platform/CCApplication.h"
#include "kits/appkit/Menu.h"
#include "tests/engine/scene/EngineWindow.h"

namespace stage2d {
class CCDirector;
}

namespace plugin {
class ImageMattingController;
class ImageMattingView;
class PluginOverlay;
class ScribbleSession;
}  // namespace plugin

namespace plugin_test {

class DocumentLayer;

class PluginHostWindow : public testing::Test {
 public:
  static constexpr int kViewWidth = 1000;
  static constexpr int kViewHeight = 700;

 protected:
  PluginHostWindow();
  ~PluginHostWindow() override;
  void SetUp() override;
  void TearDown() override;

  // Registers the plug-in's module with the document and runs it, as the shell does; waits until the scribble
  // view is on screen. Fails the test when the program's widgets were not made.
  void runPlugin();
  // Unregisters the module: the document destroys the plug-in, as the shell does when its window closes.
  void destroyPlugin();
  // Destroys the plug-in, closes the document and opens the file at path in its place, drawn by the same
  // canvas (run the plug-in again afterwards), as the shell does when it opens a document file.
  void reopenDocument(const std::string& path);

  plugin::ImageMattingController& controller() { return *controller_; }
  plugin::PluginOverlay& overlay();
  plugin::ImageMattingView& mainView();
  plugin::ScribbleSession& session();
  DWD_HANDLE document() const { return document_; }
  GtkWidget* toplevel() const;
  // Frames the canvas has drawn so far.
  int canvasFrames() const;

  // Runs the main loop until `done` holds, within the time stretched as the test support's bounds are.
  bool runUntil(const std::function<bool()>& done, double limitSeconds = 240);
  // Posts "openImage" with the path, as the shell and the drop view do, and waits until a photo of that size
  // is imported.
  bool openPhoto(const std::string& path, cv::Size size);
  // Until `last` has ended after the first `from` ended commands and the worker is idle again.
  bool settle(size_t from, int last = 7);
  // Until the chain an import starts has run out, counted from the first `from` ended commands: the marks'
  // segmentation queued at once, then the blur type's levels and blurs the import presets a moment later (11,
  // and the full blur 7 after it; or the segmentation again with its chain when the preset stopped it before it
  // came back), the segmentation's mask kept and the worker idle again.
  bool settleImport(size_t from);
  size_t endedCount();
  bool endedSince(size_t from, int code);
  bool startedSince(size_t from, int code);

  // A photo point (pixel centre) in the scribble view's widget pixels, top-left origin.
  cv::Point2d inView(const cv::Point& photo);
  // A photo rectangle as the scribble view and the preview show it (widget pixels, top-left origin).
  cv::Rect onScreen(const cv::Rect& photo);
  // A left-button stroke through photo points, given to the scribble view as the toolkit delivers it.
  void stroke(const std::vector<cv::Point>& photoPoints);
  void click(GtkWidget* w);
  // A key pressed and released in the host window, with modifiers.
  void pressKey(guint keyval, guint state);
  // Writes an opaque RGBA picture as a PNG file.
  static void writePng(const cv::Mat& rgba, const std::string& path);

  std::string dir;
  guint32 time = 1000;

 private:
  struct Quiet : stage2d::CCApplication {
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
  };
  Quiet application_;
  scenetest::EngineWindow window_;
  stage2d::CCDirector* director_ = nullptr;
  DocumentLayer* layer_ = nullptr;
  DWD_HANDLE document_ = nullptr;
  std::shared_ptr<appkit::Menu> mainMenu_;
  plugin::ImageMattingController* controller_ = nullptr;
  bool registered_ = false;
  std::mutex mutex_;
  std::vector<int> started_;
  std::vector<int> ended_;
};

}  // namespace plugin_test
