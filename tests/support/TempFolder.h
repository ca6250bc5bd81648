#pragma once
// Small file helpers for tests that work in private folders: a fresh temporary folder, a whole file's
// contents, and removing a folder tree.

#include <glib.h>
#include <glib/gstdio.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// A new, empty folder under the temporary folder TMPDIR names now (else /tmp); pattern ends in "XXXXXX".
// GLib is not asked: it reads the temporary folder once, and a test program that points TMPDIR at a private
// folder after making it must still be heard.
inline std::string makeTempFolder(const char* pattern) {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + pattern;
  return mkdtemp(path.data()) ? path : "";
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

// Makes folder the program's temporary folder (TMPDIR), where the scratch documents of the replay and the
// brush preview go. GLib reads it once, at its first use: a program that asked before cannot be moved, and
// stops here rather than leave its files in the user's temporary folder.
inline void useTemporaryFolder(const std::string& folder) {
  g_mkdir_with_parents(folder.c_str(), 0700);
  setenv("TMPDIR", folder.c_str(), 1);
  if (folder == g_get_tmp_dir()) return;
  std::fprintf(stderr, "the temporary folder was read as %s before the test could make it %s\n", g_get_tmp_dir(),
               folder.c_str());
  std::abort();
}

// Private folders for a whole test program: caches, configuration, data, temporary files and Documents, all
// under one new folder that is removed when the program exits. Call before GLib first reads them.
inline std::string makeProgramFolders(const char* pattern) {
  // Leaked on purpose: the exit handler runs after the statics are gone.
  static auto* made = new std::vector<std::string>();
  const std::string r = makeTempFolder(pattern);
  for (const char* sub : {"/cache", "/config", "/data", "/Documents"})
    g_mkdir_with_parents((r + sub).c_str(), 0700);
  setenv("XDG_CACHE_HOME", (r + "/cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (r + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (r + "/data").c_str(), 1);
  setenv("HOME", r.c_str(), 1);
  useTemporaryFolder(r + "/tmp");
  if (made->empty()) std::atexit([] {
      for (const std::string& folder : *made) removeTree(folder);
    });
  made->push_back(r);
  return r;
}

}  // namespace testsupport
