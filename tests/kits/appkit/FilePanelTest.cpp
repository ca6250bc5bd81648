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
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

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

TEST_F(FilePanelTest, OpenPanelAnswersOnlyAnExistingFileOfAnAllowedType) {
  touch(dir + "/photo.jpg");
  touch(dir + "/notes.txt");
  auto panel = OpenPanel::openPanel();
  panel->setAllowedFileTypes({"png", "jpg"});
  int result = -1;
  panel->beginSheetModalForWindow(nullptr, [&](int r) { result = r; });
  for (const char* refused : {"/notes.txt", "/missing.jpg"}) {
    gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(panel->dialog()), (dir + refused).c_str());
    synth::flush();
    gtk_dialog_response(GTK_DIALOG(panel->dialog()), GTK_RESPONSE_ACCEPT);
    EXPECT_EQ(result, -1) << refused;
  }
  const std::string photo = dir + "/photo.jpg";
  gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(panel->dialog()), photo.c_str());
  ASSERT_TRUE(testsupport::waitFor("the photo chosen", [&](std::string& seen) {
    gchar* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(panel->dialog()));
    seen = f ? f : "no file";
    g_free(f);
    return seen == photo;
  }));
  gtk_dialog_response(GTK_DIALOG(panel->dialog()), GTK_RESPONSE_ACCEPT);
  EXPECT_EQ(result, kModalResponseOK);
  EXPECT_EQ(panel->path(), photo);
}

}  // namespace
