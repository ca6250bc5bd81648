// The plug-in as the program puts it on screen: a host window whose OpenGL view draws a real document, the
// plug-in's controller with its own widgets over it (no stand-ins), a photo arriving through "openImage", marks
// and a tool change given through the toolkit's event queue, and the preview beside the scribble view read back
// from the window's pixels.
#include <gtest/gtest.h>
#include <cairo.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "document/DocumentInterface.h"
#include "engine/scene/CCDirector.h"
#include "kits/gpufilter/FilterContext.h"
#include "kits/imageio/ImageDecoder.h"
#include "plugin/BlurProcessor.h"
#include "plugin/ImageMattingView.h"
#include "plugin/PluginOverlay.h"
#include "plugin/ScribbleSession.h"
#include "plugin/ScribbleState.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/kits/appkit/ScreenShotMat.h"
#include "tests/plugin/HostWindowPictures.h"
#include "tests/plugin/PluginHostWindow.h"
#include "tests/plugin/PreviewFixtures.h"
#include "tests/support/WaitFor.h"

namespace {

constexpr int kPhotoWidth = 320;
constexpr int kPhotoHeight = 240;
constexpr unsigned kGrainSeed = 11;  // the photo's texture

using synth::pixelsOf;
using plugin_test::subjectOnGround;

class PluginWindowTest : public plugin_test::PluginHostWindow {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PluginHostWindow::SetUp());
    photoPath = dir + "/subject.png";
    ASSERT_NO_FATAL_FAILURE(writePng(subjectOnGround(kPhotoWidth, kPhotoHeight, kGrainSeed), photoPath));
  }

  std::string photoPath;
};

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
  ASSERT_NO_FATAL_FAILURE(runPlugin());
  plugin::PluginOverlay* overlay = &this->overlay();
  plugin::ImageMattingView& main = overlay->mattingView();
  GtkWidget* scribble = overlay->scribbleView().widget();
  ASSERT_NE(nullptr, overlay->preview());
  GtkWidget* preview = overlay->preview()->view().widget();
  ASSERT_TRUE(runUntil(
      [&] {
        return gtk_widget_get_mapped(scribble) && gtk_widget_get_mapped(preview) &&
               gtk_widget_get_allocated_width(preview) > 100;
      },
      30));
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

  ASSERT_TRUE(openPhoto(photoPath, cv::Size(kPhotoWidth, kPhotoHeight)));
  EXPECT_FALSE(main.hintsVisible());
  ASSERT_TRUE(settleImport(0));
  ASSERT_EQ(1, session().state().paintStatus) << "the subject brush is the first tool";
  EXPECT_TRUE(gtk_widget_get_mapped(main.toolButton(201)->widget())) << "the default mode's tools are shown";

  // Subject marks inside the ellipse; then the background brush, pressed in the tool column, and marks
  // around it.
  stroke({{115, 90}, {117, 130}, {118, 170}});
  stroke({{200, 100}, {203, 130}, {205, 165}});
  click(main.toolButton(202)->widget());
  ASSERT_EQ(2, session().state().paintStatus);
  stroke({{20, 80}, {22, 140}, {25, 200}});
  stroke({{100, 15}, {160, 18}, {220, 20}});
  stroke({{100, 228}, {160, 229}, {220, 230}});
  const size_t mark = endedCount();
  stroke({{280, 20}, {290, 70}, {300, 120}});
  ASSERT_TRUE(settle(mark)) << "the full-size blur followed the last mark";

  const struct {
    const char* name;
    cv::Rect patch;  // photo pixels, away from the marks
    bool subject;
  } patches[] = {
      {"ground top left", {30, 30, 50, 40}, false},
      {"ground bottom right", {250, 160, 50, 50}, false},
      {"subject middle", {135, 110, 50, 50}, true},
  };
  const appkit::Rect r = overlay->imageRectInView();
  // The photo as the preview draws it without any blur.
  auto unblurredIn = [&](const synth::ScreenShot& previewShot) {
    const cv::Rect shown(static_cast<int>(r.origin.x),
                         static_cast<int>(previewShot.height() - (r.origin.y + r.size.height)),
                         static_cast<int>(r.size.width), static_cast<int>(r.size.height));
    return previewOfPhoto(subjectOnGround(kPhotoWidth, kPhotoHeight, kGrainSeed), shown, previewShot.width(),
                          previewShot.height());
  };
  // The preview redraws from the main loop: wait until it shows the result (the checks below, with their
  // failures, then read the same frame again).
  EXPECT_TRUE(testsupport::waitFor("the preview keeps the subject and blurs the ground", [&](std::string& seen) {
    synth::ScreenShot previewShot(preview);
    if (!previewShot.valid()) return false;
    const cv::Mat previewPixels = pixelsOf(previewShot), unblurred = unblurredIn(previewShot);
    bool ok = true;
    for (const auto& p : patches) {
      const cv::Rect at = onScreen(p.patch);
      const double photo = plugin_test::highFrequencyEnergy(unblurred, at);
      const double result = plugin_test::highFrequencyEnergy(previewPixels, at);
      const cv::Scalar mean = cv::mean(previewPixels(at));
      seen += std::string(p.name) + ": detail " + std::to_string(result) + " of " + std::to_string(photo) + ", mean " +
              std::to_string(int(mean[0])) + "," + std::to_string(int(mean[1])) + "," + std::to_string(int(mean[2])) + "; ";
      ok = ok && (p.subject ? result > 0.6 * photo : result < 0.5 * photo) && (p.subject ? mean[0] : mean[2]) > 100;
    }
    return ok;
  }));

  // The canvas under the scribble view shows the photo itself; the preview beside it the result.
  synth::ScreenShot canvasShot(scribble), previewShot(preview);
  ASSERT_TRUE(canvasShot.valid());
  ASSERT_TRUE(previewShot.valid());
  const cv::Mat canvasPixels = pixelsOf(canvasShot), previewPixels = pixelsOf(previewShot);
  const cv::Mat unblurred = unblurredIn(previewShot);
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
    canvasShot.save((dir + "/plugin-window-canvas.png").c_str());
    previewShot.save((dir + "/plugin-window-preview.png").c_str());
  }
}

namespace {

// The marked pixels of a plug-in layer over the photo's rectangle.
int markedPixels(DWD_HANDLE document, const plugin::ScribbleState& s, int layer) {
  DWD_WaitRefreshed2(document);
  int left = 0, top = 0, width = 0, height = 0;
  if (DWD_GetBoundRect(document, s.imageLayer, &left, &top, &width, &height) != 0 || width <= 0 || height <= 0) return -1;
  std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4);
  if (DWD_PaintLayer_CopyToContinuousMemory(document, layer, DW_RECT{left, top, width, height}, pixels.data()) != 0) {
    return -1;
  }
  int marked = 0;
  for (size_t i = 3; i < pixels.size(); i += 4) marked += pixels[i] != 0;
  return marked;
}

// A saved picture as RGBA (opaque photos: straight and premultiplied agree).
cv::Mat readBack(const std::string& path) {
  imageio::Bitmap b;
  if (!imageio::decodeFile(path, b, imageio::AlphaMode::Straight)) return cv::Mat();
  return cv::Mat(b.height, b.width, CV_8UC4, b.rgba.data()).clone();
}

}  // namespace

// The shell's keys and the edit menu's commands reach the plug-in: Ctrl+Z takes a stroke off the scribble layer
// and Ctrl+Shift+Z puts it back; Copy puts the result on the toolkit's clipboard, where another program reads
// it, and Paste opens that picture as the photo.
TEST_F(PluginWindowTest, KeysUndoAStrokeAndTheCopiedResultIsPastedBackAsThePhoto) {
  ASSERT_NO_FATAL_FAILURE(runPlugin());
  ASSERT_TRUE(openPhoto(photoPath, cv::Size(kPhotoWidth, kPhotoHeight)));
  ASSERT_TRUE(settleImport(0));
  const plugin::ScribbleState& state = session().state();
  auto scribbles = [&] { return markedPixels(document(), state, state.scribbleLayer); };
  ASSERT_EQ(0, scribbles());

  size_t mark = endedCount();
  stroke({{115, 90}, {117, 130}, {118, 170}});
  ASSERT_TRUE(settle(mark));
  const int stroked = scribbles();
  ASSERT_GT(stroked, 100);
  mark = endedCount();
  pressKey(GDK_KEY_z, GDK_CONTROL_MASK);
  ASSERT_TRUE(runUntil([&] { return scribbles() == 0; }, 30)) << "Ctrl+Z undoes the stroke";
  ASSERT_TRUE(settle(mark)) << "the chain runs again without it";
  mark = endedCount();
  pressKey(GDK_KEY_Z, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  ASSERT_TRUE(runUntil([&] { return scribbles() == stroked; }, 30)) << "Ctrl+Shift+Z redoes it";
  ASSERT_TRUE(settle(mark));

  const std::string saved = dir + "/result.png";
  mainView().dealSaveImage(saved);
  const cv::Mat result = readBack(saved);
  ASSERT_EQ(cv::Size(kPhotoWidth, kPhotoHeight), result.size());
  mainView().onCopyToClipboard();
  GdkPixbuf* copied = gtk_clipboard_wait_for_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  ASSERT_NE(nullptr, copied);
  ASSERT_EQ(kPhotoWidth, gdk_pixbuf_get_width(copied));
  ASSERT_EQ(kPhotoHeight, gdk_pixbuf_get_height(copied));
  int largest = 0;
  const int channels = gdk_pixbuf_get_n_channels(copied), stride = gdk_pixbuf_get_rowstride(copied);
  for (int y = 0; y < kPhotoHeight; ++y) {
    const guchar* row = gdk_pixbuf_get_pixels(copied) + y * stride;
    for (int x = 0; x < kPhotoWidth; ++x) {
      for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(int(row[x * channels + c]) - result.at<cv::Vec4b>(y, x)[c]));
    }
  }
  g_object_unref(copied);
  EXPECT_EQ(0, largest) << "the clipboard holds what save writes";

  mark = endedCount();
  mainView().onPaste();
  ASSERT_TRUE(runUntil(
      [&] {
        const std::string& p = state.imagePath;
        return p.size() > 11 && p.compare(p.size() - 11, 11, "/pasted.png") == 0;
      },
      30))
      << state.imagePath;
  EXPECT_EQ(kPhotoWidth, state.imageWidth);
  EXPECT_EQ(kPhotoHeight, state.imageHeight);
  EXPECT_EQ(0.0, cv::norm(readBack(state.imagePath), result, cv::NORM_INF)) << "the pasted photo is the result";
  EXPECT_EQ(0, scribbles()) << "a new photo starts without marks";
  ASSERT_TRUE(settle(mark));
}

// Photos of one or a few pixels run the whole chain: import, the start-up blurs, a mark and its chain, a save.
TEST_F(PluginWindowTest, TinyPhotosRunTheWholeChain) {
  ASSERT_NO_FATAL_FAILURE(runPlugin());
  for (cv::Size size : {cv::Size(1, 1), cv::Size(1, 9), cv::Size(3, 2)}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    const std::string path = dir + "/tiny-" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".png";
    ASSERT_NO_FATAL_FAILURE(writePng(plugin_test::texturedPhoto(size.width, size.height), path));
    size_t mark = endedCount();
    ASSERT_TRUE(openPhoto(path, size));
    ASSERT_TRUE(settle(mark));
    mark = endedCount();
    stroke({{0, 0}, {size.width - 1, size.height - 1}});
    ASSERT_TRUE(settle(mark)) << "the mark's chain ends with the full-size blur";
    const std::string saved = dir + "/tiny-result.png";
    mainView().dealSaveImage(saved);
    EXPECT_EQ(size, readBack(saved).size());
  }
}

// The shell destroys the plug-in when its window closes, whatever the worker does: here while the full-size
// blur of a large photo runs on the worker's own GL context. The worker is joined before the views go (ASan
// watches), its context goes with its thread, and the host keeps drawing.
TEST_F(PluginWindowTest, DestroyingThePluginDuringTheGpuPassJoinsTheWorker) {
  // The GPU's pass, whichever path this machine's renderer would give the blur.
  struct ForceGpu {
    const char* const before = std::getenv("QUELLANE_BLUR_PATH");
    const std::string kept = before ? before : "";
    ForceGpu() { setenv("QUELLANE_BLUR_PATH", "gpu", 1); }
    ~ForceGpu() { before ? setenv("QUELLANE_BLUR_PATH", kept.c_str(), 1) : unsetenv("QUELLANE_BLUR_PATH"); }
  } forceGpu;
  const int contextsBefore = gpufilter::FilterContext::liveCount();
  ASSERT_NO_FATAL_FAILURE(runPlugin());
  cv::Mat large;
  cv::resize(subjectOnGround(kPhotoWidth, kPhotoHeight, kGrainSeed), large, cv::Size(1472, 1104), 0, 0,
             cv::INTER_NEAREST);
  const std::string path = dir + "/large.png";
  ASSERT_NO_FATAL_FAILURE(writePng(large, path));
  ASSERT_TRUE(openPhoto(path, large.size()));
  ASSERT_TRUE(runUntil([&] { return startedSince(0, 7); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // into the pass; its hand-off waits for this thread
  ASSERT_FALSE(endedSince(0, 7)) << "the full-size blur still runs";
  EXPECT_EQ(contextsBefore + 1, gpufilter::FilterContext::liveCount()) << "the worker filters in a context of its own";
  destroyPlugin();
  EXPECT_EQ(contextsBefore, gpufilter::FilterContext::liveCount()) << "the worker's context went with it";
  // A host at rest draws nothing: it is alive when what it is asked to show again is drawn.
  const int frames = canvasFrames();
  EXPECT_TRUE(runUntil(
      [&] {
        stage2d::CCDirector::requestRedraw();
        return canvasFrames() > frames + 5;
      },
      30))
      << "the host goes on drawing";
}
