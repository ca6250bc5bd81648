#pragma once
// What the process writes to its error stream while the capture lives, read from the stream's file descriptor
// itself: the toolkit's criticals and warnings, and any library's words, whatever route they take there. When
// the capture ends the text goes on to the real stream, so the test's log still shows it.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/TempFolder.h"

namespace testsupport {

class CapturedStderr {
 public:
  CapturedStderr() : folder_(makeTempFolder("stderr-XXXXXX")), path_(folder_ + "/stderr.txt") {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    std::FILE* file = std::fopen(path_.c_str(), "w");
    if (saved_ >= 0 && file) dup2(fileno(file), STDERR_FILENO);
    if (file) std::fclose(file);
  }
  ~CapturedStderr() {
    const std::string said = text();
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
    std::fputs(said.c_str(), stderr);
    removeTree(folder_);
  }
  CapturedStderr(const CapturedStderr&) = delete;
  CapturedStderr& operator=(const CapturedStderr&) = delete;

  // All written so far.
  std::string text() const {
    std::fflush(stderr);
    return readFile(path_);
  }

 private:
  std::string folder_;
  std::string path_;
  int saved_ = -1;
};

}  // namespace testsupport
