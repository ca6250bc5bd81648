#pragma once
// Private folders for a test program that runs the shell in-process: caches, configuration, data, temporary
// files and Documents, all under one new folder that is removed when the program exits.

#include <glib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace apptest {

// Makes the folders and points the XDG variables, TMPDIR and HOME at them; call before GLib first reads them.
inline std::string makeProgramFolders(const char* pattern) {
  // Leaked on purpose: the exit handler runs after the statics are gone.
  static auto* made = new std::vector<std::string>();
  const std::string r = testsupport::makeTempFolder(pattern);
  for (const char* sub : {"/cache", "/config", "/data", "/tmp", "/Documents"})
    g_mkdir_with_parents((r + sub).c_str(), 0700);
  setenv("XDG_CACHE_HOME", (r + "/cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (r + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (r + "/data").c_str(), 1);
  setenv("TMPDIR", (r + "/tmp").c_str(), 1);
  setenv("HOME", r.c_str(), 1);
  if (made->empty()) std::atexit([] {
      for (const std::string& folder : *made) testsupport::removeTree(folder);
    });
  made->push_back(r);
  return r;
}

}  // namespace apptest
