/*
 * Wraps GTK's file chooser in its save form and decides which path it yields. While the user
 * types, changes in the name field run nameChanged, which tells the owner's handler of an
 * extension outside the allowed types. At Save, acceptedPath may ask the same handler again, and
 * then keeps the name or appends the first allowed type. Both get the extension from
 * lowerExtensionOf, so the handler sees it in lower case and without the dot.
 */
#include "kits/appkit/SavePanel.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>

#include "kits/appkit/Alert.h"

namespace appkit {

namespace {

// The chooser's name field among its parts (internal ones included); its search field is an entry too.
GtkWidget* findNameEntry(GtkWidget* widget) {
  // The class of the name field is private to GTK, so it can only be recognised by its type name.
  if (GTK_IS_ENTRY(widget) && g_strcmp0(G_OBJECT_TYPE_NAME(widget), "GtkFileChooserEntry") == 0) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GtkWidget* found = nullptr;
  // The forall variant also visits internal children, which foreach would leave out. It cannot be
  // stopped early, so the check on out keeps the first match.
  gtk_container_forall(GTK_CONTAINER(widget), [](GtkWidget* child, gpointer data) {
    auto* out = static_cast<GtkWidget**>(data);
    if (!*out) *out = findNameEntry(child);
  }, &found);
  return found;
}

// A dot before the last slash belongs to a folder: "a.b/photo" gives "", while "a.b/photo.PNG"
// gives "png". A name ending in a dot gives "" too.
std::string lowerExtensionOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = name.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}

}  // namespace

SavePanel::SavePanel() : FilePanel(GTK_FILE_CHOOSER_ACTION_SAVE, "_Save") {
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog()), TRUE);
  gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(dialog()), TRUE);
  gtk_window_set_title(GTK_WINDOW(dialog()), "Save");
  // The format chooser follows the name while it is typed, not only at Save.
  if (GtkWidget* entry = findNameEntry(dialog())) {
    g_signal_connect(entry, "changed", G_CALLBACK(+[](GtkEditable*, gpointer self) {
                       static_cast<SavePanel*>(self)->nameChanged();
                     }), this);
  }
}

void SavePanel::nameChanged() {
  const std::string ext = lowerExtensionOf(nameFieldStringValue());
  // The handler's answer is not used here; the call only lets the owner follow the name.
  if (ext.empty() || !typedExtension_) return;
  const auto& types = allowedFileTypes();
  if (std::find(types.begin(), types.end(), ext) != types.end()) return;
  typedExtension_(ext);
}

// The constructor is protected, so std::make_shared could not reach it.
std::shared_ptr<SavePanel> SavePanel::savePanel() { return std::shared_ptr<SavePanel>(new SavePanel()); }

void SavePanel::setCanCreateDirectories(bool can) {
  gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(dialog()), can);
}

void SavePanel::setNameFieldStringValue(const std::string& name) {
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog()), name.c_str());
}

std::string SavePanel::nameFieldStringValue() const {
  gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog()));
  std::string s = name ? name : "";
  g_free(name);
  return s;
}

std::string SavePanel::picturesDirectory() {
  const gchar* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
  // The Pictures folder may be unset, or configured but no longer there.
  if (pictures && g_file_test(pictures, G_FILE_TEST_IS_DIR)) return pictures;
  return g_get_home_dir();
}

std::string SavePanel::acceptedPath() {
  gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog()));
  std::string path = name ? name : "";
  g_free(name);
  if (path.empty() || g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) return "";
  const auto& types = allowedFileTypes();
  if (types.empty()) return path;
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  const std::string ext = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(dot + 1) : "";
  for (const auto& t : types) {
    if (ext == t) return path;  // the toolkit asked about replacing this very name
  }
  const std::string lower = lowerExtensionOf(path);
  if (!lower.empty() && typedExtension_ && typedExtension_(lower)) return path;
  // With "png" as the first type and no handler, "photo.xyz" becomes "photo.xyz.png".
  const std::string completed = path + "." + types.front();
  if (g_file_test(completed.c_str(), G_FILE_TEST_EXISTS)) {
    // The toolkit confirmed the name as typed; the file that would be replaced is another one.
    AlertOptions ask;
    ask.messageText = "\"" + completed.substr(slash == std::string::npos ? 0 : slash + 1) +
                      "\" already exists. Do you want to replace it?";
    ask.informativeText = "Replacing it will overwrite its current contents.";
    ask.buttons = {"Cancel", "Replace"};
    // Buttons count from 0, so 1 is Replace; any other answer yields no path.
    if (runAlertModal(ask, GTK_WINDOW(dialog())) != 1) return "";
  }
  return completed;
}

}  // namespace appkit
