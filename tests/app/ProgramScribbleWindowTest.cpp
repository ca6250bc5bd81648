// The program started in this process as main starts it (app::run, with a photo as its argument, private
// folders and D-Bus), worked by a user through the toolkit: scribbles on the background-blur plug-in's scribble
// view until its preview keeps the subject's fine detail and blurs the rest, the result saved as PNG and as
// JPEG through the plug-in's own save dialog, the working document saved as a document file, saved again,
// dropped back on the window, bad document files dropped, a save that cannot be written, and Quit. Every
// widget is found as a user finds it: by its name, its label or its place on screen.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "app/Run.h"
#include "kits/appkit/Application.h"
#include "kits/imageio/ImageDecoder.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/InProcessProgram.h"
#include "tests/app/ProgramWidgets.h"
#include "tests/app/WorkingCopyQuery.h"
#include "tests/kits/appkit/DragSynth.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/plugin/PreviewFixtures.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

namespace {

constexpr int kPhotoWidth = 1472;
constexpr int kPhotoHeight = 981;
// The subject: a disc in the photo's middle.
const cv::Point kDiscCentre(736, 490);
constexpr int kDiscRadius = 330;

// A finely textured reddish disc on a finely textured bluish ground (RGBA, opaque): 8-pixel grains of random
// brightness, so both survive the window's downscale and a blur takes them away.
cv::Mat discOnGround() {
  cv::Mat photo(kPhotoHeight, kPhotoWidth, CV_8UC4);
  std::mt19937 random(21);
  std::uniform_int_distribution<int> grain(0, 120);
  for (int y = 0; y < kPhotoHeight; y += 8) {
    for (int x = 0; x < kPhotoWidth; x += 8) {
      const int g = grain(random);
      const cv::Point d = cv::Point(x + 4, y + 4) - kDiscCentre;
      const bool subject = d.x * d.x + d.y * d.y <= kDiscRadius * kDiscRadius;
      const cv::Scalar c = subject ? cv::Scalar(130 + g, 30 + g / 2, 20 + g / 4, 255)
                                   : cv::Scalar(20 + g / 4, 50 + g / 2, 130 + g, 255);
      photo(cv::Rect(x, y, 8, 8) & cv::Rect(0, 0, kPhotoWidth, kPhotoHeight)).setTo(c);
    }
  }
  return photo;
}

using namespace programtest;

// ---- what the window shows ----

// A photo rectangle where the view shows it.
cv::Rect onScreen(const cv::Rect& shown, const cv::Rect& photoRect) {
  const double s = double(shown.width) / kPhotoWidth;
  return cv::Rect(shown.x + int(photoRect.x * s), shown.y + int(photoRect.y * s), int(photoRect.width * s),
                  int(photoRect.height * s));
}

// Photo patches away from the marks and the disc's edge.
struct Patch {
  const char* name;
  cv::Rect rect;
  bool subject;
};
const Patch kPatches[] = {
    {"ground top left", {40, 40, 260, 200}, false},
    {"ground bottom right", {1180, 740, 260, 200}, false},
    {"subject middle", {640, 390, 200, 200}, true},
};

// ---- the document as its files hold it ----

// The layers, the strokes' events and a digest of every stroke cell; "" when the file cannot be read.
std::string documentState(const std::string& path, long long eventsUpTo = LLONG_MAX) {
  sqlite3* db = nullptr;
  std::string state;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "";
  }
  sqlite3_busy_timeout(db, 3000);
  auto rows = [&](const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return false;
    uint64_t digest = 1469598103934665603ULL;
    int count = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++count;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(st, c));
        const int n = sqlite3_column_bytes(st, c);
        for (int i = 0; i < n; ++i) digest = (digest ^ bytes[i]) * 1099511628211ULL;
        digest = (digest ^ 0xff) * 1099511628211ULL;
      }
    }
    const bool ok = sqlite3_finalize(st) == SQLITE_OK;
    state += std::to_string(count) + ":" + std::to_string(digest) + " ";
    return ok;
  };
  const bool ok =
      rows("SELECT layerID, layerType, dOrder, bVisible, nAlpha, bDelete, nLeft, nTop, nWidth, nHeight FROM Layer "
           "ORDER BY layerID") &&
      rows(("SELECT EventIndex, EventClass, StrokeID, FileName FROM EventDataInfo WHERE EventIndex <= " +
            std::to_string(eventsUpTo) +
            " ORDER BY EventIndex").c_str()) &&
      rows("SELECT StrokeID, posX, posY, layerID, getData FROM StrokesDataInfo ORDER BY StrokeID, posX, posY");
  sqlite3_close(db);
  return ok ? state : "";
}

// The number of the document's last event (0 when it has none, -1 when it cannot be read).
long long lastEvent(const std::string& path) {
  return apptest::queryInt(path, "SELECT COALESCE(max(EventIndex), 0) FROM EventDataInfo");
}

// ---- the user's session ----

class ProgramSession {
 public:
  ProgramSession(std::string root, std::string photo) : root_(std::move(root)), photo_(std::move(photo)) {}

  void run() {
    work();
    // The program ends as the user ends it: Quit, which asks nothing (the working copy keeps the work). After a
    // failure, whatever is left is not saved.
    const bool cleanRun = !::testing::Test::HasFailure();
    quitProgram();
    // Nothing is to come: a bounded look for a question that must not show.
    runUntil([] { return shownAlert() != nullptr; }, 0.5);
    if (GtkWidget* question = shownAlert()) {
      EXPECT_FALSE(cleanRun) << "Quit asked: " << headline(question);
      press(question, "Don't Save");
    }
  }

 private:
  void work() {
    ASSERT_TRUE(runUntil([] { return mainWindow() != nullptr; }, testsupport::kProgramSeconds)) << "no main window";
    window_ = mainWindow();
    ASSERT_TRUE(runUntil([&] { return (scribble_ = named(window_, "ScribbleView")) && (preview_ = named(window_, "ShowImageView")); }, testsupport::kProgramSeconds))
        << "the plug-in's views never showed";
    // The photo from the command line went to the plug-in: the canvas under the scribble view shows it.
    const bool photoShown = runUntil([&] { return photoRectIn(pixelsOf(scribble_)).width > 200; }, testsupport::kProgramSeconds);
    if (!photoShown) keepWindow("program-scribble-no-photo.png");
    ASSERT_TRUE(photoShown) << "the photo never showed";
    // Where the photo settles: it first shows while its cells still come in (on a busy machine a part of it can
    // stay missing for more than a second, until the layers' refresh ends) and the window may still take its
    // size. The strokes aim at the place where the whole photo stays.
    cv::Rect last;
    gint64 since = 0;
    const auto whole = [](const cv::Rect& r) {
      return r.width > 200 && std::abs(double(r.height) / r.width - double(kPhotoHeight) / kPhotoWidth) <= 0.02;
    };
    const bool settled = runUntil([&] {
      const cv::Rect r = photoRectIn(pixelsOf(scribble_));
      const gint64 now = g_get_monotonic_time();
      if (r != last) last = r, since = now;
      return whole(r) && now - since > 1'000'000;
    }, testsupport::kProgramSeconds);
    shown_ = last;
    if (!settled) keepWindow("program-scribble-photo-place.png");
    ASSERT_TRUE(settled) << "the whole photo never stayed in one place, last seen at " << last.width << " x "
                         << last.height;
    scribbleUntilThePreviewShowsTheSubject();
    if (HasFatalFailure()) return;
    saveTheResultThroughThePlugInsDialog();
    saveTheDocumentSaveAgainAndDropItBack();
    if (HasFatalFailure()) return;
    dropFilesThatAreNoDocument();
  }

  // The window's pixels as a PNG beside the test program, kept for a look at what the user saw.
  void keepWindow(const char* name) {
    synth::ScreenShot shot(window_);
    const std::string kept = std::string(QUELLANE_TEST_OUTPUT_DIR) + "/" + name;
    shot.save(kept.c_str());
    std::printf("the window: %s\n", kept.c_str());
    for (GtkWidget* top : shownToplevels(GTK_TYPE_WINDOW)) {
      const char* t = gtk_window_get_title(GTK_WINDOW(top));
      std::printf("  shown: %s \"%s\"%s%s\n", G_OBJECT_TYPE_NAME(top), t ? t : "",
                  GTK_IS_MESSAGE_DIALOG(top) ? " saying " : "", GTK_IS_MESSAGE_DIALOG(top) ? headline(top).c_str() : "");
    }
  }

  static bool HasFatalFailure() { return ::testing::Test::HasFatalFailure(); }

  // A left-button stroke through photo points, put into the toolkit's queue for the scribble view.
  void stroke(const std::vector<cv::Point>& points) {
    auto at = [&](const cv::Point& p) { return onScreen(shown_, cv::Rect(p.x, p.y, 1, 1)).tl(); };
    synth::button(scribble_, GDK_BUTTON_PRESS, 1, at(points.front()).x, at(points.front()).y, ++time_);
    for (size_t i = 1; i < points.size(); ++i) {
      const cv::Point a = at(points[i - 1]), b = at(points[i]);
      for (int k = 1; k <= 8; ++k) {
        synth::motion(scribble_, a.x + (b.x - a.x) * k / 8.0, a.y + (b.y - a.y) * k / 8.0, ++time_, GDK_BUTTON1_MASK);
        runFor(0.01);
      }
    }
    synth::button(scribble_, GDK_BUTTON_RELEASE, 1, at(points.back()).x, at(points.back()).y, ++time_, GDK_BUTTON1_MASK);
    runFor(0.05);
  }

  void clickNamed(const char* name) {
    GtkWidget* w = named(window_, name);
    ASSERT_NE(w, nullptr) << name;
    synth::button(w, GDK_BUTTON_PRESS, 1, 10, 10, ++time_);
    synth::button(w, GDK_BUTTON_RELEASE, 1, 10, 10, ++time_, GDK_BUTTON1_MASK);
    runFor(0.2);
  }

  // Whether the preview keeps the subject's detail and has lost most of the ground's, against what the canvas
  // under the scribble view shows of the same patches; the measures go to *report.
  bool previewShowsTheSubject(std::string* report) {
    const cv::Mat canvas = pixelsOf(scribble_), result = pixelsOf(preview_);
    if (result.size() != canvas.size()) return false;
    bool ok = true;
    report->clear();
    for (const Patch& p : kPatches) {
      const cv::Rect r = onScreen(shown_, p.rect) & cv::Rect(0, 0, canvas.cols, canvas.rows);
      if (r.area() < 100) return false;
      const double before = plugin_test::highFrequencyEnergy(canvas, r), after = plugin_test::highFrequencyEnergy(result, r);
      char line[160];
      std::snprintf(line, sizeof line, "%-20s canvas %8.1f preview %8.1f\n", p.name, before, after);
      *report += line;
      const cv::Scalar mean = cv::mean(result(r));
      // The photo's own colours there, and the detail kept or lost.
      ok = ok && (p.subject ? mean[0] > mean[2] + 40 : mean[2] > mean[0] + 40);
      ok = ok && (p.subject ? after > 0.6 * before : after < 0.35 * before);
    }
    return ok;
  }

  void scribbleUntilThePreviewShowsTheSubject() {
    ASSERT_EQ(gtk_widget_get_allocated_width(preview_), gtk_widget_get_allocated_width(scribble_));
    ASSERT_EQ(gtk_widget_get_allocated_height(preview_), gtk_widget_get_allocated_height(scribble_));
    std::string report;
    std::printf("before the marks:\n");
    previewShowsTheSubject(&report);
    std::printf("%s", report.c_str());

    // Subject marks inside the disc with the first tool; the background brush, then marks all around it.
    stroke({{620, 300}, {600, 490}, {620, 680}});
    stroke({{850, 300}, {870, 490}, {850, 680}});
    clickNamed("ToolButton202");
    stroke({{150, 120}, {160, 490}, {150, 860}});
    stroke({{1320, 120}, {1310, 490}, {1320, 860}});
    stroke({{300, 70}, {736, 80}, {1170, 70}});
    stroke({{300, 910}, {736, 900}, {1170, 910}});
    const gint64 released = g_get_monotonic_time();
    const bool shown = testsupport::waitFor(
        "the preview keeping the subject and blurring the rest",
        [&](std::string& seen) {
          const bool ok = previewShowsTheSubject(&report);
          seen = "\n" + report;
          return ok;
        },
        testsupport::kProgramSeconds);
    const double seconds = (g_get_monotonic_time() - released) / 1e6;
    std::printf("after the marks (%.1f s):\n%s", seconds, report.c_str());
    keepWindow("program-scribble-window.png");
    ASSERT_TRUE(shown) << "long after the last mark the preview does not keep the subject and blur the rest\n"
                       << report;
  }

  // File > Save... until the plug-in is idle and shows its dialog; then the format and the name, and Save.
  void saveResult(int format, const std::string& name) {
    GtkWidget* dialog = nullptr;
    ASSERT_TRUE(runUntil(
        [&] {
          EXPECT_TRUE(chooseMenuItem("File", "Save..."));
          runUntil([] { return shownFileChooser() || shownAlert(); }, 3);
          if (GtkWidget* busy = shownAlert()) {  // "Processing, please wait...": again a little later
            press(busy, "OK");
            // Asked again half a second later, not at once: back-to-back asks keep the main loop busy with alerts
            // and hold up the very hand-over that ends the processing.
            runFor(0.5);
            return false;
          }
          return (dialog = shownFileChooser()) != nullptr;
        },
        testsupport::kProgramSeconds));
    GtkWidget* extra = gtk_file_chooser_get_extra_widget(GTK_FILE_CHOOSER(dialog));
    GtkWidget* formats = find(extra, [](GtkWidget* c) { return GTK_IS_COMBO_BOX(c); });
    ASSERT_NE(formats, nullptr) << "the format pop-up under the file list";
    gtk_combo_box_set_active(GTK_COMBO_BOX(formats), format);
    runFor(0.1);
    saveInDialog(dialog, root_, name);
    ASSERT_TRUE(runUntil([&] { return shownFileChooser() == nullptr; }, 30));
  }

  void saveTheResultThroughThePlugInsDialog() {
    saveResult(0, "result.png");
    saveResult(1, "result.jpg");
    imageio::Bitmap png, jpeg, original;
    ASSERT_TRUE(runUntil([&] { return imageio::decodeFile(root_ + "/result.png", png, imageio::AlphaMode::Premultiplied); }, 30));
    ASSERT_TRUE(runUntil([&] { return imageio::decodeFile(root_ + "/result.jpg", jpeg, imageio::AlphaMode::Premultiplied); }, 30));
    ASSERT_TRUE(imageio::decodeFile(photo_, original, imageio::AlphaMode::Premultiplied));
    ASSERT_EQ(png.width, kPhotoWidth);
    ASSERT_EQ(png.height, kPhotoHeight);
    ASSERT_EQ(jpeg.width, kPhotoWidth);
    ASSERT_EQ(jpeg.height, kPhotoHeight);
    const cv::Mat photo(original.height, original.width, CV_8UC4, original.rgba.data());
    const cv::Mat fromPng(png.height, png.width, CV_8UC4, png.rgba.data());
    const cv::Mat fromJpeg(jpeg.height, jpeg.width, CV_8UC4, jpeg.rgba.data());
    for (const Patch& p : kPatches) {
      const double before = plugin_test::highFrequencyEnergy(photo, p.rect);
      const double asPng = plugin_test::highFrequencyEnergy(fromPng, p.rect);
      const double asJpeg = plugin_test::highFrequencyEnergy(fromJpeg, p.rect);
      std::printf("%-20s photo %8.1f png %8.1f jpeg %8.1f\n", p.name, before, asPng, asJpeg);
      EXPECT_TRUE(p.subject ? asPng > 0.9 * before : asPng < 0.3 * before) << p.name;
      EXPECT_TRUE(p.subject ? asJpeg > 0.7 * before : asJpeg < 0.3 * before) << p.name;
    }
    cv::Mat difference;
    cv::absdiff(fromPng, fromJpeg, difference);
    const cv::Scalar mean = cv::mean(difference);
    EXPECT_LT(mean[0] + mean[1] + mean[2], 3 * 8.0) << "the JPEG holds the same picture";
  }

  std::string workingCopy() const { return root_ + "/cache/quellane/123123.001200.qvdb"; }
  std::string title() const { return gtk_window_get_title(GTK_WINDOW(window_)) ? gtk_window_get_title(GTK_WINDOW(window_)) : ""; }

  // Drops the files on the program's canvas, beside the plug-in's photo area, by a real drag.
  void drop(const std::vector<std::string>& files) {
    GtkWidget* canvas = named(window_, "StatusBar");
    ASSERT_NE(canvas, nullptr);
    synth::FileDragSource source(files);
    source.dragTo(canvas, gtk_widget_get_allocated_width(canvas) / 2, gtk_widget_get_allocated_height(canvas) / 2);
  }

  // The working copy holds every change the program made: it reads as `state` for a while.
  bool workingCopyIs(const std::string& state, double seconds = 30, long long eventsUpTo = LLONG_MAX) {
    return runUntil([&] {
      runFor(0.2);
      return documentState(workingCopy(), eventsUpTo) == state;
    }, seconds);
  }
  std::string settledWorkingCopy() {
    std::string last;
    // Settled is when nothing more changes: a stroke reaches the file in several actions (its rows, then the
    // plug-in's layers after its chain) and nothing tells when the last came, so two looks half a second apart
    // must agree.
    runUntil([&] {
      runFor(0.5);
      const std::string now = documentState(workingCopy());
      const bool same = !now.empty() && now == last;
      last = now;
      return same;
    }, testsupport::kProgramSeconds);
    return last;
  }

  // Document > Save As… through its panel, into the test's folder under that name.
  void saveAs(const std::string& name) {
    ASSERT_TRUE(chooseMenuItem("Document", "Save As…"));
    GtkWidget* dialog = nullptr;
    ASSERT_TRUE(runUntil([&] { return (dialog = shownFileChooser()) != nullptr; }, 30)) << "Save As shows a panel";
    saveInDialog(dialog, root_, name);
    EXPECT_TRUE(runUntil([] { return shownFileChooser() == nullptr; }, 30)) << "the panel took the name";
  }

  // The alert shown within the time, its headline checked; closed with the button given.
  void expectAlert(const std::string& headlinePart, const std::string& button, double seconds = 30) {
    GtkWidget* alert = nullptr;
    const bool shown = runUntil([&] { return (alert = shownAlert()) != nullptr; }, seconds);
    EXPECT_TRUE(shown) << "no alert saying \"" << headlinePart << "\"";
    if (!shown) return;
    EXPECT_NE(headline(alert).find(headlinePart), std::string::npos) << headline(alert);
    EXPECT_TRUE(press(alert, button)) << button;
    runFor(0.2);
  }

  void saveTheDocumentSaveAgainAndDropItBack() {
    session_ = root_ + "/session.qvdb";
    saveAs("session");
    const bool titled = runUntil([&] { return title() == "session"; }, 30);
    if (!titled) {
      keepWindow("program-scribble-save-as.png");
      system(("find " + root_ + " -name '*.qvdb*' -o -name 'session*' | grep -v cache").c_str());
    }
    ASSERT_TRUE(titled) << title();
    // The title strip shows the program's name with the document's title under it.
    std::vector<std::string> strip;
    GtkWidget* bar = find(window_, [](GtkWidget* c) { return GTK_IS_HEADER_BAR(c); });
    std::vector<GtkWidget*> labels;
    if (bar) collect(bar, [](GtkWidget* c) { return GTK_IS_LABEL(c) && gtk_widget_get_mapped(c); }, &labels);
    for (GtkWidget* l : labels) strip.push_back(gtk_label_get_text(GTK_LABEL(l)));
    EXPECT_EQ(strip, (std::vector<std::string>{"Quellane", "session"}));
    EXPECT_EQ(documentState(session_), settledWorkingCopy());

    // Another mark, then Save: the same file, no panel.
    stroke({{200, 200}, {260, 300}});
    const std::string marked = settledWorkingCopy();
    ASSERT_TRUE(chooseMenuItem("Document", "Save"));
    runFor(1.0);
    EXPECT_EQ(shownFileChooser(), nullptr) << "Save asks no second time where to go";
    if (GtkWidget* d = shownFileChooser()) gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
    // The save is written on the program's own time: the file is waited for until it holds the mark.
    EXPECT_TRUE(runUntil([&] { return (saved_ = documentState(session_)) == marked; }, 30))
        << "the saved file: " << saved_ << " against " << marked;

    // A mark after the save, and Save As told to write where a folder is: the failure is shown, the file and
    // the title stay, the work still needs saving (a document dropped over it asks).
    stroke({{1200, 200}, {1260, 300}});
    const std::string unsaved = settledWorkingCopy();
    ASSERT_NE(unsaved, saved_);
    const std::string file = testsupport::readFile(session_);
    ASSERT_EQ(mkdir((root_ + "/folder.qvdb").c_str(), 0700), 0);
    pressWhenShown("Replace", testsupport::kProgramSeconds);  // "folder.qvdb" already exists
    saveAs("folder");
    expectAlert("could not be saved", "OK");
    EXPECT_EQ(testsupport::readFile(session_), file) << "the old file is kept";
    EXPECT_EQ(title(), "session");

    // The saved file dropped back over the unsaved mark, which the user gives up: the saved layers and strokes
    // return (opening it may record the tool it is painted with after them).
    pressWhenShown("Don't Save", testsupport::kProgramSeconds);
    drop({session_});
    EXPECT_TRUE(workingCopyIs(saved_, testsupport::kProgramSeconds, lastEvent(session_)))
        << "the dropped document's layers and strokes: " << documentState(workingCopy(), lastEvent(session_))
        << " against " << saved_;
    EXPECT_EQ(title(), "session");
  }

  // Damaged document files dropped on the window are refused before anything is asked: after the saved
  // document was dropped back and over an unsaved mark alike, the first thing shown is the refusal, and the
  // working copy and the title stay.
  void dropFilesThatAreNoDocument() {
    const std::string whole = testsupport::readFile(session_);
    ASSERT_GT(whole.size(), 8192u);
    std::ofstream(root_ + "/truncated.qvdb", std::ios::binary) << whole.substr(0, whole.size() / 2);
    std::ofstream(root_ + "/notes.qvdb") << "not a document\n";
    for (const char* name : {"truncated.qvdb", "notes.qvdb"}) {
      SCOPED_TRACE(name);
      if (std::string(name) == "notes.qvdb") stroke({{1200, 700}, {1260, 800}});
      const std::string before = settledWorkingCopy();
      drop({root_ + "/" + name});
      expectAlert("could not be opened", "OK");
      EXPECT_EQ(shownAlert(), nullptr) << "asked after the refusal: " << headline(shownAlert());
      EXPECT_TRUE(workingCopyIs(before, 2)) << "nothing changed";
      EXPECT_EQ(title(), "session");
    }
  }

  std::string root_, photo_, session_, saved_;
  GtkWidget* window_ = nullptr;
  GtkWidget* scribble_ = nullptr;
  GtkWidget* preview_ = nullptr;
  cv::Rect shown_;
  guint32 time_ = 1000;
};

TEST(ProgramScribbleWindowTest, AUserBlursAPhotosBackgroundSavesTheResultAndTheDocumentAndEndsTheProgram) {
  InProcessProgram program("program-scribble-XXXXXX");
  ASSERT_EQ(program.busError(), "");
  const std::string& root = program.root();

  const std::string photoPath = root + "/disc.png";
  const cv::Mat photo = discOnGround();
  GdkPixbuf* png = gdk_pixbuf_new_from_data(photo.data, GDK_COLORSPACE_RGB, TRUE, 8, photo.cols, photo.rows,
                                            static_cast<int>(photo.step), nullptr, nullptr);
  ASSERT_TRUE(gdk_pixbuf_save(png, photoPath.c_str(), "png", nullptr, nullptr));
  g_object_unref(png);

  ProgramSession session(root, photoPath);
  EXPECT_EQ(program.run(session, {photoPath}), 0);
}

}  // namespace
