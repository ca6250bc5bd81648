// The program started in this process as main starts it (app::run, private folders and D-Bus), given a file
// it does not open, then worked through its menus: Edit › Import Image… while the background-blur plug-in
// listens for photos, results saved under names typed with and without an extension over files already there, damaged document files
// dropped on the window, Help on a machine without a web browser and the plug-in's tutorial, neither leaving a
// web process behind. Every widget is found as a user finds it: by its name, its label or its kind.
#include <gtest/gtest.h>
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/Run.h"
#include "kits/appkit/Application.h"
#include "kits/imageio/ImageEncoder.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/InProcessProgram.h"
#include "tests/app/ProgramWidgets.h"
#include "tests/app/TwoColourPhoto.h"
#include "tests/app/WorkingCopyQuery.h"
#include "tests/kits/appkit/DragSynth.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

namespace {

using namespace programtest;

// The number of events the working copy records; -1 when it cannot be read.
long long eventsOf(const std::string& path) { return apptest::queryInt(path, "SELECT COUNT(*) FROM EventDataInfo"); }

ino_t inodeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The layers of the working copy as "type:width x height" in their order; "" when it cannot be read.
std::string layersOf(const std::string& path) {
  sqlite3* db = nullptr;
  std::string layers;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 3000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT layerType, nWidth, nHeight FROM Layer WHERE bDelete = 0 ORDER BY dOrder", -1,
                           &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW)
        layers += std::to_string(sqlite3_column_int(st, 0)) + ":" + std::to_string(sqlite3_column_int(st, 1)) + "x" +
                  std::to_string(sqlite3_column_int(st, 2)) + " ";
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return layers;
}

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (GDir* dir = g_dir_open(folder.c_str(), 0, nullptr)) {
    while (const char* n = g_dir_read_name(dir)) names.push_back(n);
    g_dir_close(dir);
  }
  return names;
}

// The web processes (WebKit's) this process started that still run, as "name pid".
std::vector<std::string> webProcessesLeft() {
  std::vector<std::string> left;
  const long self = static_cast<long>(getpid());
  for (const std::string& pid : filesIn("/proc")) {
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    gchar* stat = nullptr;
    if (!g_file_get_contents(("/proc/" + pid + "/stat").c_str(), &stat, nullptr, nullptr)) continue;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const char* open = std::strchr(stat, '(');
    const char* close = std::strrchr(stat, ')');
    char state = 0;
    long parent = 0;
    if (open && close && close > open && std::sscanf(close + 1, " %c %ld", &state, &parent) == 2 && parent == self) {
      const std::string name(open + 1, close);
      if (name.rfind("WebKit", 0) == 0) left.push_back(name + " " + pid);
    }
    g_free(stat);
  }
  return left;
}

// A toplevel's place and size on the screen, with its frame.
GdkRectangle frameOf(GtkWidget* toplevel) {
  GdkRectangle r{0, 0, 0, 0};
  if (GdkWindow* w = gtk_widget_get_window(toplevel)) gdk_window_get_frame_extents(w, &r);
  return r;
}

// The close button the toolkit puts on a window's own title strip.
GtkWidget* closeButtonOf(GtkWidget* toplevel) {
  GtkWidget* strip = gtk_window_get_titlebar(GTK_WINDOW(toplevel));
  return strip ? find(strip, [](GtkWidget* w) {
    return GTK_IS_BUTTON(w) && gtk_widget_is_visible(w) &&
           gtk_style_context_has_class(gtk_widget_get_style_context(w), "close");
  }) : nullptr;
}

// A left click at the middle of a widget through the X server, as the user clicks.
void clickOnScreen(GtkWidget* widget) {
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  int wx = 0, wy = 0, ox = 0, oy = 0;
  gtk_widget_translate_coordinates(widget, top, a.width / 2, a.height / 2, &wx, &wy);
  gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
  synth::xtestMoveTo(ox + wx, oy + wy);
  runFor(0.05);
  synth::xtestLeftButton(true);
  runFor(0.05);
  synth::xtestLeftButton(false);
}

// Answers each question about replacing a file (the panel's own or the toolkit's) with Replace and keeps its
// headline, while it lives.
class ReplaceAnswerer {
 public:
  explicit ReplaceAnswerer(std::vector<std::string>* asked) : asked_(asked) {
    source_ = g_timeout_add(50, [](gpointer data) -> gboolean {
      auto* self = static_cast<ReplaceAnswerer*>(data);
      if (GtkWidget* alert = shownAlert()) {
        const std::string said = headline(alert);
        if (press(alert, "Replace") || press(alert, "_Replace")) self->asked_->push_back(said);
      }
      return G_SOURCE_CONTINUE;
    }, this);
  }
  ~ReplaceAnswerer() { g_source_remove(source_); }

 private:
  std::vector<std::string>* asked_;
  guint source_ = 0;
};

class ProgramSession {
 public:
  explicit ProgramSession(std::string root) : root_(std::move(root)) {}

  void run() {
    work();
    // Only a photo was opened and saved as a picture: Quit asks nothing.
    const bool cleanRun = !::testing::Test::HasFailure();
    quitProgram();
    runFor(0.5);
    if (GtkWidget* question = shownAlert()) {
      EXPECT_FALSE(cleanRun) << "Quit asked: " << headline(question);
      press(question, "Don't Save");
    }
  }

 private:
  void work() {
    ASSERT_TRUE(testsupport::waitFor("the main window", [&] { return (window_ = mainWindow()) != nullptr; }, testsupport::kProgramSeconds));
    ASSERT_TRUE(testsupport::waitFor("the plug-in's scribble view",
                                     [&] { return (scribble_ = named(window_, "ScribbleView")) != nullptr; }, testsupport::kProgramSeconds));
    aGifIsRefusedAndNothingChanges();
    if (::testing::Test::HasFatalFailure()) return;
    importImageHandsThePhotoToThePlugIn();
    if (::testing::Test::HasFatalFailure()) return;
    eachSaveWritesTheFileNamedAndAsksBeforeReplacingOne();
    aDamagedDocumentIsRefusedBeforeAnyQuestion();
    helpShowsTheBundledPageInTheProgramsOwnWindow();
    theTutorialLeavesNoWebProcessOnceClosed();
  }

  std::string workingCopy() const { return root_ + "/cache/quellane/123123.001200.qvdb"; }
  int photoWidthShown() { return photoRectIn(pixelsOf(scribble_)).width; }

  // The GIF given on the command line gets the alert; the canvas, the working copy and the Documents folder
  // stay as a start without it leaves them.
  void aGifIsRefusedAndNothingChanges() {
    GtkWidget* alert = nullptr;
    ASSERT_TRUE(testsupport::waitFor("the alert about the GIF", [&] { return (alert = shownAlert()) != nullptr; }, 30));
    EXPECT_NE(headline(alert).find("anim.gif"), std::string::npos) << headline(alert);
    EXPECT_NE(headline(alert).find("cannot be opened"), std::string::npos) << headline(alert);
    EXPECT_TRUE(press(alert, "OK"));
    ASSERT_TRUE(testsupport::waitFor("the alert closed", [] { return shownAlert() == nullptr; }));
    const std::string layers = layersOf(workingCopy());
    EXPECT_EQ(layers.find("2:"), std::string::npos) << "an image layer came in: " << layers;
    EXPECT_LT(photoWidthShown(), 50) << "the GIF's picture shows";
    EXPECT_EQ(filesIn(root_ + "/Documents"), std::vector<std::string>{}) << "a copy went to Documents";
    EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(window_)), std::string("Untitled"));
  }

  // Edit › Import Image… with the plug-in listening: the photo chosen in the panel shows in its scribble view.
  void importImageHandsThePhotoToThePlugIn() {
    ASSERT_TRUE(chooseMenuItem("Edit", "Import Image…"));
    GtkWidget* panel = nullptr;
    ASSERT_TRUE(testsupport::waitFor("the open panel", [&] { return (panel = shownFileChooser()) != nullptr; }));
    ASSERT_TRUE(gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(panel), (root_ + "/photo.png").c_str()));
    ASSERT_TRUE(testsupport::waitFor("the photo chosen in the panel", [&] {
      return owned(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(panel))) == root_ + "/photo.png";
    }));
    gtk_dialog_response(GTK_DIALOG(panel), GTK_RESPONSE_ACCEPT);
    EXPECT_TRUE(testsupport::waitFor("the photo in the scribble view", [&](std::string& seen) {
      const int width = photoWidthShown();
      seen = "photo width " + std::to_string(width) + (shownAlert() ? ", alert: " + headline(shownAlert()) : "");
      return width > 200;
    }, testsupport::kProgramSeconds));
    EXPECT_EQ(shownAlert(), nullptr);
  }

  // File › Save…, once the worker lets it (it answers "Processing, please wait..." while busy); null when the
  // panel never comes.
  GtkWidget* openSaveDialog() {
    GtkWidget* dialog = nullptr;
    EXPECT_TRUE(testsupport::waitFor("the plug-in's save dialog", [&] {
      if (GtkWidget* busy = shownAlert()) {  // "Processing, please wait...": again a little later
        press(busy, "OK");
        return false;
      }
      if (!shownFileChooser()) chooseMenuItem("File", "Save...");
      runUntil([] { return shownFileChooser() || shownAlert(); }, 3);
      return (dialog = shownFileChooser()) != nullptr;
    }, testsupport::kProgramSeconds));
    return dialog;
  }

  // The save table: a name typed with or without an extension, the format chosen in the pop-up before, and a
  // file already in the folder. The file written is the one typed when its extension spells the format (in any
  // case), else the name with the format's extension; no other file changes, and each file replaced was asked
  // about first (the answer here: replace).
  void eachSaveWritesTheFileNamedAndAsksBeforeReplacingOne() {
    struct Case {
      const char* typed;
      int format;  // the pop-up's item: PNG, JPEG, BMP, TIFF, GIF
      const char* existing;
      const char* written;
      const char* magic;
      bool asked;
    };
    const std::string png("\x89PNG", 4), jpeg("\xFF\xD8\xFF", 3), tiff("II*\0", 4), gif("GIF8", 4);
    const Case cases[] = {
        {"x.jpg", 0, nullptr, "x.jpg", jpeg.c_str(), false},
        {"cat2.jpeg", 0, "cat2.jpg", "cat2.jpeg", jpeg.c_str(), false},
        {"cat4.JPG", 0, nullptr, "cat4.JPG", jpeg.c_str(), false},
        {"cat5.tif", 1, nullptr, "cat5.tif", tiff.c_str(), false},
        {"cat6", 0, "cat6.png", "cat6.png", png.c_str(), true},
        {"cat7.JPE", 3, "cat7.JPE", "cat7.JPE", jpeg.c_str(), true},
        {"notes.txt", 4, "notes.txt.gif", "notes.txt.gif", gif.c_str(), true},
    };
    int row = 0;
    for (const Case& c : cases) {
      const std::string folder = root_ + "/saved/" + std::to_string(++row);
      ASSERT_EQ(g_mkdir_with_parents(folder.c_str(), 0700), 0);
      std::vector<std::string> expected{c.written};
      if (c.existing) {
        std::ofstream(folder + "/" + c.existing) << "old";
        if (std::string(c.existing) != c.written) expected.push_back(c.existing);
      }
      std::sort(expected.begin(), expected.end());
      GtkWidget* dialog = openSaveDialog();
      ASSERT_NE(dialog, nullptr);
      GtkWidget* extra = gtk_file_chooser_get_extra_widget(GTK_FILE_CHOOSER(dialog));
      GtkWidget* formats = find(extra, [](GtkWidget* w) { return GTK_IS_COMBO_BOX(w); });
      ASSERT_NE(formats, nullptr) << "the format pop-up under the file list";
      gtk_combo_box_set_active(GTK_COMBO_BOX(formats), c.format);
      std::vector<std::string> questions;
      ReplaceAnswerer answerer(&questions);
      saveInDialog(dialog, folder, c.typed);
      const std::string path = folder + "/" + c.written;
      std::string bytes;
      EXPECT_TRUE(testsupport::waitFor(std::string(c.written) + " written", [&](std::string& seen) {
        bytes = testsupport::readFile(path);
        seen = std::to_string(bytes.size()) + " bytes";
        return bytes.compare(0, std::strlen(c.magic), c.magic) == 0 && shownAlert() == nullptr;
      }, 30)) << c.typed;
      std::vector<std::string> files = filesIn(folder);
      std::sort(files.begin(), files.end());
      EXPECT_EQ(files, expected) << c.typed;
      if (c.existing && std::string(c.existing) != c.written) {
        EXPECT_TRUE(testsupport::readFile(folder + "/" + c.existing) == "old") << c.typed << ": " << c.existing << " replaced";
      }
      EXPECT_EQ(questions.size(), c.asked ? 1u : 0u) << c.typed;
      for (const std::string& q : questions) EXPECT_NE(q.find(c.written), std::string::npos) << q;
    }
  }

  std::string title() const {
    const char* t = gtk_window_get_title(GTK_WINDOW(window_));
    return t ? t : "";
  }

  // Drops the files on the program's canvas, beside the plug-in's photo area, by a real drag.
  void drop(const std::vector<std::string>& files) {
    GtkWidget* canvas = named(window_, "StatusBar");
    ASSERT_NE(canvas, nullptr);
    synth::FileDragSource source(files);
    source.dragTo(canvas, gtk_widget_get_allocated_width(canvas) / 2, gtk_widget_get_allocated_height(canvas) / 2);
  }

  // The first alert shown after a drop; its headline, and the alert closed with the button given.
  std::string firstAlertAfterDrop(const std::string& button) {
    GtkWidget* alert = nullptr;
    if (!testsupport::waitFor("an alert", [&] { return (alert = shownAlert()) != nullptr; }, testsupport::kProgramSeconds)) return "";
    const std::string said = headline(alert);
    press(alert, button);
    EXPECT_TRUE(testsupport::waitFor("the alert closed", [] { return shownAlert() == nullptr; }));
    return said;
  }

  // A damaged document file dropped is refused before anything is asked: after a saved document was dropped
  // back, and over a photo not yet saved.
  void aDamagedDocumentIsRefusedBeforeAnyQuestion() {
    std::ofstream(root_ + "/notes.qvdb") << "not a document\n";
    ASSERT_TRUE(chooseMenuItem("Document", "Save As…"));
    GtkWidget* dialog = nullptr;
    ASSERT_TRUE(testsupport::waitFor("the Save As panel", [&] { return (dialog = shownFileChooser()) != nullptr; }));
    saveInDialog(dialog, root_, "session");
    ASSERT_TRUE(testsupport::waitFor("the document's title", [&] { return title() == "session"; }, 30));

    // The opened document's copy replaces the working copy.
    const ino_t before = inodeOf(workingCopy());
    drop({root_ + "/session.qvdb"});
    ASSERT_TRUE(testsupport::waitFor("the document opened again", [&](std::string& seen) {
      seen = shownAlert() ? "alert: " + headline(shownAlert()) : "the working copy as it was";
      return inodeOf(workingCopy()) != before && shownAlert() == nullptr;
    }, testsupport::kProgramSeconds));
    EXPECT_TRUE(testsupport::waitFor("the document's photo", [&] { return photoWidthShown() > 200; }, testsupport::kProgramSeconds));
    // The plug-in takes the document's session up again and runs its chain to the end; the working copy
    // keeps still once it has.
    EXPECT_TRUE(testsupport::waitFor("the chain run out", [&](std::string& seen) {
      const long long first = eventsOf(workingCopy());
      runFor(3.0);
      seen = std::to_string(first) + " events, then " + std::to_string(eventsOf(workingCopy()));
      return first >= 0 && eventsOf(workingCopy()) == first;
    }, 90));
    drop({root_ + "/notes.qvdb"});
    std::string said = firstAlertAfterDrop("OK");
    EXPECT_NE(said.find("could not be opened"), std::string::npos) << "after an opened document: " << said;
    // Opening the document and taking its session up again are no change of the user's: the new image asks
    // nothing.
    ASSERT_TRUE(chooseMenuItem("Document", "New Image"));
    GtkWidget* question = nullptr;
    ASSERT_TRUE(testsupport::waitFor("the new image", [&] {
      return title() == "Untitled" || (question = shownAlert()) != nullptr;
    }));
    EXPECT_EQ(question, nullptr) << "New Image asked: " << (question ? headline(question) : "");
    if (question) press(question, "Don't Save");
    ASSERT_TRUE(testsupport::waitFor("the new image is empty", [&] {
      return layersOf(workingCopy()).find("2:") == std::string::npos;
    }));
    importImageHandsThePhotoToThePlugIn();
    ASSERT_TRUE(testsupport::waitFor("the photo in the working copy", [&] {
      return layersOf(workingCopy()).find("2:") != std::string::npos;
    }));
    drop({root_ + "/notes.qvdb"});
    said = firstAlertAfterDrop("OK");
    EXPECT_NE(said.find("could not be opened"), std::string::npos) << "over unsaved work: " << said;
    EXPECT_EQ(title(), "Untitled");
  }

  // Help › Quellane Help: the bundled page in a window of the program's own, centred over the main window,
  // closed by the close button of its own title strip (no window manager draws one here), then shown again
  // and closed by Escape. No web process stays after either close.
  void helpShowsTheBundledPageInTheProgramsOwnWindow() {
    GAppInfo* browser = g_app_info_get_default_for_uri_scheme("https");
    std::printf("a web browser: %s\n", browser ? g_app_info_get_name(browser) : "none");
    if (browser) g_object_unref(browser);
    for (const bool byEscape : {false, true}) {
      SCOPED_TRACE(byEscape ? "closed by Escape" : "closed by its close button");
      ASSERT_TRUE(chooseMenuItem("Help", "Quellane Help"));
      GtkWidget* help = nullptr;
      GtkWidget* page = nullptr;
      ASSERT_TRUE(testsupport::waitFor("the help window", [&] {
        for (GtkWidget* w : shownToplevels(GTK_TYPE_WINDOW))
          if (w != window_ && (page = named(w, "HelpPageView")) && gtk_widget_get_mapped(page)) help = w;
        return help != nullptr;
      }, testsupport::kProgramSeconds));
      EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(help)), std::string("Quellane Help"));
      GtkWidget* webView = find(page, [](GtkWidget* w) { return WEBKIT_IS_WEB_VIEW(w); });
      ASSERT_NE(webView, nullptr);
      WebKitWebView* web = WEBKIT_WEB_VIEW(webView);
      g_object_add_weak_pointer(G_OBJECT(page), reinterpret_cast<gpointer*>(&page));
      EXPECT_TRUE(testsupport::waitFor("the bundled page loaded", [&](std::string& seen) {
        const char* t = webkit_web_view_get_title(web);
        const char* uri = webkit_web_view_get_uri(web);
        seen = std::string("title \"") + (t ? t : "") + "\", " + (uri ? uri : "no page");
        return !webkit_web_view_is_loading(web) && t && std::string(t) == "Quellane Help" && uri &&
               g_str_has_prefix(uri, "file://") && g_str_has_suffix(uri, "/quellane-help.html");
      }, testsupport::kProgramSeconds));
      EXPECT_EQ(shownAlert(), nullptr);
      const GdkRectangle parent = frameOf(window_), shown = frameOf(help);
      EXPECT_TRUE(gdk_rectangle_intersect(&parent, &shown, nullptr) &&
                  std::abs((shown.x + shown.width / 2) - (parent.x + parent.width / 2)) <= 4 &&
                  std::abs((shown.y + shown.height / 2) - (parent.y + parent.height / 2)) <= 4)
          << "help at " << shown.x << "," << shown.y << " " << shown.width << "x" << shown.height << ", main window at "
          << parent.x << "," << parent.y << " " << parent.width << "x" << parent.height;
      if (byEscape) {
        synth::typeKey(help, GDK_KEY_Escape, 2000);
      } else {
        GtkWidget* close = closeButtonOf(help);
        ASSERT_NE(close, nullptr) << "the help window has no close button of its own";
        clickOnScreen(close);
      }
      EXPECT_TRUE(testsupport::waitFor("the help closed", [&] { return !gtk_widget_get_visible(help); }));
      EXPECT_TRUE(testsupport::waitFor("the closed help's web view gone", [&] { return page == nullptr; }));
      expectNoWebProcessLeft();
    }
  }

  // The plug-in's Tutorial button: the tutorial's page on screen over the photo, closed by its Close button; no
  // web process stays.
  void theTutorialLeavesNoWebProcessOnceClosed() {
    GtkWidget* button = named(window_, "TutorialButton");
    ASSERT_NE(button, nullptr);
    // The tutorial runs modally: the button's click returns when it has closed, so it is closed from a timer.
    struct Watch {
      bool shown = false;
      gint64 clicked = 0;
    } watch;
    const guint source = g_timeout_add(50, [](gpointer data) -> gboolean {
      auto* w = static_cast<Watch*>(data);
      for (GtkWidget* top : shownToplevels(GTK_TYPE_WINDOW)) {
        GtkWidget* page = find(named(top, "HelpWebView"), [](GtkWidget* w) { return WEBKIT_IS_WEB_VIEW(w); });
        GtkWidget* close = named(top, "HelpCloseButton");
        if (!page || !close || !gtk_widget_get_mapped(page) || webkit_web_view_is_loading(WEBKIT_WEB_VIEW(page)))
          continue;
        w->shown = true;
        if (g_get_monotonic_time() - w->clicked > G_USEC_PER_SEC) {
          w->clicked = g_get_monotonic_time();
          clickOnScreen(close);
        }
      }
      return G_SOURCE_CONTINUE;
    }, &watch);
    clickOnScreen(button);
    EXPECT_TRUE(testsupport::waitFor("the tutorial shown, then closed", [&] {
      if (!watch.shown) return false;
      for (GtkWidget* top : shownToplevels(GTK_TYPE_WINDOW))
        if (named(top, "HelpWebView")) return false;
      return true;
    }, testsupport::kProgramSeconds));
    g_source_remove(source);
    expectNoWebProcessLeft();
  }

  // Gone within 5 s of the close: the processes behind a web view end with it.
  static void expectNoWebProcessLeft() {
    EXPECT_TRUE(testsupport::waitFor("no web process left", [](std::string& seen) {
      const std::vector<std::string> left = webProcessesLeft();
      for (const std::string& p : left) seen += p + " ";
      return left.empty();
    }, 5));
  }

  std::string root_;
  GtkWidget* window_ = nullptr;
  GtkWidget* scribble_ = nullptr;
};

TEST(ProgramStartTest, AGifIsRefusedImportImageReachesThePlugInSavesWriteTheFileNamedDamagedDocumentsAreRefusedFirstAndHelpShowsItsOwnPage) {
  InProcessProgram program("program-start-XXXXXX");
  ASSERT_EQ(program.busError(), "");
  const std::string& root = program.root();
  ASSERT_TRUE(writeTwoColourPhoto(root + "/anim.gif", imageio::EncodeFormat::Gif));
  ASSERT_TRUE(writeTwoColourPhoto(root + "/photo.png", imageio::EncodeFormat::Png));

  ProgramSession session(root);
  EXPECT_EQ(program.run(session, {root + "/anim.gif"}), 0);
}

}  // namespace
