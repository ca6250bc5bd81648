#include "kits/appkit/SavePanel.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>

#include "kits/appkit/Alert.h"

namespace appkit {

SavePanel::SavePanel() : FilePanel(GTK_FILE_CHOOSER_ACTION_SAVE, "_Save") {
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog()), TRUE);
  gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(dialog()), TRUE);
  gtk_window_set_title(GTK_WINDOW(dialog()), "Save");
}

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
  std::string lower = ext;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (!lower.empty() && typedExtension_ && typedExtension_(lower)) return path;
  const std::string completed = path + "." + types.front();
  if (g_file_test(completed.c_str(), G_FILE_TEST_EXISTS)) {
    // The toolkit confirmed the name as typed; the file that would be replaced is another one.
    AlertOptions ask;
    ask.messageText = "\"" + completed.substr(slash == std::string::npos ? 0 : slash + 1) +
                      "\" already exists. Do you want to replace it?";
    ask.informativeText = "Replacing it will overwrite its current contents.";
    ask.buttons = {"Cancel", "Replace"};
    if (runAlertModal(ask, GTK_WINDOW(dialog())) != 1) return "";
  }
  return completed;
}

}  // namespace appkit
