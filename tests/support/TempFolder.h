#pragma once
// Small file helpers for tests that work in private folders: a fresh temporary folder, a whole file's
// contents, and removing a folder tree.

#include <glib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

// A new, empty folder under the system's temporary folder; pattern ends in "XXXXXX".
inline std::string makeTempFolder(const char* pattern) {
  gchar* p = g_dir_make_tmp(pattern, nullptr);
  std::string s = p ? p : "";
  g_free(p);
  return s;
}

// The file's bytes; "" when it cannot be read.
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void removeTree(const std::string& path) {
  if (!path.empty()) (void)!system(("rm -rf '" + path + "'").c_str());
}

}  // namespace testsupport
