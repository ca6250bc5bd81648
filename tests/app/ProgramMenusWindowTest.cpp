// The program started in this process as main starts it (app::run, with a photo as its argument, private
// folders and D-Bus), worked through its menus as a user works them: zooming, moving the view and fitting the
// photo to a window of another size (another size, full screen and back) give Undo no step at the import;
// Window › Move Canvas in each direction keeps the marker and the preview on the photo; a mark taken back and
// brought back with Document › Undo and Redo takes the preview with it, and undo stops at the photo's import;
// the same view changes between the undo and the redo neither take the redo away nor let undo past the import;
// in blur mode 2 the region outlines stay on the photo through a right-button drag, Move Canvas and the zoom
// items. Edit's Undo and Redo agree with Document's throughout, also before any photo, and their keys act on a
// mark after Edit showed them grey. Everything is read from the screen against the photo's own pixels.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "kits/appkit/Application.h"
#include "kits/appkit/NotificationCenter.h"
#include "kits/imageio/ImageEncoder.h"
#include "tests/app/InProcessProgram.h"
#include "tests/app/ProgramWidgets.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/support/WaitFor.h"

// Last: X11's macros clash with names in the headers above.
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include "tests/app/TestWindowManager.h"

namespace {

using namespace programtest;
using testsupport::kProgramSeconds;

constexpr int kWidth = 600, kHeight = 400;
const cv::Point kDisc(300, 200);
constexpr int kDiscRadius = 110;

// A grainy red disc on a grainy blue ground: the photo shows wherever it lies (photoRectIn), and a blur takes the
// grain away.
bool writeDiscPhoto(const std::string& path) {
  imageio::Bitmap b;
  b.width = kWidth;
  b.height = kHeight;
  b.rgba.resize(size_t(kWidth) * kHeight * 4);
  std::mt19937 random(5);
  std::uniform_int_distribution<int> grain(0, 90);
  std::vector<int> grains((kWidth / 6 + 1) * (kHeight / 6 + 1));
  for (int& g : grains) g = grain(random);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int g = grains[(y / 6) * (kWidth / 6 + 1) + x / 6];
      const bool disc = (x - kDisc.x) * (x - kDisc.x) + (y - kDisc.y) * (y - kDisc.y) <= kDiscRadius * kDiscRadius;
      uint8_t* p = &b.rgba[(size_t(y) * kWidth + x) * 4];
      p[0] = disc ? 150 + g : 10 + g / 4, p[1] = 30 + g / 3, p[2] = disc ? 10 + g / 4 : 150 + g, p[3] = 255;
    }
  std::vector<uint8_t> bytes;
  if (!imageio::encodeImage(b, imageio::EncodeFormat::Png, bytes)) return false;
  return g_file_set_contents(path.c_str(), reinterpret_cast<const char*>(bytes.data()), gssize(bytes.size()),
                             nullptr);
}

bool white(const cv::Vec4b& p) { return p[0] > 225 && p[1] > 225 && p[2] > 225; }
bool yellow(const cv::Vec4b& p) { return p[0] > 200 && p[1] > 200 && p[2] < 90; }

// The middle of the run of pixels matching `is` that crosses row (or column) `at` nearest to `expected`; -1000
// when none lies within 12 pixels of it.
double runMiddle(const cv::Mat& px, bool alongRow, int at, double expected, const std::function<bool(const cv::Vec4b&)>& is) {
  const int n = alongRow ? px.cols : px.rows;
  int best = -1000;
  double bestMiddle = -1000;
  for (int i = std::max(0, int(expected) - 12); i <= std::min(n - 1, int(expected) + 12); ++i) {
    const cv::Vec4b p = alongRow ? px.at<cv::Vec4b>(at, i) : px.at<cv::Vec4b>(i, at);
    if (!is(p)) continue;
    int j = i;
    while (j + 1 < n && is(alongRow ? px.at<cv::Vec4b>(at, j + 1) : px.at<cv::Vec4b>(j + 1, at))) ++j;
    const double middle = (i + j + 1) / 2.0;
    if (best < 0 || std::abs(middle - expected) < std::abs(bestMiddle - expected)) best = i, bestMiddle = middle;
    i = j;
  }
  return bestMiddle;
}

// How grainy the pixels are around a point: the mean absolute difference of neighbours, in grey levels.
double grain(const cv::Mat& px, cv::Point at, int radius) {
  double sum = 0;
  int n = 0;
  for (int y = at.y - radius; y <= at.y + radius; ++y)
    for (int x = at.x - radius; x < at.x + radius; ++x) {
      if (x < 0 || y < 0 || x + 1 >= px.cols || y >= px.rows) continue;
      const cv::Vec4b a = px.at<cv::Vec4b>(y, x), b = px.at<cv::Vec4b>(y, x + 1);
      sum += std::abs(int(a[0]) - int(b[0])) + std::abs(int(a[1]) - int(b[1])) + std::abs(int(a[2]) - int(b[2]));
      ++n;
    }
  return n ? sum / n : 0;
}

class ProgramSession {
 public:
  // What the session works through: the menus without a photo, the menus with one, or Edit's keys with one.
  enum class Walk { MenusWithoutPhoto, Menus, EditKeys };
  ProgramSession(std::string root, Walk walk = Walk::Menus) : root_(std::move(root)), walk_(walk) {
    appkit::NotificationCenter::defaultCenter().addObserver(this, "refreshInfoStatus", nullptr,
                                                            [this](const appkit::Notification& n) {
                                                              std::lock_guard<std::mutex> lock(mutex_);
                                                              const std::string text = n.value<std::string>("text");
                                                              busy_ = !text.empty();
                                                              if (text == "Image processing is in progress...") ++segmentations_;
                                                              lastPost_ = g_get_monotonic_time();
                                                            });
  }
  ~ProgramSession() { appkit::NotificationCenter::defaultCenter().removeObserversOf(this); }

  void run() {
    work();
    if (::testing::Test::HasFailure()) keepWindow("program-menus.png");
    stopWindowManager(&wm_);
    quitProgram();
  }

 private:
  void work() {
    ASSERT_TRUE(testsupport::waitFor("the main window", [&] { return (window_ = mainWindow()) != nullptr; }, kProgramSeconds));
    ASSERT_TRUE(testsupport::waitFor("the plug-in's views", [&] {
      return (scribble_ = named(window_, "ScribbleView")) && (preview_ = named(window_, "ShowImageView"));
    }, kProgramSeconds));
    if (walk_ == Walk::MenusWithoutPhoto) {
      // Nothing of the user's to take back or bring back, in either menu.
      menusAgree(false, false, "without a photo");
      return;
    }
    ASSERT_TRUE(photoSettled()) << "the photo never showed";
    ASSERT_TRUE(workerIdle());
    if (walk_ == Walk::EditKeys) {
      keysActAfterEditShowedTheirItemsGrey();
      return;
    }
    viewChangesLeaveNothingToUndoAtTheImport();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(photoSettled());
    moveCanvasKeepsMarkerAndPreviewOnThePhoto();
    if (::testing::Test::HasFatalFailure()) return;
    undoAndRedoFromTheMenuTakeTheMarkAndThePreviewAlong();
    if (::testing::Test::HasFatalFailure()) return;
    viewChangesKeepTheRedo();
    if (::testing::Test::HasFatalFailure()) return;
    undoAndRedoTakeOneStepAtATimeOverBlurTypesAndClear();
    if (::testing::Test::HasFatalFailure()) return;
    outlinesStayOnThePhotoThroughEveryPan();
  }

  void keepWindow(const char* name) {
    const std::string kept = std::string(QUELLANE_TEST_OUTPUT_DIR) + "/" + name;
    synth::ScreenShot(window_).save(kept.c_str());
    std::printf("the window: %s\n", kept.c_str());
  }

  // The photo's box in the scribble view once it has kept its place for half a second.
  bool photoSettled() {
    cv::Rect last;
    gint64 since = g_get_monotonic_time();
    return testsupport::waitFor("the photo in its place", [&](std::string& seen) {
      const cv::Rect r = photoRectIn(pixelsOf(scribble_));
      seen = "photo at " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
             std::to_string(r.height);
      if (r != last) last = r, since = g_get_monotonic_time();
      if (r.width < 200 || g_get_monotonic_time() - since < 500000) return false;
      photo_ = r;
      return true;
    }, kProgramSeconds);
  }

  // The worker has posted the end of its last command and nothing since for 0.6 s.
  bool workerIdle() {
    return testsupport::waitFor("the worker idle", [&] {
      std::lock_guard<std::mutex> lock(mutex_);
      return !busy_ && g_get_monotonic_time() - lastPost_ > 600000;
    }, kProgramSeconds);
  }
  int segmentations() {
    std::lock_guard<std::mutex> lock(mutex_);
    return segmentations_;
  }

  double scale() const { return double(photo_.width) / kWidth; }
  // A photo point where the scribble view shows it now.
  cv::Point2d onScreen(double x, double y) const { return {photo_.x + x * scale(), photo_.y + y * scale()}; }

  // The menu opened as a click on its title opens it (its items take their states then), `work` done on the
  // item while it is open, and the menu closed; false when there is no such item.
  bool withMenuOpen(const std::string& menu, const std::string& item, const std::function<bool(GtkWidget*)>& work) {
    GtkWidget* bar = find(mainWindow(), [](GtkWidget* c) { return GTK_IS_MENU_BAR(c); });
    GtkWidget* top = find(bar, [&](GtkWidget* c) { return GTK_IS_MENU_ITEM(c) && labelOf(c) == menu; });
    if (!top) return false;
    gtk_menu_shell_select_item(GTK_MENU_SHELL(bar), top);
    GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(top));
    runUntil([&] { return sub && gtk_widget_get_visible(sub); }, 2);
    GtkWidget* entry = find(sub, [&](GtkWidget* c) { return GTK_IS_MENU_ITEM(c) && labelOf(c) == item; });
    const bool done = entry && work(entry);
    gtk_menu_shell_deactivate(GTK_MENU_SHELL(bar));
    runFor(0.05);
    return done;
  }
  // The item chosen from its opened menu; false when it is disabled.
  bool choose(const std::string& menu, const std::string& item) {
    return withMenuOpen(menu, item, [&](GtkWidget*) { return chooseMenuItem(menu, item); });
  }
  // Whether the item shows enabled in its opened menu; nothing is chosen.
  bool enabled(const std::string& menu, const std::string& item) {
    return withMenuOpen(menu, item, [](GtkWidget* entry) { return gtk_widget_is_sensitive(entry) != 0; });
  }

  // The marker's four edges (the white middle of its drawn frame) where the import placed it on the photo: the
  // middle sixth to five sixths of each side.
  ::testing::AssertionResult markerOnThePhoto(const std::string& when) {
    return testsupport::waitFor("the marker on the photo " + when, [&](std::string& seen) {
      const cv::Mat px = pixelsOf(scribble_);
      photo_ = photoRectIn(px);
      const cv::Point2d tl = onScreen(kWidth / 6.0, kHeight / 6.0), br = onScreen(kWidth * 5 / 6.0, kHeight * 5 / 6.0);
      const int row = int(onScreen(0, kHeight * 0.3).y), column = int(onScreen(kWidth * 0.3, 0).x);
      const double left = runMiddle(px, true, row, tl.x, white), right = runMiddle(px, true, row, br.x, white);
      const double top = runMiddle(px, false, column, tl.y, white), bottom = runMiddle(px, false, column, br.y, white);
      seen = "edges " + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) + " " +
             std::to_string(bottom) + ", expected " + std::to_string(tl.x) + " " + std::to_string(tl.y) + " " +
             std::to_string(br.x) + " " + std::to_string(br.y);
      return std::abs(left - tl.x) <= 2 && std::abs(right - br.x) <= 2 && std::abs(top - tl.y) <= 2 &&
             std::abs(bottom - br.y) <= 2;
    });
  }

  // The preview shows the photo in the same place of its own view as the scribble view does.
  ::testing::AssertionResult previewOnThePhoto(const std::string& when) {
    return testsupport::waitFor("the preview on the photo " + when, [&](std::string& seen) {
      photo_ = photoRectIn(pixelsOf(scribble_));
      const cv::Rect p = photoRectIn(pixelsOf(preview_));
      seen = "photo " + std::to_string(photo_.x) + "," + std::to_string(photo_.y) + " " + std::to_string(photo_.width) +
             "x" + std::to_string(photo_.height) + ", preview " + std::to_string(p.x) + "," + std::to_string(p.y) +
             " " + std::to_string(p.width) + "x" + std::to_string(p.height);
      return std::abs(p.x - photo_.x) <= 2 && std::abs(p.y - photo_.y) <= 2 && std::abs(p.br().x - photo_.br().x) <= 2 &&
             std::abs(p.br().y - photo_.br().y) <= 2;
    });
  }

  // Chooses the item n times and waits until the photo has moved by at least `shift` pixels.
  void moveCanvas(const std::string& item, int times, cv::Point expected) {
    const cv::Rect before = photo_;
    for (int i = 0; i < times; ++i) ASSERT_TRUE(choose("Window", item)) << item;
    ASSERT_TRUE(testsupport::waitFor("the canvas moved by " + item, [&](std::string& seen) {
      const cv::Rect now = photoRectIn(pixelsOf(scribble_));
      const cv::Point d = now.tl() - before.tl();
      seen = "moved by " + std::to_string(d.x) + "," + std::to_string(d.y);
      return std::abs(d.x - expected.x) <= 2 && std::abs(d.y - expected.y) <= 2;
    }));
    photo_ = photoRectIn(pixelsOf(scribble_));
  }

  void moveCanvasKeepsMarkerAndPreviewOnThePhoto() {
    // Zoomed out until the whole photo and some room around it show.
    const int fitted = photo_.width;
    ASSERT_TRUE(choose("View", "Zoom Out"));
    ASSERT_TRUE(choose("View", "Zoom Out"));
    ASSERT_TRUE(testsupport::waitFor("the zoom out", [&] { return photoRectIn(pixelsOf(scribble_)).width < fitted - 60; }));
    ASSERT_TRUE(photoSettled());
    ASSERT_TRUE(markerOnThePhoto("as imported"));
    ASSERT_TRUE(previewOnThePhoto("as imported"));
    // Five steps of 10 document units: 50 units at the photo's scale.
    const int step = int(std::lround(50 * scale()));
    const struct {
      const char* item;
      cv::Point moved;
    } moves[] = {{"Move Canvas Left", {-step, 0}},
                 {"Move Canvas Up", {0, -step}},
                 {"Move Canvas Right", {step, 0}},
                 {"Move Canvas Down", {0, step}}};
    for (const auto& m : moves) {
      SCOPED_TRACE(m.item);
      ASSERT_NO_FATAL_FAILURE(moveCanvas(m.item, 5, m.moved));
      EXPECT_TRUE(markerOnThePhoto(std::string("after ") + m.item));
      EXPECT_TRUE(previewOnThePhoto(std::string("after ") + m.item));
    }
  }

  // A left-button stroke through photo points on the scribble view.
  // A left click on the shown tool button of that name; false when there is none.
  bool clickTool(const char* name) {
    GtkWidget* button = named(window_, name);
    if (!button) return false;
    synth::button(button, GDK_BUTTON_PRESS, 1, 5, 5, ++time_);
    synth::button(button, GDK_BUTTON_RELEASE, 1, 5, 5, ++time_, GDK_BUTTON1_MASK);
    return true;
  }

  void stroke(const std::vector<cv::Point2d>& points) {
    auto at = [&](const cv::Point2d& p) { return onScreen(p.x, p.y); };
    synth::button(scribble_, GDK_BUTTON_PRESS, 1, at(points.front()).x, at(points.front()).y, ++time_);
    for (size_t i = 1; i < points.size(); ++i) {
      const cv::Point2d a = at(points[i - 1]), b = at(points[i]);
      for (int k = 1; k <= 8; ++k) {
        synth::motion(scribble_, a.x + (b.x - a.x) * k / 8.0, a.y + (b.y - a.y) * k / 8.0, ++time_, GDK_BUTTON1_MASK);
        runFor(0.01);
      }
    }
    synth::button(scribble_, GDK_BUTTON_RELEASE, 1, at(points.back()).x, at(points.back()).y, ++time_, GDK_BUTTON1_MASK);
    runFor(0.05);
  }

  // Whether the scribble view shows a subject mark (reddish) over the blue ground at photo point p.
  bool markShownAt(cv::Point2d p) {
    const cv::Mat px = pixelsOf(scribble_);
    photo_ = photoRectIn(px);
    const cv::Point2d s = onScreen(p.x, p.y);
    const cv::Vec4b c = px.at<cv::Vec4b>(int(s.y), int(s.x));
    return c[0] > c[2];
  }

  // How grainy the preview is around photo point p (a subject keeps its grain, the blurred ground loses it).
  double previewGrainAt(cv::Point2d p) {
    photo_ = photoRectIn(pixelsOf(scribble_));
    const cv::Point2d s = onScreen(p.x, p.y);
    return grain(pixelsOf(preview_), cv::Point(int(s.x), int(s.y)), 8);
  }

  // Waits until the preview's grain around photo point p passes `ok`: the preview takes a new matte's subject
  // on a thread of its own, after the worker has finished.
  ::testing::AssertionResult previewGrain(cv::Point2d p, const std::function<bool(double)>& ok, const std::string& what) {
    return testsupport::waitFor(what, [&](std::string& seen) {
      const double g = previewGrainAt(p);
      seen = "grain " + std::to_string(g);
      return ok(g);
    });
  }

  void undoAndRedoFromTheMenuTakeTheMarkAndThePreviewAlong() {
    // A subject mark on the ground beside the disc: the ground under it joins the subject and keeps its grain.
    const cv::Point2d mark(470, 200);
    const double groundGrain = previewGrainAt(mark);
    ASSERT_FALSE(markShownAt(mark));
    stroke({{450, 150}, {470, 200}, {490, 250}});
    ASSERT_TRUE(testsupport::waitFor("the mark", [&] { return markShownAt(mark); }));
    ASSERT_TRUE(workerIdle());
    ASSERT_TRUE(previewGrain(mark, [&](double g) { return g > groundGrain * 1.5; }, "the mark in the preview"));
    const double markedGrain = previewGrainAt(mark);
    const double between = (markedGrain + groundGrain) / 2;

    // Undo: the mark goes and a new matte takes the ground back into the blur; redo brings both back.
    int before = segmentations();
    ASSERT_TRUE(choose("Document", "Undo Document Change"));
    EXPECT_TRUE(testsupport::waitFor("the mark gone", [&] { return !markShownAt(mark); }));
    ASSERT_TRUE(workerIdle());
    EXPECT_GT(segmentations(), before) << "no new matte after the undo";
    EXPECT_TRUE(previewGrain(mark, [&](double g) { return g < between; }, "the preview without the undone mark"));
    before = segmentations();
    ASSERT_TRUE(choose("Document", "Redo Document Change"));
    EXPECT_TRUE(testsupport::waitFor("the mark back", [&] { return markShownAt(mark); }));
    ASSERT_TRUE(workerIdle());
    EXPECT_GT(segmentations(), before) << "no new matte after the redo";
    EXPECT_TRUE(previewGrain(mark, [&](double g) { return g > between; }, "the preview with the redone mark"));

    // Thirty undos: the first takes the mark back, then the item is disabled at the import.
    int taken = 0;
    for (int i = 0; i < 30; ++i) {
      taken += choose("Document", "Undo Document Change");
      runFor(0.05);
    }
    EXPECT_EQ(taken, 1) << "undo went on past the mark";
    ASSERT_TRUE(workerIdle());
    EXPECT_FALSE(markShownAt(mark));
    const cv::Rect photo = photoRectIn(pixelsOf(scribble_));
    EXPECT_NEAR(photo.width, kWidth * scale(), 2) << "the photo went";
    // The marks' layer is still there, above the photo and translucent: a new mark shows the ground through it.
    stroke({{450, 150}, {470, 200}, {490, 250}});
    ASSERT_TRUE(testsupport::waitFor("a new mark", [&] { return markShownAt(mark); }));
    const cv::Mat px = pixelsOf(scribble_);
    const cv::Point2d s = onScreen(mark.x, mark.y);
    const cv::Vec4b c = px.at<cv::Vec4b>(int(s.y), int(s.x));
    EXPECT_GT(c[2], 20) << "the mark is painted opaque: it has no marks' layer of its own";
    ASSERT_TRUE(workerIdle());
  }

  // The window's allocated width once it is `width` (or, with width 0, once it differs from `from`).
  void waitForWindowWidth(const std::string& what, int width) {
    ASSERT_TRUE(testsupport::waitFor(what, [&](std::string& seen) {
      seen = std::to_string(gtk_widget_get_allocated_width(window_)) + " wide";
      return gtk_widget_get_allocated_width(window_) == width;
    }));
  }

  struct ViewChange {
    const char* name;
    std::function<void()> make;
  };
  // The routes that scale or move the view, or fit the photo to a pane of another size, in an order in which each
  // changes what the one before left (zoomed out, there is room to move). Each waits for its change to show.
  std::vector<ViewChange> viewChanges() {
    const auto scales = [this](const char* what, const std::function<void()>& action) {
      const int before = photoRectIn(pixelsOf(scribble_)).width;
      action();
      ASSERT_TRUE(testsupport::waitFor(what, [&] { return std::abs(photoRectIn(pixelsOf(scribble_)).width - before) > 10; }));
    };
    return {
        {"View › Zoom Out", [=] { scales("the zoom out", [&] { EXPECT_TRUE(choose("View", "Zoom Out")); }); }},
        {"the wheel", [=] { scales("the wheel's zoom", [&] { synth::scroll(scribble_, GDK_SCROLL_SMOOTH, 0, 10, ++time_); }); }},
        {"Window › Move Canvas", [this] { moveCanvas("Move Canvas Left", 5, {-int(std::lround(50 * scale())), 0}); }},
        {"View › Zoom to Fit", [=] { scales("the photo fitted", [&] { EXPECT_TRUE(choose("View", "Zoom to Fit")); }); }},
        {"another window size", [this] {
           // No window manager yet: the window takes the size it is given.
           const int w = gtk_widget_get_allocated_width(window_), h = gtk_widget_get_allocated_height(window_);
           const int grow = grown_ ? -160 : 160;
           grown_ = !grown_;
           XResizeWindow(gdk_x11_get_default_xdisplay(), gdk_x11_window_get_xid(gtk_widget_get_window(window_)),
                         w + grow, h + grow / 2);
           XFlush(gdk_x11_get_default_xdisplay());
           waitForWindowWidth("the window's new size", w + grow);
         }},
        {"full screen and back", [this] {
           ASSERT_NO_FATAL_FAILURE(startWindowManager(&wm_));
           const int w = gtk_widget_get_allocated_width(window_);
           ASSERT_TRUE(choose("Window", "Full Screen"));
           ASSERT_NO_FATAL_FAILURE(waitForWindowWidth(
               "the window full screen", WidthOfScreen(DefaultScreenOfDisplay(gdk_x11_get_default_xdisplay()))));
           ASSERT_TRUE(photoSettled());
           ASSERT_TRUE(choose("Window", "Exit Full Screen"));
           ASSERT_NO_FATAL_FAILURE(waitForWindowWidth("the window's size back", w));
           stopWindowManager(&wm_);
         }},
    };
  }

  // Before any mark, with the photo just imported: no view change gives Undo a step.
  void viewChangesLeaveNothingToUndoAtTheImport() {
    menusAgree(false, false, "as imported");
    ASSERT_FALSE(enabled("Document", "Undo Document Change")) << "as imported";
    for (const ViewChange& change : viewChanges()) {
      SCOPED_TRACE(change.name);
      ASSERT_NO_FATAL_FAILURE(change.make());
      ASSERT_TRUE(photoSettled());
      EXPECT_FALSE(enabled("Document", "Undo Document Change")) << "a step of nothing to undo";
    }
    ASSERT_TRUE(workerIdle());
  }

  // With the only mark undone, a view change neither lets undo below the import nor takes the redo away: Redo
  // brings the mark back, with its matte.
  void viewChangesKeepTheRedo() {
    const cv::Point2d mark(470, 200);
    ASSERT_TRUE(markShownAt(mark));
    for (const ViewChange& change : viewChanges()) {
      SCOPED_TRACE(change.name);
      const double markedGrain = previewGrainAt(mark);
      ASSERT_TRUE(choose("Document", "Undo Document Change"));
      ASSERT_TRUE(testsupport::waitFor("the mark gone", [&] { return !markShownAt(mark); }));
      ASSERT_TRUE(workerIdle());
      ASSERT_TRUE(previewGrain(mark, [&](double g) { return g * 1.5 < markedGrain; }, "the preview without the mark"));
      const double undoneGrain = previewGrainAt(mark);
      ASSERT_NO_FATAL_FAILURE(change.make());
      ASSERT_TRUE(photoSettled());
      ASSERT_TRUE(workerIdle());
      EXPECT_FALSE(enabled("Document", "Undo Document Change")) << "undo reaches below the import";
      const int made = segmentations();
      ASSERT_TRUE(choose("Document", "Redo Document Change")) << "the view change took the redo away";
      EXPECT_TRUE(testsupport::waitFor("the mark back", [&] { return markShownAt(mark); }));
      ASSERT_TRUE(workerIdle());
      EXPECT_GT(segmentations(), made) << "no new matte after the redo";
      EXPECT_TRUE(previewGrain(mark, [&](double g) { return g > undoneGrain * 1.5; }, "the preview with the mark back"));
      EXPECT_FALSE(enabled("Document", "Redo Document Change"));
    }
  }

  // Ctrl+Z, or Ctrl+Shift+Z, typed into the main window.
  void typeUndo(bool redo) {
    const guint mods = GDK_CONTROL_MASK | (redo ? GDK_SHIFT_MASK : 0);
    synth::key(window_, GDK_KEY_PRESS, redo ? GDK_KEY_Z : GDK_KEY_z, ++time_, mods);
    synth::key(window_, GDK_KEY_RELEASE, redo ? GDK_KEY_Z : GDK_KEY_z, ++time_, mods);
    runFor(0.05);
  }
  // Ctrl+Z and Ctrl+Shift+Z after Edit was opened with their item grey and closed, and the item then enabled by
  // Document's Undo or Redo: the key does what the item does now.
  void keysActAfterEditShowedTheirItemsGrey() {
    const cv::Point2d mark(470, 200);
    const auto document = [&](const char* item, bool markAfter) {
      ASSERT_TRUE(choose("Document", item));
      ASSERT_TRUE(marksShown({{mark, markAfter}}, std::string("after Document › ") + item));
      ASSERT_TRUE(workerIdle());
    };
    // A mark taken back: nothing to undo. The pointer comes over the photo first, as a user's does: the frame
    // that shows the photo where the import's fit put it now and then reaches the screen only with such an
    // event (the canvas is not painted after it is presented), and the stroke is aimed at where the photo
    // shows then.
    synth::motion(scribble_, 10, 10, ++time_, 0);
    ASSERT_TRUE(photoSettled());
    stroke({{450, 150}, {470, 200}, {490, 250}});
    ASSERT_TRUE(marksShown({{mark, true}}, "drawn"));
    ASSERT_TRUE(workerIdle());
    ASSERT_NO_FATAL_FAILURE(document("Undo Document Change", false));
    const struct {
      const char* item;
      bool redo;
      std::function<void()> toGrey, toEnabled;
      bool markAfter;
    } keys[] = {
        {"Undo", false, [] {}, [&] { document("Redo Document Change", true); }, false},
        {"Redo", true, [&] { document("Redo Document Change", true); }, [&] { document("Undo Document Change", false); },
         true},
    };
    for (const auto& k : keys) {
      SCOPED_TRACE(k.item);
      ASSERT_NO_FATAL_FAILURE(k.toGrey());
      ASSERT_FALSE(enabled("Edit", k.item)) << "Edit shows the item grey";
      ASSERT_NO_FATAL_FAILURE(k.toEnabled());
      typeUndo(k.redo);
      EXPECT_TRUE(marksShown({{mark, k.markAfter}}, std::string("after the key of ") + k.item + ", shown grey"));
      ASSERT_TRUE(workerIdle());
    }
  }

  // Edit's Undo and Redo show what Document's show.
  void menusAgree(bool undo, bool redo, const std::string& when) {
    EXPECT_EQ(enabled("Edit", "Undo"), undo) << when;
    EXPECT_EQ(enabled("Document", "Undo Document Change"), undo) << when;
    EXPECT_EQ(enabled("Edit", "Redo"), redo) << when;
    EXPECT_EQ(enabled("Document", "Redo Document Change"), redo) << when;
  }
  ::testing::AssertionResult marksShown(const std::vector<std::pair<cv::Point2d, bool>>& marks, const std::string& when) {
    return testsupport::waitFor("the marks " + when, [&](std::string& seen) {
      seen.clear();
      bool all = true;
      for (const auto& [at, shown] : marks) {
        const bool is = markShownAt(at);
        seen += std::to_string(int(at.x)) + "," + std::to_string(int(at.y)) + (is ? " shown " : " not shown ");
        all = all && is == shown;
      }
      return all;
    });
  }

  // Two marks, a blur type, then Ctrl+Z takes back the blur type alone and the menus' Undo the newest mark, and
  // Redo (menu and keys) brings them back one at a time; then blur types 3 and 4, Clear marks, Undo brings the
  // marks back and each further Undo takes back one step: blur types 4, 3 and 2, the newest mark. Each undo
  // and redo makes a new matte, and the preview follows.
  void undoAndRedoTakeOneStepAtATimeOverBlurTypesAndClear() {
    const cv::Point2d earlier(470, 200), a(470, 110), b(530, 300);
    ASSERT_TRUE(marksShown({{earlier, true}, {a, false}, {b, false}}, "before"));
    const double groundGrain = previewGrainAt(b);
    stroke({{460, 85}, {470, 110}, {480, 135}});
    ASSERT_TRUE(marksShown({{a, true}}, "after the first mark"));
    stroke({{520, 275}, {530, 300}, {540, 325}});
    ASSERT_TRUE(marksShown({{a, true}, {b, true}}, "after the second mark"));
    ASSERT_TRUE(workerIdle());
    ASSERT_TRUE(clickTool("BlurTypeButton402"));
    runFor(0.5);
    ASSERT_TRUE(workerIdle());
    ASSERT_TRUE(previewGrain(b, [&](double g) { return g > groundGrain * 1.5; }, "the second mark in the preview"));
    const double markedGrain = previewGrainAt(b);
    menusAgree(true, false, "after the blur type");

    int made = segmentations();
    typeUndo(false);
    ASSERT_TRUE(workerIdle());
    EXPECT_GT(segmentations(), made) << "no new matte after Ctrl+Z";
    EXPECT_TRUE(marksShown({{earlier, true}, {a, true}, {b, true}}, "after Ctrl+Z over the blur type"));
    menusAgree(true, true, "after Ctrl+Z");
    made = segmentations();
    ASSERT_TRUE(choose("Edit", "Undo"));
    EXPECT_TRUE(marksShown({{earlier, true}, {a, true}, {b, false}}, "after Edit › Undo"));
    ASSERT_TRUE(workerIdle());
    EXPECT_GT(segmentations(), made) << "no new matte after Edit › Undo";
    EXPECT_TRUE(previewGrain(b, [&](double g) { return g < (markedGrain + groundGrain) / 2; }, "the preview without the undone mark"));
    ASSERT_TRUE(choose("Document", "Redo Document Change"));
    EXPECT_TRUE(marksShown({{earlier, true}, {a, true}, {b, true}}, "after Document › Redo"));
    ASSERT_TRUE(workerIdle());
    menusAgree(true, true, "after Document › Redo");
    typeUndo(true);
    ASSERT_TRUE(workerIdle());
    EXPECT_TRUE(marksShown({{earlier, true}, {a, true}, {b, true}}, "after Ctrl+Shift+Z"));
    EXPECT_TRUE(previewGrain(b, [&](double g) { return g > (markedGrain + groundGrain) / 2; }, "the preview with the redone mark"));
    menusAgree(true, false, "all redone");

    ASSERT_TRUE(clickTool("BlurTypeButton403"));
    runFor(0.5);
    ASSERT_TRUE(clickTool("BlurTypeButton404"));
    runFor(0.5);
    ASSERT_TRUE(workerIdle());
    ASSERT_TRUE(clickTool("ClearMarksButton"));
    EXPECT_TRUE(marksShown({{earlier, false}, {a, false}, {b, false}}, "after Clear marks"));
    ASSERT_TRUE(workerIdle());
    ASSERT_TRUE(choose("Document", "Undo Document Change"));
    EXPECT_TRUE(marksShown({{earlier, true}, {a, true}, {b, true}}, "after the undo of Clear marks"));
    ASSERT_TRUE(workerIdle());
    for (const char* further : {"blur type 4", "blur type 3", "blur type 2", "the second mark"}) {
      made = segmentations();
      ASSERT_TRUE(choose("Edit", "Undo")) << "the undo of " << further;
      ASSERT_TRUE(workerIdle());
      EXPECT_GT(segmentations(), made) << "no new matte after the undo of " << further;
      EXPECT_TRUE(marksShown({{earlier, true}, {a, true}, {b, std::string(further) != "the second mark"}},
                             std::string("after the undo of ") + further));
      menusAgree(true, true, std::string("after the undo of ") + further);
    }
  }

  // The yellow outline pixels of the scribble view, as offsets from the photo's top-left corner.
  std::vector<cv::Point> outlines() {
    const cv::Mat px = pixelsOf(scribble_);
    photo_ = photoRectIn(px);
    std::vector<cv::Point> found;
    for (int y = 0; y < px.rows; ++y)
      for (int x = 0; x < px.cols; ++x)
        if (yellow(px.at<cv::Vec4b>(y, x))) found.push_back(cv::Point(x, y) - photo_.tl());
    return found;
  }

  // Every outline pixel seen before lies (within 2 pixels) at the same place on the photo now.
  ::testing::AssertionResult outlinesOnThePhoto(const std::vector<cv::Point>& before, const std::string& when) {
    return testsupport::waitFor("the outlines on the photo " + when, [&](std::string& seen) {
      const std::vector<cv::Point> now = outlines();
      cv::Mat mask(photo_.height + 40, photo_.width + 40, CV_8U, cv::Scalar(0));
      for (const cv::Point& p : now)
        if (p.x >= -20 && p.y >= -20 && p.x < photo_.width + 20 && p.y < photo_.height + 20)
          cv::rectangle(mask, cv::Rect(p.x + 20 - 3, p.y + 20 - 3, 7, 7), cv::Scalar(255), cv::FILLED);
      int kept = 0;
      for (const cv::Point& p : before)
        kept += p.x >= -20 && p.y >= -20 && p.x < mask.cols - 20 && p.y < mask.rows - 20 && mask.at<uchar>(p.y + 20, p.x + 20);
      seen = std::to_string(kept) + " of " + std::to_string(before.size()) + " outline pixels in place";
      return !before.empty() && kept >= int(before.size() * 0.95);
    });
  }

  void outlinesStayOnThePhotoThroughEveryPan() {
    // Zoomed out: the pans below keep the photo clear of the view's edges, whose cut would move its box.
    const int fitted = photoRectIn(pixelsOf(scribble_)).width;
    ASSERT_TRUE(choose("View", "Zoom Out"));
    ASSERT_TRUE(choose("View", "Zoom Out"));
    ASSERT_TRUE(testsupport::waitFor("the zoom out", [&] { return photoRectIn(pixelsOf(scribble_)).width < fitted - 60; }));
    ASSERT_TRUE(photoSettled());
    ASSERT_TRUE(clickTool("ToolButton102"));
    runFor(0.3);
    ASSERT_TRUE(workerIdle());
    // In-focus marks down the ground on the left: a region of their own beside the blur type's.
    ASSERT_TRUE(clickTool("ToolButton301"));
    runFor(0.2);
    stroke({{90, 60}, {95, 200}, {90, 340}});
    runFor(0.3);
    ASSERT_TRUE(workerIdle());
    // The outlines show while the pointer is over the scribble view: the pointer comes in from outside it.
    int ox = 0, oy = 0, tx = 0, ty = 0;
    gdk_window_get_origin(gtk_widget_get_window(window_), &ox, &oy);
    gtk_widget_translate_coordinates(scribble_, window_, 0, 0, &tx, &ty);
    ox += tx, oy += ty;
    GtkAllocation box;
    gtk_widget_get_allocation(scribble_, &box);
    Display* display = gdk_x11_get_default_xdisplay();
    XTestFakeMotionEvent(display, -1, ox + box.width + 40, oy + 20, 0);
    XTestFakeMotionEvent(display, -1, ox + 30, oy + 30, 30);
    XFlush(display);
    std::vector<cv::Point> seen;
    ASSERT_TRUE(testsupport::waitFor("the outlines", [&] { return (seen = outlines()).size() > 50; }, kProgramSeconds));
    // Only outlines inside the photo's frame count: the ones on its border would follow any photo edge.
    std::vector<cv::Point> inner;
    for (const cv::Point& p : seen)
      if (p.x > 6 && p.y > 6 && p.x < photo_.width - 6 && p.y < photo_.height - 6) inner.push_back(p);
    const std::vector<cv::Point>& before = inner.size() > 20 ? inner : seen;

    // A right-button drag on the photo, as the user pans.
    const cv::Rect start = photo_;
    // Left and down: the photo keeps clear of the view's edges, whose cut would move its box.
    const cv::Point2d a = onScreen(300, 300);
    synth::button(scribble_, GDK_BUTTON_PRESS, 3, a.x, a.y, ++time_);
    for (int k = 1; k <= 10; ++k) {
      synth::motion(scribble_, a.x - 4 * k, a.y + 3 * k, ++time_, GDK_BUTTON3_MASK);
      runFor(0.02);
    }
    synth::button(scribble_, GDK_BUTTON_RELEASE, 3, a.x - 40, a.y + 30, ++time_, GDK_BUTTON3_MASK);
    ASSERT_TRUE(testsupport::waitFor("the right-button pan", [&] {
      return std::abs(photoRectIn(pixelsOf(scribble_)).x - start.x) > 20;
    }));
    ASSERT_TRUE(photoSettled());
    EXPECT_TRUE(outlinesOnThePhoto(before, "after a right-button drag"));
    ASSERT_NO_FATAL_FAILURE(moveCanvas("Move Canvas Right", 5, {int(std::lround(50 * scale())), 0}));
    EXPECT_TRUE(outlinesOnThePhoto(before, "after Move Canvas"));
    EXPECT_TRUE(previewOnThePhoto("after the pans"));

    // The zoom items scale the photo about the view's centre; the outlines scale with it.
    const cv::Rect unzoomed = photo_;
    ASSERT_TRUE(choose("View", "Zoom In"));
    ASSERT_TRUE(testsupport::waitFor("the zoom", [&] { return photoRectIn(pixelsOf(scribble_)).width > unzoomed.width + 20; }));
    runFor(0.3);
    photo_ = photoRectIn(pixelsOf(scribble_));
    const double k = double(photo_.width) / unzoomed.width;
    std::vector<cv::Point> zoomed;
    for (const cv::Point& p : before) zoomed.push_back(cv::Point(int(std::lround(p.x * k)), int(std::lround(p.y * k))));
    EXPECT_TRUE(outlinesOnThePhoto(zoomed, "after Zoom In"));
    EXPECT_TRUE(previewOnThePhoto("after Zoom In"));
  }

  std::string root_;
  Walk walk_;
  GPid wm_ = 0;
  bool grown_ = false;  // the window is at the larger of its two sizes
  GtkWidget* window_ = nullptr;
  GtkWidget* scribble_ = nullptr;
  GtkWidget* preview_ = nullptr;
  cv::Rect photo_;
  guint32 time_ = 1000;
  std::mutex mutex_;
  bool busy_ = false;
  int segmentations_ = 0;
  gint64 lastPost_ = 0;
};

TEST(ProgramMenusWindowTest, MoveCanvasAndTheDocumentsUndoKeepThePlugInsViewsAndLayersWithThePhoto) {
  InProcessProgram program("program-menus-XXXXXX");
  ASSERT_EQ(program.busError(), "");
  const std::string photo = program.root() + "/disc.png";
  ASSERT_TRUE(writeDiscPhoto(photo));
  ProgramSession session(program.root());
  EXPECT_EQ(program.run(session, {photo}), 0);
}

TEST(ProgramMenusWindowTest, EditsKeysTakeBackAndBringBackAMarkAfterEditShowedThemGrey) {
  InProcessProgram program("program-menus-XXXXXX");
  ASSERT_EQ(program.busError(), "");
  const std::string photo = program.root() + "/disc.png";
  ASSERT_TRUE(writeDiscPhoto(photo));
  ProgramSession session(program.root(), ProgramSession::Walk::EditKeys);
  EXPECT_EQ(program.run(session, {photo}), 0);
}

TEST(ProgramMenusWindowTest, WithoutAPhotoEditAndDocumentOfferNoUndoOrRedo) {
  InProcessProgram program("program-menus-XXXXXX");
  ASSERT_EQ(program.busError(), "");
  ProgramSession session(program.root(), ProgramSession::Walk::MenusWithoutPhoto);
  EXPECT_EQ(program.run(session, {}), 0);
}

}  // namespace
