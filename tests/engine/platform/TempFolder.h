#pragma once
// A temporary folder removed with everything in it when the test ends.

#include <glib.h>
#include <glib/gstdio.h>

#include <cstdlib>
#include <fstream>
#include <string>

class TempFolder {
 public:
  TempFolder() {
    gchar* p = g_dir_make_tmp("stage2d-XXXXXX", nullptr);
    path_ = p;
    g_free(p);
  }
  ~TempFolder() { (void)!system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }
  // Writes a file below the folder (creating its folders) and returns its full path.
  std::string write(const std::string& relative, const std::string& bytes) const {
    std::string full = path_ + "/" + relative;
    gchar* dir = g_path_get_dirname(full.c_str());
    g_mkdir_with_parents(dir, 0700);
    g_free(dir);
    std::ofstream(full, std::ios::binary) << bytes;
    return full;
  }

 private:
  std::string path_;
};
