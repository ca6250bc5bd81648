// A photograph through the whole plug-in in a window, as a user works with it: a host window whose OpenGL view
// shows a real document (drawn by the director's frame timer on the main thread), the plug-in run over it, the
// photo arriving through "openImage", subject and background strokes given to the scribble view through the
// toolkit's own event delivery, and the result that saving writes judged by its high-frequency energy (the
// variance of the Laplacian): the background patches blurred, the subject patches kept sharp.
#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "brush/BrushEngine.h"
#include "document/ContextInfo.h"
#include "document/DocumentInterface.h"
#include "engine/platform/CCApplication.h"
#include "engine/platform/CCEGLView.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCScene.h"
#include "kits/appkit/Application.h"
#include "kits/appkit/MainThread.h"
#include "kits/appkit/Menu.h"
#include "kits/appkit/MenuItem.h"
#include "kits/appkit/NotificationCenter.h"
#include "kits/appkit/UserDefaults.h"
#include "kits/imageio/ImageDecoder.h"
#include "plugin/ImageMattingController.h"
#include "plugin/ImageMattingView.h"
#include "plugin/PluginOverlay.h"
#include "plugin/ScribbleSession.h"
#include "plugin/ScribbleSide.h"
#include "plugin/ShowImageView.h"
#include "tests/engine/scene/EngineWindow.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/plugin/PreviewFixtures.h"
#include "tests/plugin/ShellMenu.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

constexpr int kViewWidth = 1000;
constexpr int kViewHeight = 700;
constexpr int kPhotoSide = 512;  // the astronaut portrait is 512 x 512

// The canvas layer of the host's scene: the document, drawn as the program's drawing view draws it.
class DocumentLayer : public stage2d::CCLayer {
 public:
  void draw() override {
    stage2d::CCLayer::draw();
    if (!document) return;
    DWD_CanvasDisplayPrepare(document);
    DWD_CanvasDisplay2(document, qvpoint{0, 0}, qvpoint{kViewWidth, kViewHeight}, qvpoint{0, 0},
                       qvpoint{kViewWidth, kViewHeight});
    ++frames;
  }
  DWD_HANDLE document = nullptr;
  int frames = 0;
};

// The application object the director's frame timer is reached through; it launches nothing of its own.
class QuietApplication : public stage2d::CCApplication {
 public:
  bool applicationDidFinishLaunching() override { return true; }
  void applicationDidEnterBackground() override {}
  void applicationWillEnterForeground() override {}
};

// The document's GL calls take the view's context lock on the main thread, as in the program.
void lockView(void* view) {
  if (appkit::isMainThread()) static_cast<stage2d::EAGLView*>(view)->lockContext();
}
void unlockView(void* view) {
  if (appkit::isMainThread()) static_cast<stage2d::EAGLView*>(view)->unlockContext();
}

// The scribble side as the main view asks for it, over the plug-in's scribble session.
class SessionSide : public plugin::ScribbleSide {
 public:
  explicit SessionSide(plugin::ScribbleSession& s) : s_(s) {}
  float getCanvasScale() const override { return s_.state().scale; }
  std::string getImageFilePath() const override { return s_.state().imagePath; }
  int importImage(const std::string& path) override { return s_.importImage(path); }
  bool isEndThreadStatus() const override { return s_.processor().isEndThreadStatus(); }
  void stopCutOutImageThread() override { s_.processor().stopCutOutImageThread(); }
  void undo() override { s_.marking().undo(); }
  void redo() override { s_.marking().redo(); }
  void clearScribble() override { s_.marking().clearScribble(); }
  void changeBrushRadius(float radius) override { s_.marking().changeBrushRadius(radius); }
  void changeCanvasScale(float scale) override { s_.marking().changeCanvasScale(scale); }
  void onFitToView() override { s_.marking().onFitToView(); }
  void onNormalView() override { s_.marking().onNormalView(); }
  int getBlurMode() const override { return s_.state().blurMode; }
  void setBlurMode(int mode) override { s_.marking().setBlurMode(mode); }
  int getPaintStatus() const override { return s_.state().paintStatus; }
  void setPaintStatus(int status) override { s_.marking().setPaintStatus(status); }
  int getBlurLevel() const override { return s_.state().paintBlurLevel; }
  void setPaintBlurLevel(int level) override { s_.marking().setPaintBlurLevel(level); }
  void changeColor(int rgb) override { s_.marking().changeColor(static_cast<unsigned>(rgb)); }
  void changeBrush(const std::string& brush) override { s_.marking().changeBrush(brush.c_str()); }
  int getBlurType() const override { return s_.state().blurType; }
  void setBlurType(int type) override { s_.marking().setBlurType(type); }

 private:
  plugin::ScribbleSession& s_;
};

// The preview in the overlay's slot beside the scribble view.
class PreviewInSlot : public plugin::PreviewSlot {
 public:
  explicit PreviewInSlot(plugin::ShowImageView& v) : v_(v) {}
  appkit::View& view() override { return v_; }
  void stopThread(bool stop) override { v_.stopThread(stop); }
  int imageCutAlgorithm() const override { return v_.getImageCutAlgorithm(); }
  void blurBackground(bool fast, const plugin::BlurLevelMap& levels) override {
    v_.dealBlurBackgroundImage(fast, levels);
  }
  void setMatte(std::shared_ptr<const cv::Mat> rgba) override { v_.setImage(std::move(rgba)); }
  void photoImported(std::shared_ptr<const cv::Mat> rgba) override {
    v_.setImageSize(rgba->cols, rgba->rows);
    v_.setImageCutAlgorithm(2);
    v_.setBlurMetrics(2);
    v_.setImage(rgba);
    v_.setBGImage(rgba);
  }
  void changeImageRect(const appkit::Rect& rect) override { v_.changeImageRect(rect); }

 private:
  plugin::ShowImageView& v_;
};

// The plug-in's widgets over the host window: the overlay with the preview beside the scribble view, and the
// main view that takes "openImage" and saves.
class JoinedViews : public plugin::PluginViews {
 public:
  explicit JoinedViews(appkit::Window* window) : slot(preview), overlay(window) {
    overlay.setPreview(&slot);
    main.setShowImageView(&preview);
    main.setWindow(window);
  }
  plugin::ResultViews* resultViews() override { return &overlay; }
  void connect(plugin::ScribbleSession& s) override {
    session = &s;
    side = std::make_unique<SessionSide>(s);
    overlay.connect(s);
    main.setScribbleView(side.get());
    preview.setScribbleView(side.get());
  }
  void attach() override { overlay.attach(); }
  void detach() override { overlay.detach(); }
  void showHelpWindow() override { overlay.showHelpWindow(); }

  // Destroyed bottom up: the main view, the overlay (which takes the preview out of its views), the preview.
  plugin::ShowImageView preview;
  PreviewInSlot slot;
  plugin::PluginOverlay overlay;
  plugin::ImageMattingView main;
  plugin::ScribbleSession* session = nullptr;
  std::unique_ptr<SessionSide> side;
};

// The codes the worker ended, in order.
class EndedCodes {
 public:
  void record(int code, bool started) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!started) ended_.push_back(code);
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ended_.size();
  }
  // Whether `code` ended after the first `from` entries.
  bool endedSince(size_t from, int code) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = from; i < ended_.size(); ++i)
      if (ended_[i] == code) return true;
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<int> ended_;
};

class BlurPhotoWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // The user's settings and caches go to this test's folder; the help window has been turned off before.
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    ASSERT_TRUE(window.open(kViewWidth, kViewHeight)) << "needs a display with OpenGL";
    ASSERT_TRUE(appkit::UserDefaults::standard().setBool(plugin::ImageMattingController::kHideHelpKey, true));

    // The shell's main menu: its edit menu at index 1.
    mainMenu = plugin_test::shellMainMenu();
    appkit::Menu::setMainMenu(mainMenu);

    // The canvas: a document on the view's own context, drawn by the director's frame timer.
    stage2d::EAGLView* view = window.view.get();
    director = stage2d::CCDirector::sharedDirector();
    view->lockOpenGLContext();
    director->setOpenGLView(stage2d::CCEGLView::sharedOpenGLView());
    director->setProjection(stage2d::kCCDirectorProjection2D);
    director->setContentScaleFactor(1);
    stage2d::CCEGLView::sharedOpenGLView()->setDesignResolutionSize(kViewWidth, kViewHeight, kResolutionExactFit);
    ASSERT_EQ(0, DW_Init(QUELLANE_RESOURCES_BUILD_DIR "/brush.dat"));
    document = DWD_OpenDatabaseAndTable2((dir + "/canvas.qvdb").c_str(), nullptr, -kViewWidth / 2, -kViewHeight / 2,
                                         kViewWidth, kViewHeight, kViewWidth, kViewHeight);
    view->unlockOpenGLContext();
    ASSERT_NE(nullptr, document);
    DWD_SetContextGuard(document, &lockView, &unlockView, view);
    layer = new DocumentLayer;
    layer->init();
    layer->autorelease();
    layer->document = document;
    stage2d::CCScene* scene = stage2d::CCScene::create();
    scene->addChild(layer);
    director->runWithScene(scene);
  }

  void TearDown() override {
    controller.reset();
    appkit::drainMainThreadTasks();
    if (layer) layer->document = nullptr;
    stage2d::EAGLView* view = window.view.get();
    if (view && document) {
      view->lockOpenGLContext();
      DWD_CloseDatabase(document);
      CQVContextInfo::GetCQVContextInfo()->FreeAll(nullptr);
      view->unlockOpenGLContext();
    }
    window.closeWithDirector(director);
    appkit::Menu::setMainMenu(nullptr);
    testsupport::removeTree(dir);
  }

  // Runs the main loop until done() holds; false after `limit`.
  bool runUntil(const std::function<bool()>& done, double limitSeconds = 240) {
    return appkit::Application::shared().runUntil(done, limitSeconds);
  }
  // Until the chain that ends with `last` has ended after the mark `from` and the worker is idle again.
  bool settle(size_t from, int last) {
    return runUntil([&] {
      return codes.endedSince(from, last) && views->session->processor().isEndThreadStatus();
    });
  }

  // A left-button stroke through photo pixels, given to the scribble view as the toolkit delivers it.
  void stroke(const std::vector<cv::Point>& photoPoints) {
    GtkWidget* w = views->overlay.scribbleView().widget();
    const appkit::Rect r = views->overlay.imageRectInView();  // bottom-left origin
    const double height = gtk_widget_get_allocated_height(w);
    const double perPixel = r.size.width / kPhotoSide;
    auto at = [&](const cv::Point& p) {
      return std::pair<double, double>(r.origin.x + (p.x + 0.5) * perPixel,
                                       height - (r.origin.y + r.size.height) + (p.y + 0.5) * perPixel);
    };
    auto first = at(photoPoints.front());
    synth::button(w, GDK_BUTTON_PRESS, 1, first.first, first.second, ++time);
    // Several motions between two given points, as a hand moves.
    for (size_t i = 1; i < photoPoints.size(); ++i) {
      const auto a = at(photoPoints[i - 1]), b = at(photoPoints[i]);
      for (int k = 1; k <= 6; ++k) {
        synth::motion(w, a.first + (b.first - a.first) * k / 6, a.second + (b.second - a.second) * k / 6, ++time,
                      GDK_BUTTON1_MASK);
        synth::flush();
      }
    }
    const auto last = at(photoPoints.back());
    synth::button(w, GDK_BUTTON_RELEASE, 1, last.first, last.second, ++time, GDK_BUTTON1_MASK);
    synth::flush();
  }

  std::string dir = testsupport::makeTempFolder("blurphotoXXXXXX");
  QuietApplication application;
  scenetest::EngineWindow window;
  stage2d::CCDirector* director = nullptr;
  DocumentLayer* layer = nullptr;
  DWD_HANDLE document = nullptr;
  std::shared_ptr<appkit::Menu> mainMenu;
  std::unique_ptr<plugin::ImageMattingController> controller;
  JoinedViews* views = nullptr;
  EndedCodes codes;
  guint32 time = 1000;
};

double energy(const cv::Mat& rgba, const cv::Rect& patch) { return plugin_test::highFrequencyEnergy(rgba, patch); }

}  // namespace

TEST_F(BlurPhotoWindowTest, APortraitKeepsItsSubjectSharpAndLosesTheBackgroundsDetail) {
  const std::string photoPath = QUELLANE_TEST_DATA_DIR "/photo/astronaut.png";
  controller = std::make_unique<plugin::ImageMattingController>(
      document, window.window.get(), [this](plugin::ImageMattingController&, void* parent) {
        auto made = std::make_unique<JoinedViews>(static_cast<appkit::Window*>(parent));
        views = made.get();
        return made;
      });
  controller->run();
  ASSERT_NE(nullptr, views);
  ASSERT_NE(nullptr, views->session);
  views->session->processor().setCommandObserver([this](int code, bool started) { codes.record(code, started); });
  GtkWidget* scribble = views->overlay.scribbleView().widget();
  ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(scribble) && gtk_widget_get_allocated_width(scribble) > 400; },
                       10));
  EXPECT_EQ(nullptr, views->overlay.helpWindow()) << "the help window was turned off";

  // The shell hands the photo over; once imported, its start-up chain (blur type 1: levels, blurs) runs.
  appkit::NotificationCenter::defaultCenter().post("openImage", nullptr,
                                                   {{"paths", std::vector<std::string>{photoPath}}});
  ASSERT_TRUE(runUntil([&] { return views->session->state().photoLoaded(); }, 30));
  ASSERT_EQ(kPhotoSide, views->session->state().imageWidth);
  ASSERT_TRUE(settle(0, 7));
  appkit::Application::shared().runFor(0.5);  // a late command of the start-up (the marker's) settles too
  ASSERT_TRUE(settle(0, 7));
  ASSERT_EQ(1, views->session->state().blurMode);
  ASSERT_EQ(1, views->session->state().paintStatus) << "the subject brush is the first tool";
  const int framesBefore = layer->frames;

  // Subject marks on the face and down the suit; background marks on the flag and on the backdrop either side
  // of the head. Each release stops what runs and starts the chain again.
  stroke({{205, 95}, {225, 120}, {245, 95}});
  stroke({{90, 330}, {110, 420}, {130, 490}});
  stroke({{230, 300}, {260, 380}, {330, 440}});
  views->main.onDefaultModeBrush(202);
  ASSERT_EQ(2, views->session->state().paintStatus);
  stroke({{30, 30}, {35, 200}, {30, 420}});
  stroke({{105, 25}, {115, 80}, {120, 140}});
  const size_t mark = codes.count();
  stroke({{320, 20}, {330, 120}, {340, 230}});
  ASSERT_TRUE(settle(mark, 7)) << "the full-size blur followed the last stroke";
  EXPECT_GT(layer->frames, framesBefore + 10) << "the canvas kept being drawn on the main thread meanwhile";

  // What save writes, read back.
  const std::string saved = dir + "/result.png";
  views->main.dealSaveImage(saved);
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
}
