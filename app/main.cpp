#include <unistd.h>

#include <cstdio>

#include "app/HugePageStart.h"
#include "app/Run.h"
#include "plugin/PhotoReadAhead.h"

int main(int argc, char** argv) {
  app::StartWithHugePages(argv);
  const int code = app::run(argc, argv);
  // A photo still being read is one nobody will show: the process ends without waiting for it, and before the
  // libraries the reading thread uses are torn down around it.
  if (plugin::PhotoReadAhead::anyRunning()) {
    std::fflush(nullptr);
    _exit(code);
  }
  return code;
}
