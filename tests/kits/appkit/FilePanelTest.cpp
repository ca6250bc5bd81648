#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "kits/appkit/Application.h"
#include "kits/appkit/OpenPanel.h"
#include "kits/appkit/PopUpButton.h"
#include "kits/appkit/View.h"
#include "kits/appkit/SavePanel.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/support/CapturedStderr.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"
#include "tests/support/XTestInput.h"

using namespace appkit;

namespace {

void touch(const std::string& path) { std::ofstream(path) << "x"; }

// Presses the first button of the first message dialog that comes up whose buttons include `label`.
struct AlertAnswerer {
  std::string label;
  std::string seenText;
  guint source = 0;
  explicit AlertAnswerer(std::string l) : label(std::move(l)) {
    source = g_timeout_add(20, &AlertAnswerer::poll, this);
  }
  ~AlertAnswerer() {
    if (source) g_source_remove(source);
  }
  static gboolean poll(gpointer data) {
    auto* self = static_cast<AlertAnswerer*>(data);
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next) {
      if (!GTK_IS_MESSAGE_DIALOG(l->data) || !gtk_widget_get_visible(GTK_WIDGET(l->data))) continue;
      gchar* text = nullptr;
      g_object_get(l->data, "text", &text, nullptr);
      self->seenText = text ? text : "";
      g_free(text);
      for (int i = 0; i < 4; ++i) {
        GtkWidget* b = gtk_dialog_get_widget_for_response(GTK_DIALOG(l->data), i);
        if (b && self->label == gtk_button_get_label(GTK_BUTTON(b))) gtk_dialog_response(GTK_DIALOG(l->data), i);
      }
    }
    g_list_free(tops);
    return G_SOURCE_CONTINUE;
  }
};

class FilePanelTest : public testing::Test {
 protected:
  // The user's OK: the save dialog checks the name (asynchronously) before it answers.
  static void accept(FilePanel& panel) { gtk_dialog_response(GTK_DIALOG(panel.dialog()), GTK_RESPONSE_ACCEPT); }
  static void SetUpTestSuite() { ASSERT_TRUE(Application::shared().initialize()) << "needs a display"; }
  void TearDown() override { testsupport::removeTree(dir); }
  std::string dir = testsupport::makeTempFolder("panelXXXXXX");
};

TEST_F(FilePanelTest, SavePanelCompletesTheExtensionAndAsksBeforeReplacing) {
  View accessory(Rect(0, 0, 423, 58));
  PopUpButton popup(Rect(167, 18, 173, 21));
  popup.addItemsWithTitles({"PNG", "JPEG"});
  accessory.addSubview(&popup);

  auto panel = SavePanel::savePanel();
  panel->setAllowedFileTypes({"png"});
  panel->setAccessoryView(&accessory);
  panel->setDirectory(dir);
  panel->setNameFieldStringValue("Untitled.png");
  int result = -1;
  panel->beginSheetModalForWindow(nullptr, [&](int r) { result = r; });
  synth::flush();
  ASSERT_EQ(FilePanel::visiblePanel(), panel);
  EXPECT_EQ(gtk_file_chooser_get_extra_widget(GTK_FILE_CHOOSER(panel->dialog())), accessory.widget());
  EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(GTK_FILE_CHOOSER(panel->dialog())));
  EXPECT_TRUE(gtk_file_chooser_get_create_folders(GTK_FILE_CHOOSER(panel->dialog())));
  EXPECT_EQ(panel->nameFieldStringValue(), "Untitled.png");

  // A name without the extension gets it; the file that would then be replaced exists: the user is asked.
  touch(dir + "/pic.png");
  panel->setNameFieldStringValue("pic");
  {
    AlertAnswerer cancel("Cancel");
    accept(*panel);
    EXPECT_TRUE(testsupport::waitFor("the question", [&] { return !cancel.seenText.empty(); }));
    EXPECT_NE(cancel.seenText.find("pic.png"), std::string::npos) << cancel.seenText;
  }
  EXPECT_EQ(result, -1) << "not replacing keeps the panel up";
  EXPECT_TRUE(panel->isVisible());
  {
    AlertAnswerer replace("Replace");
    accept(*panel);
    EXPECT_TRUE(testsupport::waitFor("the panel's answer", [&] { return result != -1; }));
  }
  EXPECT_EQ(result, kModalResponseOK);
  EXPECT_EQ(panel->path(), dir + "/pic.png");
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(FilePanel::visiblePanel(), nullptr);

  // A new name needs no question; a cancel answers 0.
  panel->setNameFieldStringValue("fresh");
  result = -1;
  panel->setDirectory(dir);
  panel->beginSheetModalForWindow(nullptr, [&](int r) { result = r; });
  accept(*panel);
  EXPECT_TRUE(testsupport::waitFor("the panel's answer", [&] { return result != -1; }));
  EXPECT_EQ(panel->path(), dir + "/fresh.png");
  panel->beginSheetModalForWindow(nullptr, [&](int r) { result = r; });
  gtk_dialog_response(GTK_DIALOG(panel->dialog()), GTK_RESPONSE_CANCEL);
  EXPECT_EQ(result, kModalResponseCancel);
}

// The chooser takes a name on its own time: each answer is given once it reports the name.
TEST_F(FilePanelTest, OpenPanelAnswersAnExistingFileOfAnyTypeAndNoVanishedOne) {
  auto panel = OpenPanel::openPanel();
  panel->setAllowedFileTypes({"png", "jpg"});
  int result = -1;
  auto choose = [&](const std::string& path) {
    gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(panel->dialog()), path.c_str());
    return testsupport::waitFor("the chooser reporting " + path, [&](std::string& seen) {
      gchar* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(panel->dialog()));
      seen = f ? f : "no file";
      g_free(f);
      return seen == path;
    });
  };
  // A file gone between the choice and the OK: the panel stays up.
  const std::string gone = dir + "/gone.jpg";
  for (const std::string& f : {gone, dir + "/photo.jpg", dir + "/notes.txt"}) touch(f);
  panel->beginSheetModalForWindow(nullptr, [&](int r) { result = r; });
  ASSERT_TRUE(choose(gone));
  std::remove(gone.c_str());
  gtk_dialog_response(GTK_DIALOG(panel->dialog()), GTK_RESPONSE_ACCEPT);
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(panel->isVisible());
  // A file of another type (a name typed past the filter) is answered: the owner says why it refuses it.
  for (const char* name : {"/photo.jpg", "/notes.txt"}) {
    const std::string path = dir + name;
    result = -1;
    if (!panel->isVisible()) panel->beginSheetModalForWindow(nullptr, [&](int r) { result = r; });
    // As a name typed into the location field: no filter hides the file.
    GtkFileFilter* all = gtk_file_filter_new();
    gtk_file_filter_add_pattern(all, "*");
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(panel->dialog()), all);
    gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(panel->dialog()), all);
    ASSERT_TRUE(choose(path));
    gtk_dialog_response(GTK_DIALOG(panel->dialog()), GTK_RESPONSE_ACCEPT);
    EXPECT_EQ(result, kModalResponseOK) << name;
    EXPECT_EQ(panel->path(), path);
  }
}

// A path typed into the open panel with all its keys at once (a quick typist while the program is busy, or a
// tool that types): the first key opens the chooser's location field, which takes the rest whole, and Return
// answers with that file; the toolkit has nothing to complain about.
TEST_F(FilePanelTest, OpenPanelTakesAPathTypedAtOnceAndAnswersReturn) {
  const std::string photo = dir + "/photo.png";
  touch(photo);
  auto panel = OpenPanel::openPanel();
  int result = -1;
  testsupport::CapturedStderr said;
  panel->beginSheetModalForWindow(nullptr, [&](int r) { result = r; });
  ASSERT_TRUE(testsupport::waitFor("the panel on screen", [&] { return gtk_widget_get_mapped(panel->dialog()); }));
  testsupport::giveKeyboardTo(panel->dialog());
  testsupport::typeOnKeyboard(photo);
  testsupport::chordOnKeyboard({}, XK_Return);
  EXPECT_TRUE(testsupport::waitFor("the panel's answer", [&] { return result != -1; }));
  EXPECT_EQ(result, kModalResponseOK);
  EXPECT_EQ(panel->path(), photo);
  EXPECT_EQ(said.text().find("CRITICAL"), std::string::npos) << said.text();
}

}  // namespace
