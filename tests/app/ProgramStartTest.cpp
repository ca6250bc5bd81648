// The program started in this process as main starts it (app::run, private folders and D-Bus), given a file
// it does not open, then worked through its menus: Edit › Import Image… while the background-blur plug-in
// listens for photos, results saved under names typed with and without an extension over files already there, damaged document files
// dropped on the window, and Help on a machine without a web browser. Every widget is found as a user finds it: by its name, its label or its kind.
#include <gtest/gtest.h>
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <algorithm>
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
    if (!chooseMenuItem("Quellane", "Quit Quellane")) appkit::Application::shared().terminate();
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

  // Help › Quellane Help: the bundled page in a window of the program's own, closed by Escape.
  void helpShowsTheBundledPageInTheProgramsOwnWindow() {
    GAppInfo* browser = g_app_info_get_default_for_uri_scheme("https");
    std::printf("a web browser: %s\n", browser ? g_app_info_get_name(browser) : "none");
    if (browser) g_object_unref(browser);
    ASSERT_TRUE(chooseMenuItem("Help", "Quellane Help"));
    GtkWidget* help = nullptr;
    GtkWidget* page = nullptr;
    ASSERT_TRUE(testsupport::waitFor("the help window", [&] {
      for (GtkWidget* w : shownToplevels(GTK_TYPE_WINDOW))
        if (w != window_ && (page = named(w, "HelpPageView"))) help = w;
      return help != nullptr;
    }, testsupport::kProgramSeconds));
    EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(help)), std::string("Quellane Help"));
    ASSERT_TRUE(WEBKIT_IS_WEB_VIEW(page));
    WebKitWebView* web = WEBKIT_WEB_VIEW(page);
    EXPECT_TRUE(testsupport::waitFor("the bundled page loaded", [&](std::string& seen) {
      const char* t = webkit_web_view_get_title(web);
      const char* uri = webkit_web_view_get_uri(web);
      seen = std::string("title \"") + (t ? t : "") + "\", " + (uri ? uri : "no page");
      return !webkit_web_view_is_loading(web) && t && std::string(t) == "Quellane Help" && uri &&
             g_str_has_prefix(uri, "file://") && g_str_has_suffix(uri, "/quellane-help.html");
    }, testsupport::kProgramSeconds));
    EXPECT_EQ(shownAlert(), nullptr);
    synth::typeKey(help, GDK_KEY_Escape, 2000);
    EXPECT_TRUE(testsupport::waitFor("Escape closes the help", [&] { return !gtk_widget_get_visible(help); }));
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
