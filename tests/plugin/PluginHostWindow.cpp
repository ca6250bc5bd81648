/*
 * Builds a live host for the plug-in and drives it with synthetic input. SetUp opens the window,
 * hands its GL view to the director and opens a document that a scene layer draws; runPlugin then
 * registers the module and hooks the worker's command observer. Each command's start and end code
 * goes into two lists under mutex_, and the settle functions poll those lists from the main loop.
 * The remaining helpers turn photo points into widget points and send events. The plug-in has to
 * go before its document, and the document before the window, an order TearDown and reopenDocument
 * keep.
 */
#include "tests/plugin/PluginHostWindow.h"

#include <cstdio>
#include <cstdlib>

#include "brush/BrushEngine.h"
#include "document/ContextInfo.h"
#include "engine/platform/CCEGLView.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCScene.h"
#include "kits/appkit/Application.h"
#include "kits/appkit/MainThread.h"
#include "kits/appkit/NotificationCenter.h"
#include "kits/appkit/UserDefaults.h"
#include "kits/fileio/AtomicWrite.h"
#include "kits/imageio/ImageEncoder.h"
#include "plugin/BlurProcessor.h"
#include "plugin/ImageMattingController.h"
#include "plugin/ImageMattingModule.h"
#include "plugin/ImageMattingView.h"
#include "plugin/PluginOverlay.h"
#include "plugin/ScribbleSession.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/plugin/ShellMenu.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

namespace plugin_test {

// The canvas of the host's scene: the document, drawn as the program's drawing view draws it.
class DocumentLayer : public stage2d::CCLayer {
 public:
  void draw() override {
    stage2d::CCLayer::draw();
    // The handle is null while a document is being closed or swapped, so a frame that falls in
    // between draws just the empty layer and is not counted.
    if (!document) return;
    DWD_CanvasDisplayPrepare(document);
    DWD_CanvasDisplay2(document, qvpoint{0, 0}, qvpoint{PluginHostWindow::kViewWidth, PluginHostWindow::kViewHeight},
                       qvpoint{0, 0}, qvpoint{PluginHostWindow::kViewWidth, PluginHostWindow::kViewHeight});
    ++frames;
  }
  DWD_HANDLE document = nullptr;
  int frames = 0;
};

namespace {

// The document's GL calls take the view's context lock on the main thread, as in the program.
void lockView(void* view) {
  // Calls from other threads pass without locking. Lock and unlock make the same thread test, so
  // the pair stays balanced on either kind of thread.
  if (appkit::isMainThread()) static_cast<stage2d::EAGLView*>(view)->lockContext();
}
void unlockView(void* view) {
  if (appkit::isMainThread()) static_cast<stage2d::EAGLView*>(view)->unlockContext();
}

// The instance the module's create function made last; the document keeps it out of reach.
plugin::ImageMattingController* g_lastMade = nullptr;

void* createAndKeep(void* document, void* parentWindow) {
  // Stands in for the module's own create function and passes its result on unchanged. The static
  // cast is unchecked, so it relies on that function returning an ImageMattingController.
  void* made = createPluginImageMatting(document, parentWindow);
  g_lastMade = static_cast<plugin::ImageMattingController*>(made);
  return made;
}

// The user's settings folder for the whole program: the standard settings store keeps the folder it found
// first, so a folder of one test would be written again by the next test after it was removed. It goes when
// the program exits.
const std::string& programConfigFolder() {
  static const std::string* folder = [] {
    // The string is never deleted, so the exit handler can still read the path whatever order
    // statics are destroyed in.
    auto* made = new std::string(testsupport::makeTempFolder("pluginhostconfigXXXXXX"));
    std::atexit([] { testsupport::removeTree(programConfigFolder()); });
    return made;
  }();
  return *folder;
}

}  // namespace

PluginHostWindow::PluginHostWindow() : dir(testsupport::makeTempFolder("pluginhostXXXXXX")) {}
PluginHostWindow::~PluginHostWindow() = default;

void PluginHostWindow::SetUp() {
  // The user's settings go to the program's folder, caches to this test's; the help window has been turned
  // off before.
  setenv("XDG_CONFIG_HOME", programConfigFolder().c_str(), 1);
  setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
  ASSERT_TRUE(window_.open(kViewWidth, kViewHeight)) << "needs a display with OpenGL";
  ASSERT_TRUE(appkit::UserDefaults::standard().setBool(plugin::ImageMattingController::kHideHelpKey, true));

  // The shell's main menu, in the window as the shell shows it.
  mainMenu_ = shellMainMenu();
  appkit::Menu::setMainMenu(mainMenu_);
  window_.window->setMenuBar(mainMenu_.get());

  // The canvas: a document on the view's own context, drawn by the director's frame timer.
  stage2d::EAGLView* view = window_.view.get();
  director_ = stage2d::CCDirector::sharedDirector();
  // The document has no context guard yet, so the view's context is locked by hand for the set-up
  // and the opening.
  view->lockOpenGLContext();
  director_->setOpenGLView(stage2d::CCEGLView::sharedOpenGLView());
  director_->setProjection(stage2d::kCCDirectorProjection2D);
  director_->setContentScaleFactor(1);
  stage2d::CCEGLView::sharedOpenGLView()->setDesignResolutionSize(kViewWidth, kViewHeight, kResolutionExactFit);
  ASSERT_EQ(0, DW_Init(QUELLANE_RESOURCES_BUILD_DIR "/brush.dat"));
  // The canvas rectangle starts at minus half the view size, here (-500, -350) with 1000 x 700,
  // which puts the canvas origin in the middle of the view.
  document_ = DWD_OpenDatabaseAndTable2((dir + "/canvas.qvdb").c_str(), nullptr, -kViewWidth / 2, -kViewHeight / 2,
                                        kViewWidth, kViewHeight, kViewWidth, kViewHeight);
  view->unlockOpenGLContext();
  ASSERT_NE(nullptr, document_);
  // Set only after the manual lock is released; from here on the document's main-thread GL calls
  // take the lock through these two functions.
  DWD_SetContextGuard(document_, &lockView, &unlockView, view);
  layer_ = new DocumentLayer;
  layer_->init();
  // Gives up the creating reference: the scene keeps the layer alive from addChild on, and layer_
  // is only a borrowed pointer.
  layer_->autorelease();
  layer_->document = document_;
  stage2d::CCScene* scene = stage2d::CCScene::create();
  scene->addChild(layer_);
  director_->runWithScene(scene);
}

void PluginHostWindow::TearDown() {
  // The plug-in is destroyed while its document is still open, and the tasks it left for the main
  // thread run before the document goes.
  destroyPlugin();
  appkit::drainMainThreadTasks();
  // The director's timer may still draw a frame, which must not use a closed handle. The null
  // tests here and below let a SetUp that stopped halfway be torn down too.
  if (layer_) layer_->document = nullptr;
  stage2d::EAGLView* view = window_.view.get();
  if (view && document_) {
    view->lockOpenGLContext();
    DWD_CloseDatabase(document_);
    CQVContextInfo::GetCQVContextInfo()->FreeAll(nullptr);
    view->unlockOpenGLContext();
  }
  if (window_.window) window_.window->setMenuBar(nullptr);
  window_.closeWithDirector(director_);
  appkit::Menu::setMainMenu(nullptr);
  // A failed test's folder stays, with the screenshots it saved there.
  if (HasFailure()) {
    std::fprintf(stderr, "the test's files are kept in %s\n", dir.c_str());
  } else {
    testsupport::removeTree(dir);
  }
}

void PluginHostWindow::runPlugin() {
  // A copy, so that swapping the create function leaves the module's own record as it was.
  QV_PLUGIN_MODULE module = *getPlugin();
  module.pfnCreate = &createAndKeep;
  // Cleared first, so a controller from an earlier run cannot pass for the one that registration
  // makes.
  g_lastMade = nullptr;
  ASSERT_EQ(0, DWD_RegisterPlugin(document_, module, window_.window.get()));
  // Set before the checks that follow: if one of them fails, TearDown still unregisters the
  // plug-in.
  registered_ = true;
  controller_ = g_lastMade;
  ASSERT_NE(nullptr, controller_);
  ASSERT_EQ(0, DWD_RunPlugin(document_, plugin::ImageMattingController::kPluginID));
  ASSERT_NE(nullptr, dynamic_cast<plugin::PluginOverlay*>(controller_->views())) << "the program's own widgets";
  ASSERT_NE(nullptr, controller_->session());
  // Commands that ran before this point are not in the lists. The observer holds a pointer to the
  // fixture, so the plug-in must be destroyed before the fixture is.
  controller_->session()->processor().setCommandObserver([this](int code, bool started) {
    std::lock_guard<std::mutex> lock(mutex_);
    (started ? started_ : ended_).push_back(code);
  });
  GtkWidget* scribble = overlay().scribbleView().widget();
  // Being mapped is not enough: a GTK widget reports a tiny width until its first allocation, so
  // the wait also asks for more than 400 pixels of the 1000 wide view.
  ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(scribble) && gtk_widget_get_allocated_width(scribble) > 400; },
                       30));
}

void PluginHostWindow::destroyPlugin() {
  // Makes a second call harmless, as when a test destroys the plug-in itself and TearDown does so
  // again.
  if (!registered_) return;
  registered_ = false;
  controller_ = nullptr;
  EXPECT_EQ(0, DWD_UnregisterPlugin(document_, plugin::ImageMattingController::kPluginID));
}

void PluginHostWindow::reopenDocument(const std::string& path) {
  destroyPlugin();
  appkit::drainMainThreadTasks();
  layer_->document = nullptr;
  stage2d::EAGLView* view = window_.view.get();
  view->lockOpenGLContext();
  DWD_CloseDatabase(document_);
  document_ = DWD_OpenDatabaseAndTable2(path.c_str(), nullptr, -kViewWidth / 2, -kViewHeight / 2, kViewWidth,
                                        kViewHeight, kViewWidth, kViewHeight);
  view->unlockOpenGLContext();
  ASSERT_NE(nullptr, document_) << path;
  DWD_SetContextGuard(document_, &lockView, &unlockView, view);
  layer_->document = document_;
  // Counts taken from endedCount() before the reopening no longer fit the emptied lists; take a
  // new one afterwards.
  std::lock_guard<std::mutex> lock(mutex_);
  started_.clear();
  ended_.clear();
}

// Needs a successful runPlugin: before it, or after destroyPlugin, controller_ is null. mainView()
// and session() depend on the same.
plugin::PluginOverlay& PluginHostWindow::overlay() { return *dynamic_cast<plugin::PluginOverlay*>(controller_->views()); }
plugin::ImageMattingView& PluginHostWindow::mainView() { return overlay().mattingView(); }
plugin::ScribbleSession& PluginHostWindow::session() { return *controller_->session(); }
GtkWidget* PluginHostWindow::toplevel() const { return GTK_WIDGET(window_.window->gtkWindow()); }
int PluginHostWindow::canvasFrames() const { return layer_ ? layer_->frames : 0; }

bool PluginHostWindow::runUntil(const std::function<bool()>& done, double limitSeconds) {
  // The limit is stretched by the wait scale: 30 seconds at a scale of 2 become 60.
  return appkit::Application::shared().runUntil(done, limitSeconds * testsupport::waitScale());
}

bool PluginHostWindow::openPhoto(const std::string& path, cv::Size size) {
  appkit::NotificationCenter::defaultCenter().post("openImage", nullptr, {{"paths", std::vector<std::string>{path}}});
  return runUntil(
      [&] {
        // The photo is recognised by its size alone, so one of the same size that is already
        // loaded ends the wait at once.
        const auto& s = session().state();
        return s.photoLoaded() && s.imageWidth == size.width && s.imageHeight == size.height;
      },
      30);
}

bool PluginHostWindow::settle(size_t from, int last) {
  // Both conditions are needed: an idle worker may not have begun the queued work yet, and an
  // ended code may have further commands behind it.
  return runUntil([&] { return endedSince(from, last) && session().processor().isEndThreadStatus(); });
}

bool PluginHostWindow::settleImport(size_t from) {
  auto presetChainEnded = [&] {
    std::lock_guard<std::mutex> lock(mutex_);
    bool preset = false;
    int segmentations = 0;
    for (size_t i = from; i < ended_.size(); ++i) {
      if (ended_[i] == 1 || ended_[i] == 5) ++segmentations;
      // The preset's levels and blurs, or, when it came before the segmentation was back, the segmentation again.
      if (ended_[i] == 11 || segmentations > 1) preset = true;
      // A 7 counts only after the preset. With ended codes 1, 7, 11, 7 the first 7 is passed over
      // and the last one ends the wait; with 1, 5, 7 the second segmentation stands for the
      // preset.
      if (preset && ended_[i] == 7) return true;
    }
    return false;
  };
  // The photo's segmentation has come back before the first mark.
  return runUntil([&] {
    // The chain check has released mutex_ by the time the processor is asked, so the observer is
    // not held up by these calls.
    return presetChainEnded() && session().processor().isEndThreadStatus() &&
           !session().processor().segmentationOwed() && session().processor().keptTrimapMask();
  });
}

size_t PluginHostWindow::endedCount() {
  // The observer may be appending from the worker at this moment. Take the count before the action
  // and pass it as `from`, so that earlier commands are left out.
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_.size();
}

bool PluginHostWindow::endedSince(size_t from, int code) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = from; i < ended_.size(); ++i)
    if (ended_[i] == code) return true;
  return false;
}

bool PluginHostWindow::startedSince(size_t from, int code) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Here `from` indexes the started list. If 3 commands have ended and a fourth is running, a
  // `from` of 3 includes that fourth one.
  for (size_t i = from; i < started_.size(); ++i)
    if (started_[i] == code) return true;
  return false;
}

cv::Point2d PluginHostWindow::inView(const cv::Point& photo) {
  const appkit::Rect r = overlay().imageRectInView();  // bottom-left origin
  const double height = gtk_widget_get_allocated_height(overlay().scribbleView().widget());
  const double perPixel = r.size.width / session().state().imageWidth;
  // The half pixel aims at the pixel's centre, and y is flipped. With the image at (100, 50), 800
  // x 600 in size, a widget 700 high and a photo 400 wide, perPixel is 2 and photo point (10, 20)
  // lands at (121, 91).
  return {r.origin.x + (photo.x + 0.5) * perPixel, height - (r.origin.y + r.size.height) + (photo.y + 0.5) * perPixel};
}

cv::Rect PluginHostWindow::onScreen(const cv::Rect& photo) {
  const appkit::Rect r = overlay().imageRectInView();
  const double s = r.size.width / session().state().imageWidth;
  const double top = overlay().scribbleView().frame().size.height - (r.origin.y + r.size.height);
  // Edges are mapped here, not centres, so no half pixel is added; fractions are cut off. In the
  // same layout the photo rectangle (10, 20, 30, 40) becomes (120, 90, 60, 80).
  return cv::Rect(static_cast<int>(r.origin.x + photo.x * s), static_cast<int>(top + photo.y * s),
                  static_cast<int>(photo.width * s), static_cast<int>(photo.height * s));
}

void PluginHostWindow::stroke(const std::vector<cv::Point>& photoPoints) {
  GtkWidget* w = overlay().scribbleView().widget();
  // photoPoints must not be empty. A single point gives a press and a release with no motion
  // between them.
  const cv::Point2d first = inView(photoPoints.front());
  synth::button(w, GDK_BUTTON_PRESS, 1, first.x, first.y, ++time);
  // Several motions between two given points, as a hand moves.
  for (size_t i = 1; i < photoPoints.size(); ++i) {
    const cv::Point2d a = inView(photoPoints[i - 1]), b = inView(photoPoints[i]);
    for (int k = 1; k <= 6; ++k) {
      // k starts at 1 because the segment's start was already sent. From (0, 0) to (60, 30) the
      // motions are (10, 5), (20, 10) and so on up to (60, 30). Each is flushed by itself, since
      // GDK can merge motions that wait in its queue.
      synth::motion(w, a.x + (b.x - a.x) * k / 6, a.y + (b.y - a.y) * k / 6, ++time, GDK_BUTTON1_MASK);
      synth::flush();
    }
  }
  const cv::Point2d last = inView(photoPoints.back());
  synth::button(w, GDK_BUTTON_RELEASE, 1, last.x, last.y, ++time, GDK_BUTTON1_MASK);
  synth::flush();
}

void PluginHostWindow::click(GtkWidget* w) {
  // The point is in the widget's own pixels, so the widget must reach beyond (10, 10).
  synth::button(w, GDK_BUTTON_PRESS, 1, 10, 10, ++time);
  synth::button(w, GDK_BUTTON_RELEASE, 1, 10, 10, ++time, GDK_BUTTON1_MASK);
  // A loaded machine delivers late: the click has landed once the toolkit's queue holds no event.
  EXPECT_TRUE(testsupport::waitFor("the click delivered", [] { return !gdk_events_pending(); }));
}

void PluginHostWindow::pressKey(guint keyval, guint state) {
  synth::key(toplevel(), GDK_KEY_PRESS, keyval, ++time, state);
  synth::key(toplevel(), GDK_KEY_RELEASE, keyval, ++time, state);
  synth::flush();
}

void PluginHostWindow::writePng(const cv::Mat& rgba, const std::string& path) {
  imageio::Bitmap b;
  b.width = rgba.cols;
  b.height = rgba.rows;
  // A matrix cut out of a larger one has gaps between its rows; the clone is packed, so one copy
  // takes all pixels. The length assumes four 8-bit channels: 100 x 50 pixels make 20000 bytes.
  const cv::Mat packed = rgba.isContinuous() ? rgba : rgba.clone();
  b.rgba.assign(packed.data, packed.data + packed.total() * 4);
  std::vector<uint8_t> png;
  ASSERT_TRUE(imageio::encodeImage(b, imageio::EncodeFormat::Png, png, nullptr));
  ASSERT_TRUE(fileio::writeFileAtomically(path, png.data(), png.size(), nullptr));
}

}  // namespace plugin_test
