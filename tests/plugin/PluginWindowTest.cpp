// The plug-in as the program puts it on screen: a host window whose OpenGL view draws a real document, the
// plug-in's controller with its own widgets over it (no stand-ins), a photo arriving through "openImage", marks
// and a tool change given through the toolkit's event queue, and the preview beside the scribble view read back
// from the window's pixels.
#include <gtest/gtest.h>
#include <cairo.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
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
#include "kits/fileio/AtomicWrite.h"
#include "kits/imageio/ImageEncoder.h"
#include "plugin/ImageMattingController.h"
#include "plugin/PluginOverlay.h"
#include "plugin/ScribbleSession.h"
#include "plugin/ShowImageView.h"
#include "tests/engine/scene/EngineWindow.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/plugin/PreviewFixtures.h"
#include "tests/plugin/ShellMenu.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr int kViewWidth = 1000;
constexpr int kViewHeight = 700;
constexpr int kPhotoWidth = 320;
constexpr int kPhotoHeight = 240;

// The canvas of the host's scene: the document, drawn as the program's drawing view draws it.
class DocumentLayer : public stage2d::CCLayer {
 public:
  void draw() override {
    stage2d::CCLayer::draw();
    if (!document) return;
    DWD_CanvasDisplayPrepare(document);
    DWD_CanvasDisplay2(document, qvpoint{0, 0}, qvpoint{kViewWidth, kViewHeight}, qvpoint{0, 0},
                       qvpoint{kViewWidth, kViewHeight});
  }
  DWD_HANDLE document = nullptr;
};

class QuietApplication : public stage2d::CCApplication {
 public:
  bool applicationDidFinishLaunching() override { return true; }
  void applicationDidEnterBackground() override {}
  void applicationWillEnterForeground() override {}
};

void lockView(void* view) {
  if (appkit::isMainThread()) static_cast<stage2d::EAGLView*>(view)->lockContext();
}
void unlockView(void* view) {
  if (appkit::isMainThread()) static_cast<stage2d::EAGLView*>(view)->unlockContext();
}

// A photo with a fine texture everywhere: a reddish ellipse (the subject) on a bluish ground. Premultiplied
// RGBA, opaque.
cv::Mat subjectOnGround() {
  cv::Mat photo(kPhotoHeight, kPhotoWidth, CV_8UC4);
  std::mt19937 random(11);
  std::uniform_int_distribution<int> grain(0, 110);
  for (int y = 0; y < kPhotoHeight; y += 2) {
    for (int x = 0; x < kPhotoWidth; x += 2) {
      const double ex = (x - 160) / 70.0, ey = (y - 130) / 90.0;
      const int g = grain(random);
      const cv::Vec4b c = ex * ex + ey * ey <= 1.0 ? cv::Vec4b(140 + g, 30 + g / 2, 20, 255)
                                                   : cv::Vec4b(20, 50 + g / 2, 120 + g, 255);
      photo(cv::Rect(x, y, 2, 2)).setTo(cv::Scalar(c[0], c[1], c[2], c[3]));
    }
  }
  return photo;
}

class PluginWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    ASSERT_TRUE(window.open(kViewWidth, kViewHeight)) << "needs a display with OpenGL";
    // The user turned the help window off before.
    ASSERT_TRUE(appkit::UserDefaults::standard().setBool(plugin::ImageMattingController::kHideHelpKey, true));
    mainMenu = plugin_test::shellMainMenu();
    appkit::Menu::setMainMenu(mainMenu);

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

    photoPath = dir + "/subject.png";
    const cv::Mat photo = subjectOnGround();
    imageio::Bitmap b;
    b.width = photo.cols;
    b.height = photo.rows;
    b.rgba.assign(photo.data, photo.data + photo.total() * 4);
    std::vector<uint8_t> png;
    ASSERT_TRUE(imageio::encodeImage(b, imageio::EncodeFormat::Png, png, nullptr));
    ASSERT_TRUE(fileio::writeFileAtomically(photoPath, png.data(), png.size(), nullptr));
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

  bool runUntil(const std::function<bool()>& done, double limitSeconds = 240) {
    return appkit::Application::shared().runUntil(done, limitSeconds);
  }
  // The worker has ended a full-size blur (7) since the mark and is idle.
  bool settled(size_t mark) {
    return runUntil([&] {
      std::lock_guard<std::mutex> lock(mutex);
      bool blurred = false;
      for (size_t i = mark; i < ended.size(); ++i) blurred = blurred || ended[i] == 7;
      return blurred && controller->session()->processor().isEndThreadStatus();
    });
  }
  size_t endedCount() {
    std::lock_guard<std::mutex> lock(mutex);
    return ended.size();
  }

  // A photo rectangle as the scribble view and the preview show it (widget pixels, top-left origin).
  cv::Rect onScreen(const cv::Rect& photoRect) {
    const appkit::Rect r = overlay->imageRectInView();
    const double s = r.size.width / kPhotoWidth;
    const double top = overlay->scribbleView().frame().size.height - (r.origin.y + r.size.height);
    return cv::Rect(static_cast<int>(r.origin.x + photoRect.x * s), static_cast<int>(top + photoRect.y * s),
                    static_cast<int>(photoRect.width * s), static_cast<int>(photoRect.height * s));
  }

  // A left-button stroke through photo points, put into the toolkit's queue for the scribble view.
  void stroke(const std::vector<cv::Point>& points) {
    GtkWidget* w = overlay->scribbleView().widget();
    auto at = [&](const cv::Point& p) { return onScreen(cv::Rect(p.x, p.y, 1, 1)).tl(); };
    synth::button(w, GDK_BUTTON_PRESS, 1, at(points.front()).x, at(points.front()).y, ++time);
    for (size_t i = 1; i < points.size(); ++i) {
      const cv::Point a = at(points[i - 1]), b = at(points[i]);
      for (int k = 1; k <= 6; ++k) {
        synth::motion(w, a.x + (b.x - a.x) * k / 6.0, a.y + (b.y - a.y) * k / 6.0, ++time, GDK_BUTTON1_MASK);
        synth::flush();
      }
    }
    synth::button(w, GDK_BUTTON_RELEASE, 1, at(points.back()).x, at(points.back()).y, ++time, GDK_BUTTON1_MASK);
    synth::flush();
  }

  void click(GtkWidget* w) {
    synth::button(w, GDK_BUTTON_PRESS, 1, 10, 10, ++time);
    synth::button(w, GDK_BUTTON_RELEASE, 1, 10, 10, ++time, GDK_BUTTON1_MASK);
    synth::flush();
  }

  std::string dir = testsupport::makeTempFolder("pluginwindowXXXXXX");
  std::string photoPath;
  QuietApplication application;
  scenetest::EngineWindow window;
  stage2d::CCDirector* director = nullptr;
  DocumentLayer* layer = nullptr;
  DWD_HANDLE document = nullptr;
  std::shared_ptr<appkit::Menu> mainMenu;
  std::unique_ptr<plugin::ImageMattingController> controller;
  plugin::PluginOverlay* overlay = nullptr;
  std::mutex mutex;
  std::vector<int> ended;
  guint32 time = 1000;
};

// The widget's pixels as RGBA (what the energy measure reads).
cv::Mat pixelsOf(const synth::ScreenShot& shot) {
  cv::Mat m(shot.height(), shot.width(), CV_8UC4);
  for (int y = 0; y < m.rows; ++y) {
    for (int x = 0; x < m.cols; ++x) {
      const auto p = shot.at(x, y);
      m.at<cv::Vec4b>(y, x) = cv::Vec4b(p[0], p[1], p[2], 255);
    }
  }
  return m;
}

// The photo as the preview would draw it unblurred: scaled into the photo's rectangle with the same filter.
cv::Mat previewOfPhoto(const cv::Mat& photo, const cv::Rect& shown, int width, int height) {
  cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_RGB24, photo.cols, photo.rows);
  cairo_surface_flush(source);
  for (int y = 0; y < photo.rows; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(source) + y * cairo_image_surface_get_stride(source));
    for (int x = 0; x < photo.cols; ++x) {
      const cv::Vec4b p = photo.at<cv::Vec4b>(y, x);
      row[x] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
  }
  cairo_surface_mark_dirty(source);
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(target);
  cairo_translate(cr, shown.x, shown.y);
  cairo_scale(cr, double(shown.width) / photo.cols, double(shown.height) / photo.rows);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_rectangle(cr, 0, 0, photo.cols, photo.rows);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(target);
  cv::Mat m(height, width, CV_8UC4);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(target) + y * cairo_image_surface_get_stride(target));
    for (int x = 0; x < width; ++x) m.at<cv::Vec4b>(y, x) = cv::Vec4b(row[x] >> 16 & 255, row[x] >> 8 & 255, row[x] & 255, 255);
  }
  cairo_surface_destroy(target);
  cairo_surface_destroy(source);
  return m;
}

}  // namespace

TEST_F(PluginWindowTest, MarksGivenInTheWindowShowTheBlurredBackgroundInThePreview) {
  controller = std::make_unique<plugin::ImageMattingController>(document, window.window.get());
  controller->run();
  overlay = dynamic_cast<plugin::PluginOverlay*>(controller->views());
  ASSERT_NE(nullptr, overlay) << "the program's own widgets";
  controller->session()->processor().setCommandObserver([this](int code, bool started) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!started) ended.push_back(code);
  });
  plugin::ImageMattingView& main = overlay->mattingView();
  GtkWidget* scribble = overlay->scribbleView().widget();
  ASSERT_NE(nullptr, overlay->preview());
  GtkWidget* preview = overlay->preview()->view().widget();
  ASSERT_TRUE(runUntil(
      [&] {
        return gtk_widget_get_mapped(scribble) && gtk_widget_get_mapped(preview) &&
               gtk_widget_get_allocated_width(preview) > 100;
      },
      10));
  // The scribble view and, beside it at the same size, the preview; the tools and bars around them.
  EXPECT_EQ(gtk_widget_get_allocated_width(scribble), gtk_widget_get_allocated_width(preview));
  EXPECT_EQ(gtk_widget_get_allocated_height(scribble), gtk_widget_get_allocated_height(preview));
  int sx = 0, sy = 0, px = 0, py = 0;
  GtkWidget* top = gtk_widget_get_toplevel(scribble);
  gtk_widget_translate_coordinates(scribble, top, 0, 0, &sx, &sy);
  gtk_widget_translate_coordinates(preview, top, 0, 0, &px, &py);
  EXPECT_EQ(px, sx + gtk_widget_get_allocated_width(scribble));
  EXPECT_EQ(py, sy);
  EXPECT_TRUE(gtk_widget_get_mapped(main.toolButton(101)->widget()));
  EXPECT_TRUE(gtk_widget_get_mapped(main.radiusSlider().widget()));
  EXPECT_TRUE(gtk_widget_get_mapped(overlay->preview()->view().widget()));
  EXPECT_TRUE(main.hintsVisible());

  appkit::NotificationCenter::defaultCenter().post("openImage", nullptr,
                                                   {{"paths", std::vector<std::string>{photoPath}}});
  ASSERT_TRUE(runUntil([&] { return controller->session()->state().photoLoaded(); }, 30));
  EXPECT_FALSE(main.hintsVisible());
  ASSERT_TRUE(settled(0));
  appkit::Application::shared().runFor(0.5);  // the marker's late segmentation settles too
  ASSERT_TRUE(settled(0));
  ASSERT_EQ(1, controller->session()->state().paintStatus) << "the subject brush is the first tool";
  EXPECT_TRUE(gtk_widget_get_mapped(main.toolButton(201)->widget())) << "the default mode's tools are shown";

  // Subject marks inside the ellipse; then the background brush, pressed in the tool column, and marks
  // around it.
  stroke({{115, 90}, {117, 130}, {118, 170}});
  stroke({{200, 100}, {203, 130}, {205, 165}});
  click(main.toolButton(202)->widget());
  ASSERT_EQ(2, controller->session()->state().paintStatus);
  stroke({{20, 80}, {22, 140}, {25, 200}});
  stroke({{100, 15}, {160, 18}, {220, 20}});
  stroke({{100, 228}, {160, 229}, {220, 230}});
  const size_t mark = endedCount();
  stroke({{280, 20}, {290, 70}, {300, 120}});
  ASSERT_TRUE(settled(mark)) << "the full-size blur followed the last mark";
  appkit::Application::shared().runFor(0.5);  // the preview redraws from the main loop

  // The canvas under the scribble view shows the photo itself; the preview beside it the result.
  synth::ScreenShot canvasShot(scribble), previewShot(preview);
  ASSERT_TRUE(canvasShot.valid());
  ASSERT_TRUE(previewShot.valid());
  const cv::Mat canvasPixels = pixelsOf(canvasShot), previewPixels = pixelsOf(previewShot);
  const appkit::Rect r = overlay->imageRectInView();
  const cv::Rect shown(static_cast<int>(r.origin.x),
                       static_cast<int>(previewShot.height() - (r.origin.y + r.size.height)),
                       static_cast<int>(r.size.width), static_cast<int>(r.size.height));
  const cv::Mat unblurred = previewOfPhoto(subjectOnGround(), shown, previewShot.width(), previewShot.height());
  const struct {
    const char* name;
    cv::Rect patch;  // photo pixels, away from the marks
    bool subject;
  } patches[] = {
      {"ground top left", {30, 30, 50, 40}, false},
      {"ground bottom right", {250, 160, 50, 50}, false},
      {"subject middle", {135, 110, 50, 50}, true},
  };
  for (const auto& p : patches) {
    const cv::Rect r = onScreen(p.patch);
    const double onCanvas = plugin_test::highFrequencyEnergy(canvasPixels, r);
    const double photo = plugin_test::highFrequencyEnergy(unblurred, r);
    const double result = plugin_test::highFrequencyEnergy(previewPixels, r);
    std::printf("%-20s canvas %8.1f photo drawn %8.1f preview %8.1f\n", p.name, onCanvas, photo, result);
    ASSERT_GT(onCanvas, 100.0) << p.name << ": the canvas shows the textured photo";
    // Against the photo as the preview draws it without any blur.
    if (p.subject) {
      EXPECT_GT(result, 0.6 * photo) << p.name;
    } else {
      EXPECT_LT(result, 0.5 * photo) << p.name;
    }
    // The preview shows the photo's colours there, not its empty backing.
    const cv::Scalar mean = cv::mean(previewPixels(r));
    EXPECT_GT(p.subject ? mean[0] : mean[2], 100) << p.name;
  }
  if (HasFailure()) {
    canvasShot.save((std::string(testing::TempDir()) + "/plugin-window-canvas.png").c_str());
    previewShot.save((std::string(testing::TempDir()) + "/plugin-window-preview.png").c_str());
  }
}
