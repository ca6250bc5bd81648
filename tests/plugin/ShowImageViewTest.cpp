#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "kits/appkit/Application.h"
#include "kits/appkit/MainThread.h"
#include "kits/appkit/NotificationCenter.h"
#include "kits/appkit/Pasteboard.h"
#include "kits/coreimage/CIFilter.h"
#include "kits/gpufilter/FilterContext.h"
#include "kits/imageio/ImageDecoder.h"
#include "plugin/BlurLevelMap.h"
#include "plugin/ShowImageView.h"
#include "tests/plugin/PreviewFixtures.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

namespace {

using namespace plugin;
using namespace plugin_test;

cv::Mat matOf(const imageio::Bitmap& b) {
  return cv::Mat(b.height, b.width, CV_8UC4, const_cast<uint8_t*>(b.rgba.data())).clone();
}

class ShowImageViewTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(appkit::Application::shared().initialize()) << "needs a display"; }
  void SetUp() override {
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 150);
    replaceView();
  }
  void TearDown() override {
    gtk_container_remove(GTK_CONTAINER(window), view->widget());
    view.reset();
    gtk_widget_destroy(window);
    appkit::drainMainThreadTasks();
  }
  // A new preview, shown in the window (so its redraws really happen).
  void replaceView() {
    if (view) gtk_container_remove(GTK_CONTAINER(window), view->widget());
    view = std::make_unique<ShowImageView>();
    gtk_container_add(GTK_CONTAINER(window), view->widget());
    gtk_widget_show_all(window);
    view->changeImageRect(appkit::Rect(10, 20, 120, 80));
  }
  // Waits until the main loop has drawn what a pass asked for, with its picture composed.
  ::testing::AssertionResult redrawn() {
    return testsupport::waitFor("the asked redraw", [&] { return !view->isRefreshing() && !view->isComposing(); });
  }
  // The RGB the window shows at a point of the preview (bottom-left origin).
  cv::Vec3b shownAt(int x, int yFromBottom) {
    const int h = gtk_widget_get_allocated_height(view->widget());
    GdkPixbuf* p = gdk_pixbuf_get_from_window(gtk_widget_get_window(view->widget()), x, h - 1 - yFromBottom, 1, 1);
    if (!p) return cv::Vec3b();
    const guchar* c = gdk_pixbuf_get_pixels(p);
    const cv::Vec3b rgb(c[0], c[1], c[2]);
    g_object_unref(p);
    return rgb;
  }
  // Waits until the preview shows `rgb` at a point (bottom-left origin).
  ::testing::AssertionResult shows(const std::string& what, int x, int yFromBottom, cv::Vec3b rgb) {
    return testsupport::waitFor(what, [&](std::string& seen) {
      const cv::Vec3b now = shownAt(x, yFromBottom);
      seen = "rgb(" + std::to_string(now[0]) + ", " + std::to_string(now[1]) + ", " + std::to_string(now[2]) + ")";
      return now == rgb;
    });
  }

  // The photo as both images, as an import gives it; the filter is asked for on the next main-loop pass and
  // made on its own thread.
  void importPhoto(const cv::Mat& photo, int metrics = 2) {
    view->setImageSize(photo.cols, photo.rows);
    view->setBlurMetrics(metrics);
    view->setImage(share(photo));
    view->setBGImage(share(photo));
    appkit::drainMainThreadTasks();
    view->waitForSubjectFilter();
  }

  // A level map of the photo's working size with level 5 everywhere (no marks).
  void buildLevels(BlurLevelMap& levels, int w, int h) {
    cv::Mat labels(h, w, CV_32SC1, cv::Scalar(1));
    cv::Mat markers = cv::Mat::zeros(h, w, CV_8UC1);
    levels.build(labels, markers, 1, w, h);
  }

  // Runs a pass on a worker thread while the main thread serves its hand-off.
  bool pass(bool fast, const BlurLevelMap& levels, std::function<void()> duringPass = {}) {
    std::atomic<bool> done{false};
    bool handed = false;
    std::thread worker([&] {
      handed = view->dealBlurBackgroundImage(fast, levels);
      gpufilter::FilterContext::releaseForThisThread();
      done = true;
    });
    if (duringPass) duringPass();
    appkit::waitOnMainThread([&] { return done.load(); });
    worker.join();
    return handed;
  }

  GtkWidget* window = nullptr;
  std::unique_ptr<ShowImageView> view;
};

TEST_F(ShowImageViewTest, ANewSubjectIsSharpenedAndFiltersStackUntilNull) {
  // No subject yet: the pop-up names no filter (its first item, "Null", is no word for a user).
  EXPECT_EQ(view->filterPopUp().titleOfSelectedItem(), "");
  EXPECT_FALSE(view->filterPopUp().isEnabled());
  const cv::Mat photo = texturedPhoto(96, 64);
  importPhoto(photo);
  EXPECT_EQ(view->currentFilterIndex(), 1);
  EXPECT_TRUE(view->filterPopUp().isEnabled());
  EXPECT_EQ(view->filterParamPopUp().itemTitles(), std::vector<std::string>{"Sharpness"});
  EXPECT_EQ(view->filterSlider().minValue(), 0.0);
  EXPECT_EQ(view->filterSlider().maxValue(), 5.0);
  EXPECT_EQ(view->filterSlider().doubleValue(), 2.0);
  const cv::Rect all(0, 0, 96, 64);
  const SharedImage sharpened = view->shownSubject();
  EXPECT_GT(highFrequencyEnergy(*sharpened, all), 1.2 * highFrequencyEnergy(photo, all));
  std::vector<cv::Mat> ch;
  cv::split(*sharpened, ch);
  EXPECT_EQ(cv::countNonZero(ch[3] != 255), 0) << "alpha untouched";

  view->setForegroundFilter(1);  // already applied: nothing happens
  EXPECT_EQ(view->shownSubject(), sharpened);

  // Unsharp mask after sharpen works on the sharpened subject.
  view->setForegroundFilter(2);
  view->waitForSubjectFilter();
  auto unsharp = coreimage::CIFilter::filterWithName("CIUnsharpMask");
  unsharp->setInputImage(coreimage::CIImage::withPremultipliedRGBA(sharpened->data, 96, 64, sharpened->step));
  const cv::Mat stacked = unsharp->outputImage()->pixels();
  EXPECT_LE(cv::norm(*view->shownSubject(), stacked, cv::NORM_INF), 1.0);
  EXPECT_EQ(view->filterParamPopUp().itemTitles(), (std::vector<std::string>{"Radius", "Intensity"}));

  // The slider changes the live filter without stacking: its default again gives the same picture.
  view->setForegroundFilterSlider(8.0f);
  view->waitForSubjectFilter();
  EXPECT_GT(cv::norm(*view->shownSubject(), stacked, cv::NORM_INF), 1.0);
  view->setForegroundFilterSlider(2.5f);
  view->waitForSubjectFilter();
  EXPECT_LE(cv::norm(*view->shownSubject(), stacked, cv::NORM_INF), 1.0);
  view->setForegroundFilterPara(1);
  EXPECT_EQ(view->filterSlider().maxValue(), 2.0);
  EXPECT_FLOAT_EQ(view->filterSlider().floatValue(), 0.5f);

  view->setForegroundFilter(0);
  EXPECT_EQ(cv::norm(*view->shownSubject(), photo, cv::NORM_INF), 0.0) << "Null restores the subject exactly";
  EXPECT_FALSE(view->filterSlider().isEnabled());
}

// The subject is filtered on a thread of its own. A subject it hands back for a request that a newer one has
// superseded meanwhile is never shown, not even until the newer one's comes: the subject shown before stays.
TEST_F(ShowImageViewTest, AFilteredSubjectSupersededWhileItWasMadeIsNeverShown) {
  // Large enough that the newer request is still being filtered when the superseded picture arrives.
  const int w = 640, h = 420;
  const cv::Mat photo = texturedPhoto(w, h), subject = cutOut(photo, cv::Rect(60, 50, 300, 260));
  const cv::Mat other = cutOut(texturedPhoto(w, h, 11), cv::Rect(200, 100, 300, 260));
  // The filters run directly, as the preview's thread runs them.
  auto filtered = [](const cv::Mat& in, const char* name, const char* key = nullptr, float value = 0) {
    auto f = coreimage::CIFilter::filterWithName(name);
    f->setInputImage(coreimage::CIImage::withPremultipliedRGBA(in.data, in.cols, in.rows, in.step));
    if (key) f->setValue(key, value);
    return f->outputImage()->pixels().clone();
  };
  const cv::Mat sharpened = filtered(subject, "CISharpenLuminance");
  struct Route {
    const char* name;
    std::function<void()> supersede;
    cv::Mat shownAfter;
  } routes[] = {
      {"a new subject", [&] { view->setImage(share(other)); }, filtered(other, "CISharpenLuminance")},
      {"another filter", [&] { view->setForegroundFilter(2); }, filtered(sharpened, "CIUnsharpMask")},
      {"the slider", [&] { view->setForegroundFilterSlider(4.5f); },
       filtered(subject, "CISharpenLuminance", "inputSharpness", 4.5f)},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    replaceView();
    importPhoto(photo);
    const SharedImage before = view->shownSubject();
    // A new subject, sharpened on the filter thread; its picture is on its way to the main thread when the
    // user supersedes it.
    view->setImage(share(subject));
    appkit::drainMainThreadTasks();
    while (!view->subjectFilterIdle()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    route.supersede();
    // Every subject shown from now on: the superseded one's picture arrives first.
    std::vector<SharedImage> shown;
    auto look = [&] {
      if (view->shownSubject() != (shown.empty() ? before : shown.back())) shown.push_back(view->shownSubject());
      return !view->isFiltering();
    };
    appkit::drainMainThreadTasks();
    look();
    ASSERT_TRUE(testsupport::waitFor("the newer subject", look));
    EXPECT_EQ(shown.size(), 1u) << "the superseded subject came through";
    EXPECT_EQ(cv::norm(*view->shownSubject(), route.shownAfter, cv::NORM_INF), 0.0);
  }
}

// A new photo never shows under the previous photo's subject, nor unfiltered: the preview keeps the previous
// pair until the new subject is filtered, and a blur of the new photo that comes meanwhile waits with it.
TEST_F(ShowImageViewTest, ANewPhotoShowsOnlyOnceItsSubjectIsFiltered) {
  importPhoto(texturedPhoto(96, 64));
  const SharedImage subject = view->shownSubject(), background = view->shownBackground();
  const SharedImage next = share(texturedPhoto(96, 64, 9)), blurred = share(texturedPhoto(96, 64, 10));
  view->setImage(next);
  view->setBGImage(next);
  view->setBgCGImage(blurred, view->stopGeneration());
  EXPECT_TRUE(view->shownSubject() == subject && view->shownBackground() == background);
  view->waitForSubjectFilter();
  EXPECT_TRUE(view->shownBackground() == blurred);
  EXPECT_GT(highFrequencyEnergy(*view->shownSubject(), cv::Rect(0, 0, 96, 64)),
            1.2 * highFrequencyEnergy(*next, cv::Rect(0, 0, 96, 64)));
}

TEST_F(ShowImageViewTest, FlatSubjectStaysFlatUnderSharpen) {
  cv::Mat flat(40, 30, CV_8UC4, cv::Scalar(90, 120, 150, 255));
  importPhoto(flat);
  EXPECT_LE(cv::norm(*view->shownSubject(), flat, cv::NORM_INF), 1.0);
}

TEST_F(ShowImageViewTest, BlurPassesBlurTheBackgroundOnlyAndKeepTheSubject) {
  const cv::Mat photo = texturedPhoto(160, 120);
  const cv::Rect subject(50, 30, 60, 60);
  importPhoto(photo);
  view->setImage(share(cutOut(photo, subject)));
  appkit::drainMainThreadTasks();
  view->setForegroundFilter(0);
  std::atomic<bool> noStop{false};
  BlurLevelMap map(noStop);
  buildLevels(map, 80, 60);
  for (bool fast : {true, false}) {
    SCOPED_TRACE(fast ? "fast" : "full");
    ASSERT_TRUE(pass(fast, map));
    const SharedImage bg = view->shownBackground();
    ASSERT_EQ(bg->size(), photo.size());
    EXPECT_LT(highFrequencyEnergy(*bg, cv::Rect(0, 0, 40, 40)), 0.5 * highFrequencyEnergy(photo, cv::Rect(0, 0, 40, 40)));
    imageio::Bitmap composed;
    ASSERT_TRUE(view->composedImage(composed));
    const cv::Mat c = matOf(composed);
    EXPECT_EQ(cv::norm(c(subject), photo(subject), cv::NORM_INF), 0.0) << "the subject stays sharp";
    EXPECT_TRUE(view->isRefreshing()) << "a redraw is asked of the main loop";
    EXPECT_TRUE(redrawn());
  }
}

TEST_F(ShowImageViewTest, FastPassReadsEachNewSubjectAfresh) {
  // The fast pass scales the subject's matte into matrices the view keeps: after a pass under another subject,
  // a subject's pass gives the background its first pass gave.
  const cv::Mat photo = texturedPhoto(160, 120);
  importPhoto(photo);
  view->setForegroundFilter(0);
  std::atomic<bool> noStop{false};
  BlurLevelMap map(noStop);
  buildLevels(map, 80, 60);
  const SharedImage left = share(cutOut(photo, cv::Rect(10, 20, 50, 70)));
  const SharedImage right = share(cutOut(photo, cv::Rect(90, 30, 60, 60)));
  view->setImage(left);
  ASSERT_TRUE(pass(true, map));
  const cv::Mat first = view->shownBackground()->clone();
  view->setImage(right);
  ASSERT_TRUE(pass(true, map));
  EXPECT_GT(cv::norm(*view->shownBackground(), first, cv::NORM_INF), 0.0) << "the subjects blur differently";
  view->setImage(left);
  ASSERT_TRUE(pass(true, map));
  EXPECT_EQ(cv::norm(*view->shownBackground(), first, cv::NORM_INF), 0.0);
}

TEST_F(ShowImageViewTest, StoppedPassesHandNothingOver) {
  const cv::Mat photo = texturedPhoto(1472, 981);
  importPhoto(photo);
  std::atomic<bool> noStop{false};
  BlurLevelMap map(noStop);
  buildLevels(map, 368, 245);
  const SharedImage before = view->shownBackground();

  // A stop while the full pass runs: no background, no redraw.
  ASSERT_TRUE(redrawn());
  EXPECT_FALSE(pass(false, map, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    view->stopThread(true);
  }));
  EXPECT_EQ(view->shownBackground(), before);
  EXPECT_FALSE(view->isRefreshing());

  // A background of a pass begun before a stop arrives after the stop was lifted: still dropped.
  const std::uint64_t old = view->stopGeneration();
  view->stopThread(true);
  view->stopThread(false);
  view->setBgCGImage(share(photo), old);
  EXPECT_EQ(view->shownBackground(), before);
  view->setBgCGImage(share(photo), view->stopGeneration());
  EXPECT_NE(view->shownBackground(), before);
}

TEST_F(ShowImageViewTest, TinyPhotosRunBothPasses) {
  std::atomic<bool> noStop{false};
  for (cv::Size s : {cv::Size(1, 1), cv::Size(1, 9), cv::Size(3, 2)}) {
    SCOPED_TRACE(s);
    replaceView();
    importPhoto(texturedPhoto(s.width, s.height), 2);
    BlurLevelMap map(noStop);
    buildLevels(map, s.width, s.height);
    const bool reducedExists = s.width / 2 > 0 && s.height / 2 > 0;
    EXPECT_EQ(pass(true, map), reducedExists) << "a reduced side of 0 skips the fast pass";
    EXPECT_TRUE(pass(false, map));
    EXPECT_EQ(view->shownBackground()->size(), s);
  }
  view->setBlurMetrics(0);
  EXPECT_EQ(view->blurMetrics(), 1) << "the reduction never falls below 1";
}

TEST_F(ShowImageViewTest, SavesEveryFormatAndAFailedSaveKeepsTheOldFile) {
  // Photo-like detail (no pixel noise, which no JPEG keeps).
  cv::Mat photo;
  cv::GaussianBlur(texturedPhoto(120, 80), photo, cv::Size(0, 0), 1.2);
  importPhoto(photo);
  view->setForegroundFilter(0);
  imageio::Bitmap composed;
  ASSERT_TRUE(view->composedImage(composed));
  const cv::Mat expected = matOf(composed);
  const std::string dir = testsupport::makeTempFolder("saveXXXXXX");
  struct Case { const char* ext; double maxInf; } exact[] = {{"png", 0}, {"bmp", 0}, {"tiff", 0}};
  for (const auto& c : exact) {
    const std::string path = dir + "/out." + c.ext;
    std::string error;
    ASSERT_TRUE(view->saveImage(path, &error)) << error;
    imageio::Bitmap back;
    ASSERT_TRUE(imageio::decodeFile(path, back, imageio::AlphaMode::Premultiplied));
    EXPECT_EQ(cv::norm(matOf(back), expected, cv::NORM_INF), c.maxInf) << c.ext;
  }
  {
    imageio::Bitmap back;
    ASSERT_TRUE(view->saveImage(dir + "/out.jpg"));
    ASSERT_TRUE(imageio::decodeFile(dir + "/out.jpg", back, imageio::AlphaMode::Premultiplied));
    EXPECT_GE(cv::PSNR(matOf(back), expected), 33.0);
  }
  {
    imageio::Bitmap back;
    ASSERT_TRUE(view->saveImage(dir + "/out.gif"));
    ASSERT_TRUE(imageio::decodeFile(dir + "/out.gif", back, imageio::AlphaMode::Premultiplied));
    std::set<uint32_t> colours;
    for (size_t i = 0; i < back.rgba.size(); i += 4) colours.insert(back.rgba[i] | back.rgba[i + 1] << 8 | back.rgba[i + 2] << 16);
    EXPECT_LE(colours.size(), 256u);
    cv::Mat diff;
    cv::absdiff(matOf(back), expected, diff);
    const cv::Scalar m = cv::mean(diff);
    EXPECT_LE((m[0] + m[1] + m[2]) / 3, 12.0);
  }
  {
    // Every spelling of an extension, in any case, gives its format; a name that spells none is PNG.
    const std::pair<const char*, std::string> spelled[] = {
        {"upper.JPG", "\xFF\xD8\xFF"}, {"long.jpeg", "\xFF\xD8\xFF"}, {"short.TIF", "II*"}, {"other.xyz", "\x89PN"}};
    for (const auto& [name, magic] : spelled) {
      ASSERT_TRUE(view->saveImage(dir + "/" + name));
      EXPECT_EQ(testsupport::readFile(dir + "/" + name).substr(0, 3), magic.substr(0, 3)) << name;
    }
  }
  // A folder that is a file: nothing can be written there, whatever the user's rights.
  const std::string old = testsupport::readFile(dir + "/out.png");
  testsupport::removeTree(dir + "/blocked");
  { std::ofstream(dir + "/blocked") << "a file"; }
  std::string error;
  EXPECT_FALSE(view->saveImage(dir + "/blocked/out.png", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(testsupport::readFile(dir + "/out.png"), old);

  ShowImageView empty;
  EXPECT_FALSE(empty.saveImage(dir + "/never.png", &error));
  EXPECT_FALSE(empty.copyToClipboard());
  testsupport::removeTree(dir);
}

TEST_F(ShowImageViewTest, CopyPutsTheComposedPictureOnTheClipboard) {
  const cv::Mat photo = texturedPhoto(50, 40);
  importPhoto(photo);
  ASSERT_TRUE(view->copyToClipboard());
  imageio::Bitmap composed, back;
  ASSERT_TRUE(view->composedImage(composed));
  ASSERT_TRUE(appkit::Pasteboard::general().readImage(back));
  EXPECT_EQ(cv::norm(matOf(back), matOf(composed), cv::NORM_INF), 0.0);
}

TEST_F(ShowImageViewTest, MetricsSliderAsksForBothBlurs) {
  int asked = 0;
  auto id = appkit::NotificationCenter::defaultCenter().addObserver(
      nullptr, "blurBackgroundSmallAndBig", nullptr, [&](const appkit::Notification&) { ++asked; });
  view->blurMetricsSlider().performSetValue(4.4);
  appkit::NotificationCenter::defaultCenter().removeObserver(id);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(view->blurMetrics(), 4);
  EXPECT_EQ(view->blurMetricsSlider().minValue(), 1.0);
  EXPECT_EQ(view->blurMetricsSlider().maxValue(), 10.0);
}

// What the user sees: the background, then the subject over it, in the photo's rectangle (bottom-left origin).
TEST_F(ShowImageViewTest, DrawsTheSubjectOverTheBackgroundInTheImageRect) {
  cv::Mat photo(40, 60, CV_8UC4, cv::Scalar(220, 30, 30, 255));
  cv::Mat subject = cv::Mat::zeros(40, 60, CV_8UC4);
  subject(cv::Rect(20, 10, 20, 20)).setTo(cv::Scalar(20, 200, 40, 255));
  view->setImageSize(60, 40);
  view->setBGImage(share(photo));
  view->setImage(share(subject));
  appkit::drainMainThreadTasks();
  view->setForegroundFilter(0);
  view->changeImageRect(appkit::Rect(10, 20, 120, 80));  // twice the photo's size
  ASSERT_TRUE(shows("the subject in the middle", 10 + 60, 20 + 40, cv::Vec3b(20, 200, 40)));
  const int h = gtk_widget_get_allocated_height(view->widget());
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(view->widget()), 0, 0,
                                               gtk_widget_get_allocated_width(view->widget()), h);
  ASSERT_NE(shot, nullptr);
  auto at = [&](int x, int yFromBottom) {
    const int y = h - 1 - yFromBottom;
    const guchar* p = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) + x * gdk_pixbuf_get_n_channels(shot);
    return cv::Vec3b(p[0], p[1], p[2]);
  };
  EXPECT_EQ(at(14, 24), cv::Vec3b(220, 30, 30)) << "background inside the rectangle";
  EXPECT_EQ(at(10 + 60, 20 + 40), cv::Vec3b(20, 200, 40)) << "subject in the middle";
  EXPECT_NE(at(5, 24), cv::Vec3b(220, 30, 30)) << "nothing left of the rectangle";
  EXPECT_NE(at(14, 105), cv::Vec3b(220, 30, 30)) << "nothing above it";
  g_object_unref(shot);
}

// The preview keeps its drawing between paints: a new background or a moved rectangle must still show at once.
TEST_F(ShowImageViewTest, RedrawsWhenTheBackgroundOrTheRectangleChanges) {
  const cv::Mat red(40, 60, CV_8UC4, cv::Scalar(220, 30, 30, 255)), blue(40, 60, CV_8UC4, cv::Scalar(30, 40, 210, 255));
  view->setImageSize(60, 40);
  view->setBGImage(share(red));
  view->setImage(share(cv::Mat(cv::Mat::zeros(40, 60, CV_8UC4))));
  appkit::drainMainThreadTasks();
  view->setForegroundFilter(0);
  view->changeImageRect(appkit::Rect(10, 20, 60, 40));
  ASSERT_TRUE(shows("the red background", 40, 40, cv::Vec3b(220, 30, 30)));

  view->setBgCGImage(share(blue), view->stopGeneration());
  EXPECT_TRUE(shows("the new background", 40, 40, cv::Vec3b(30, 40, 210)));

  view->changeImageRect(appkit::Rect(100, 20, 60, 40));
  EXPECT_TRUE(shows("the new place", 130, 40, cv::Vec3b(30, 40, 210)));
  EXPECT_NE(shownAt(40, 40), cv::Vec3b(30, 40, 210)) << "the old place is left";
}

// The preview's picture is composed away from the window's paint: right after the photo moves (or grows with the
// view), while the new picture is still on its way, the pane shows the previous one where the photo now lies,
// then the new one.
TEST_F(ShowImageViewTest, AfterAMoveThePaneShowsThePreviousPictureAtTheNewPlaceUntilTheNewOneComes) {
  const cv::Mat red(40, 60, CV_8UC4, cv::Scalar(220, 30, 30, 255)), blue(40, 60, CV_8UC4, cv::Scalar(30, 40, 210, 255));
  const cv::Vec3b panel(18, 18, 18), redShown(220, 30, 30), blueShown(30, 40, 210);
  view->setImageSize(60, 40);
  view->setImage(share(cv::Mat(cv::Mat::zeros(40, 60, CV_8UC4))));
  appkit::drainMainThreadTasks();
  view->setForegroundFilter(0);
  struct Case {
    const char* what;
    appkit::Rect rect;  // from (10, 20, 60, 40)
    int x, y;           // a point (bottom-left origin) of the new place outside the old one
    int oldX;           // a point at y = 24 of the old place outside the new one
  };
  const Case cases[] = {
      {"moved", appkit::Rect(100, 20, 60, 40), 150, 24, 40},
      {"grown", appkit::Rect(5, 15, 120, 80), 110, 85, -1},
  };
  for (const Case& c : cases) {
    view->setBGImage(share(red));
    view->changeImageRect(appkit::Rect(10, 20, 60, 40));
    ASSERT_TRUE(shows(std::string(c.what) + ": the photo before", 40, 40, redShown));
    ASSERT_TRUE(testsupport::waitFor("the picture composed", [&] { return !view->isComposing(); }));

    view->holdPictures(true);
    view->setBgCGImage(share(blue), view->stopGeneration());
    view->changeImageRect(c.rect);
    view->refresh();
    EXPECT_TRUE(shows(std::string(c.what) + ": the previous picture at the new place", c.x, c.y, redShown));
    EXPECT_TRUE(view->isComposing()) << c.what;
    if (c.oldX >= 0) {
      EXPECT_EQ(shownAt(c.oldX, 24), panel) << c.what << ": the old place is left";
    }

    view->holdPictures(false);
    EXPECT_TRUE(shows(std::string(c.what) + ": the new picture", c.x, c.y, blueShown));
    EXPECT_FALSE(view->isComposing()) << c.what;
    if (c.oldX >= 0) {
      EXPECT_EQ(shownAt(c.oldX, 24), panel) << c.what << ": the old place is left";
    }
  }
}

// The pictures kept between paints are as large as the part of the photo's rectangle that shows, whatever the
// view's size: the panel round the photo costs no picture.
TEST_F(ShowImageViewTest, KeepsPicturesOfThePartOfThePhotoThatShowsOnly) {
  const cv::Mat red(40, 60, CV_8UC4, cv::Scalar(220, 30, 30, 255));
  view->setImageSize(60, 40);
  view->setBGImage(share(red));
  view->setImage(share(cv::Mat(cv::Mat::zeros(40, 60, CV_8UC4))));
  appkit::drainMainThreadTasks();
  view->setForegroundFilter(0);
  const cv::Vec3b panel(18, 18, 18);  // the backing panel
  struct Case {
    const char* what;
    appkit::Rect rect;
    int x;             // a point at y = 40 (bottom-left origin) that the case's rectangle changes
    bool photoThere;   // the photo shows at it, or the panel
    size_t bytes;      // three pictures (two images, the preview) of the part that shows
  };
  const Case cases[] = {
      {"inside the view", appkit::Rect(10, 20, 60, 40), 40, true, 3 * 60 * 40 * 4},
      {"half out on the left", appkit::Rect(-30, 20, 60, 40), 5, true, 3 * 30 * 40 * 4},
      {"out on the right", appkit::Rect(300, 20, 60, 40), 15, false, 0},
  };
  for (const Case& c : cases) {
    view->changeImageRect(c.rect);
    ASSERT_TRUE(shows(c.what, c.x, 40, c.photoThere ? cv::Vec3b(220, 30, 30) : panel));
    ASSERT_TRUE(testsupport::waitFor("the picture composed", [&] { return !view->isComposing(); })) << c.what;
    EXPECT_EQ(view->pictureBytes(), c.bytes) << c.what;
    EXPECT_EQ(shownAt(190, 140), panel) << c.what << ": the panel round the photo";
  }
}

}  // namespace

namespace {

// A photo of 10-pixel cells, each of its own colour, so that a point on screen tells which part of the photo
// shows there.
cv::Vec3b cellColour(int x, int y) { return cv::Vec3b(uchar(x / 10 * 8), uchar(y / 10 * 12), 128); }

}  // namespace

// Zoomed in, the photo shows where its rectangle puts it, as far in as the view lets the user go: at 32x its
// whole place is past the toolkit's largest picture, and only the part on screen is drawn.
TEST_F(ShowImageViewTest, ShowsThePhotoAtEveryZoom) {
  cv::Mat photo(200, 1100, CV_8UC4);  // at 32x wider than the toolkit's largest picture
  for (int y = 0; y < photo.rows; ++y)
    for (int x = 0; x < photo.cols; ++x) {
      const cv::Vec3b c = cellColour(x, y);
      photo.at<cv::Vec4b>(y, x) = cv::Vec4b(c[0], c[1], c[2], 255);
    }
  view->setImageSize(photo.cols, photo.rows);
  view->setBGImage(share(photo));
  view->setImage(share(cv::Mat(cv::Mat::zeros(photo.rows, photo.cols, CV_8UC4))));
  appkit::drainMainThreadTasks();
  view->setForegroundFilter(0);
  const int w = gtk_widget_get_allocated_width(view->widget()), h = gtk_widget_get_allocated_height(view->widget());
  // The photo's point (155, 105), a cell's middle, at the view's middle; a point 48 view pixels to the right
  // (or down) lies 48 / zoom photo pixels to the right (or down) of it: in the next cell at 4x and 8x, in the
  // same at 32x.
  for (int zoom : {4, 8, 32}) {
    const int left = w / 2 - 155 * zoom, top = h / 2 - 105 * zoom;
    view->changeImageRect(appkit::Rect(left, h - top - 200 * zoom, 1100 * zoom, 200 * zoom));
    // The view redraws a moment after its rectangle changes: wait for all three points of this zoom.
    const cv::Vec3b want[3] = {cellColour(155, 105), cellColour(155 + 48 / zoom, 105), cellColour(155, 105 + 48 / zoom)};
    EXPECT_TRUE(testsupport::waitFor("the photo at " + std::to_string(zoom) + "x", [&](std::string& seen) {
      const cv::Vec3b got[3] = {shownAt(w / 2, h - 1 - h / 2), shownAt(w / 2 + 48, h - 1 - h / 2),
                                shownAt(w / 2, h - 1 - (h / 2 + 48))};
      seen.clear();
      for (const cv::Vec3b& g : got)
        seen += "(" + std::to_string(g[0]) + "," + std::to_string(g[1]) + "," + std::to_string(g[2]) + ") ";
      return got[0] == want[0] && got[1] == want[1] && got[2] == want[2];
    }));
  }
}
