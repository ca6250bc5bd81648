/*
 * Works out the user's folders from XDG variables, HOME and GLib, and finds resource files near
 * the running program. The cache, config and documents functions build a path, try to create it
 * and return it even when creation failed, so a caller that writes there must still handle errors.
 * resourcePath joins its parts onto resourcesDirectory, which checks the environment at each call
 * but walks up from the executable once per process.
 */
#include "kits/appkit/Folders.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace appkit {

namespace {

const char* const kProgramFolder = "quellane";

std::string envOr(const char* var, const std::string& fallback) {
  const char* v = getenv(var);
  // XDG: a relative value is invalid and must be ignored.
  if (v && *v == '/') return v;
  return fallback;
}

std::string homeDirectory() {
  const char* h = getenv("HOME");
  if (h && *h) return h;
  return g_get_home_dir();
}

bool isDirectory(const std::string& p) { return g_file_test(p.c_str(), G_FILE_TEST_IS_DIR); }

std::string parentOf(const std::string& p) {
  gchar* d = g_path_get_dirname(p.c_str());
  std::string r = d;
  g_free(d);
  return r;
}

}  // namespace

bool ensureDirectory(const std::string& path) {
  if (path.empty()) return false;
  if (isDirectory(path)) return true;
  // The check after this call decides the outcome, not its return value. Mode 0700 gives new
  // folders to the user alone.
  g_mkdir_with_parents(path.c_str(), 0700);
  return isDirectory(path);
}

std::string cachesDirectory() {
  std::string dir = envOr("XDG_CACHE_HOME", homeDirectory() + "/.cache") + "/" + kProgramFolder;
  ensureDirectory(dir);
  return dir;
}

std::string configDirectory() {
  std::string dir = envOr("XDG_CONFIG_HOME", homeDirectory() + "/.config") + "/" + kProgramFolder;
  ensureDirectory(dir);
  return dir;
}

std::string documentsDirectory() {
  const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  std::string dir;
  // Without a user-dirs entry GLib may answer the home folder itself; Documents is what users expect then.
  if (special && *special && homeDirectory() != special) {
    dir = special;
  } else {
    dir = homeDirectory() + "/Documents";
  }
  ensureDirectory(dir);
  return dir;
}

std::string temporaryDirectory() { return g_get_tmp_dir(); }

std::string executablePath() {
  std::vector<char> buf(4096);
  // readlink writes no terminating zero, so the string below is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "";
  return std::string(buf.data(), static_cast<size_t>(n));
}

std::string resourcesDirectory() {
  // Read at every call, so a changed variable takes effect at once; a value that names no
  // directory is passed over for the search below.
  if (const char* env = getenv("QUELLANE_RESOURCES"); env && *env && isDirectory(env)) return env;
  static std::once_flag once;
  static std::string found;
  // The result of the walk is kept for the life of the process, even when it is empty.
  std::call_once(once, [] {
    std::string exe = executablePath();
    if (exe.empty()) return;
    std::string dir = parentOf(exe);
    // Installed: <prefix>/bin/quellane with <prefix>/share/quellane. In the build tree the program lives in
    // <build>/app or <build>/tests/..., and the build copies resources into <build>/resources.
    for (int up = 0; up < 6 && !dir.empty(); ++up) {
      // Each level tries share/quellane before resources. For /opt/q/bin/quellane the first level
      // looks in /opt/q/bin, the second in /opt/q, where /opt/q/share/quellane matches the
      // installed layout.
      for (const std::string& c : {dir + "/share/quellane", dir + "/resources"}) {
        if (isDirectory(c)) {
          found = c;
          return;
        }
      }
      std::string parent = parentOf(dir);
      // The parent of "/" is "/" again, so an unchanged path means the root has been tried.
      if (parent == dir) break;
      dir = parent;
    }
  });
  return found;
}

std::string resourcePath(const std::string& name, const std::string& type, const std::string& directory) {
  if (name.empty()) return "";
  std::string root = resourcesDirectory();
  if (root.empty()) return "";
  // Names never climb out of the resources folder.
  if (name.find("..") != std::string::npos || directory.find("..") != std::string::npos) return "";
  // Trailing slashes go so that the join adds just one: "icons/" with name "a" and type "png"
  // gives icons/a.png under the root. A directory of slashes alone becomes empty and means the
  // root itself.
  std::string dir = directory;
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  std::string path = root;
  if (!dir.empty()) path += "/" + dir;
  path += "/" + name;
  if (!type.empty()) path += "." + type;
  if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) return "";
  return path;
}

}  // namespace appkit
