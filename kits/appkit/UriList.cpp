/*
 * GLib splits the list and decodes each URI; its strings are copied into the result and freed
 * here, failed conversions skipped.
 */
#include "kits/appkit/UriList.h"

#include <glib.h>

namespace appkit {

std::vector<std::string> pathsFromUriList(const std::string& uriList) {
  std::vector<std::string> paths;
  gchar** uris = g_uri_list_extract_uris(uriList.c_str());
  for (gchar** u = uris; u && *u; ++u) {
    if (gchar* path = g_filename_from_uri(*u, nullptr, nullptr)) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  return paths;
}

}  // namespace appkit
