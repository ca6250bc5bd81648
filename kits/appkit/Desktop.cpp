/*
 * Writes this program's entries to GTK's recent-documents list, reads them back, and hands URIs to
 * the desktop to open. Writing and reading are tied together by kAppName: recentDocuments() keeps
 * only entries recorded under it, so a changed name would hide the earlier ones. Failures come
 * back as return values.
 */
#include "kits/appkit/Desktop.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace appkit {

namespace {
// The name the recent-documents list records as the program that used a file.
const char kAppName[] = "quellane";
}  // namespace

bool noteNewRecentDocument(const std::string& path) {
  // The emptiness test comes before path[0] is read. A folder fails the last test, as does a path
  // that does not exist.
  if (path.empty() || path[0] != '/' || !g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) return false;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) return false;
  GtkRecentData data{};
  data.app_name = const_cast<gchar*>(kAppName);
  // The desktop puts the file's path in place of %f when it starts the program from the list.
  data.app_exec = const_cast<gchar*>("quellane %f");
  GFile* file = g_file_new_for_path(path.c_str());
  GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE,
                                      nullptr, nullptr);
  gchar* mime = nullptr;
  if (info && g_file_info_get_content_type(info)) mime = g_content_type_get_mime_type(g_file_info_get_content_type(info));
  // GTK requires a MIME type here, so a failed query falls back to the generic one instead of
  // refusing the file.
  data.mime_type = mime ? mime : const_cast<gchar*>("application/octet-stream");
  bool ok = gtk_recent_manager_add_full(gtk_recent_manager_get_default(), uri, &data) != FALSE;
  g_free(mime);
  if (info) g_object_unref(info);
  g_object_unref(file);
  g_free(uri);
  return ok;
}

std::vector<std::string> recentDocuments() {
  std::vector<std::pair<time_t, std::string>> found;
  GList* items = gtk_recent_manager_get_items(gtk_recent_manager_get_default());
  for (GList* l = items; l; l = l->next) {
    auto* info = static_cast<GtkRecentInfo*>(l->data);
    if (gtk_recent_info_has_application(info, kAppName) && gtk_recent_info_is_local(info)) {
      gchar* path = g_filename_from_uri(gtk_recent_info_get_uri(info), nullptr, nullptr);
      // The modification time is stored beside the path only for the sort below. Files deleted
      // since they were noted are skipped here but stay in the desktop's list.
      if (path && g_file_test(path, G_FILE_TEST_IS_REGULAR)) found.emplace_back(gtk_recent_info_get_modified(info), path);
      g_free(path);
    }
    // The caller owns a reference to each item as well as the list, so skipped items are released
    // too.
    gtk_recent_info_unref(info);
  }
  g_list_free(items);
  // Newest first; entries with equal times keep the order the manager gave them.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> paths;
  for (auto& f : found) paths.push_back(std::move(f.second));
  return paths;
}

bool showURI(const std::string& uri, GtkWindow* parent, std::string* error) {
  GError* err = nullptr;
  if (gtk_show_uri_on_window(parent, uri.c_str(), GDK_CURRENT_TIME, &err)) return true;
  // The message is copied into *error before err is freed; on success *error is left as it was.
  if (error) *error = err ? err->message : "No program opens " + uri;
  if (err) g_error_free(err);
  return false;
}

}  // namespace appkit
