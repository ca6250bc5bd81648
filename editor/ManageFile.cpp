/*
 * Builds file locations from the app kit's folder functions, reads the system clock, and seeds the
 * favourite-brush list from the bundle when it is asked for and missing.
 */
#include "editor/ManageFile.h"

#include <gio/gio.h>

#include <chrono>

#include "kits/appkit/Folders.h"

namespace ManageFile {

namespace {
const char kFavouriteBrushFile[] = "favouritebrushconfig.txt";
}

std::string configFavouriteBrushFile() {
  std::string path = getDocumentPath() + "/" + kFavouriteBrushFile;
  if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    std::string bundled = getPathForResource("favouritebrushconfig", "txt");
    // Without a bundled list there is nothing to copy, and the path is returned with no file
    // behind it.
    if (!bundled.empty()) {
      GFile* from = g_file_new_for_path(bundled.c_str());
      GFile* to = g_file_new_for_path(path.c_str());
      // No overwrite: a list written meanwhile by the user's own choice stays.
      g_file_copy(from, to, G_FILE_COPY_NONE, nullptr, nullptr, nullptr, nullptr);
      // The caller owns what g_file_new_for_path returns, so both are released whether or not the
      // copy worked.
      g_object_unref(from);
      g_object_unref(to);
    }
  }
  return path;
}

std::string getDocumentPath() { return appkit::documentsDirectory(); }

std::string getCachesPath() { return appkit::cachesDirectory(); }

std::string getTempPath() {
  std::string dir = appkit::temporaryDirectory();
  // The empty test comes first because back() needs a character; "/tmp" becomes "/tmp/".
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

double getTimeSince1970() {
  using namespace std::chrono;
  return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}

std::string getPathForResource(const char* name, const char* type) {
  if (!name) return "";
  return appkit::resourcePath(name, type ? type : "");
}

}  // namespace ManageFile
