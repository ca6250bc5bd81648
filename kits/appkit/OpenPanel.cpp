#include "kits/appkit/OpenPanel.h"

#include <gtk/gtk.h>

namespace appkit {

OpenPanel::OpenPanel() : FilePanel(GTK_FILE_CHOOSER_ACTION_OPEN, "_Open") {
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog()), FALSE);
  gtk_window_set_title(GTK_WINDOW(dialog()), "Open");
}

std::shared_ptr<OpenPanel> OpenPanel::openPanel() { return std::shared_ptr<OpenPanel>(new OpenPanel()); }

std::string OpenPanel::acceptedPath() {
  gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog()));
  std::string path = name ? name : "";
  g_free(name);
  // Only an existing regular file is an answer. Its type is not judged here: a name typed into the location
  // field gets past the filter, and the owner says why it refuses a file (a panel that only stayed up would
  // leave the user guessing).
  if (path.empty() || !g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) return "";
  return path;
}

}  // namespace appkit
