#include "kits/appkit/OpenPanel.h"

#include <gtk/gtk.h>

namespace appkit {

namespace {
bool hasAllowedExtension(const std::string& path, const std::vector<std::string>& types) {
  if (types.empty()) return true;
  for (const auto& t : types) {
    if (path.size() > t.size() + 1 && path.compare(path.size() - t.size(), t.size(), t) == 0 &&
        path[path.size() - t.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}
}  // namespace

OpenPanel::OpenPanel() : FilePanel(GTK_FILE_CHOOSER_ACTION_OPEN, "_Open") {
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog()), FALSE);
  gtk_window_set_title(GTK_WINDOW(dialog()), "Open");
}

std::shared_ptr<OpenPanel> OpenPanel::openPanel() { return std::shared_ptr<OpenPanel>(new OpenPanel()); }

std::string OpenPanel::acceptedPath() {
  gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog()));
  std::string path = name ? name : "";
  g_free(name);
  // A typed name may get past the filter; only a regular file of an allowed type is an answer.
  if (path.empty() || !g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) ||
      !hasAllowedExtension(path, allowedFileTypes())) {
    return "";
  }
  return path;
}

}  // namespace appkit
