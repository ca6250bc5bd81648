#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "app/HugePageStart.h"
#include "app/LargeBlocks.h"
#include "app/Run.h"
#include "plugin/PhotoReadAhead.h"

namespace {

// Under a file size limit the first write past it raises SIGXFSZ, which ends the process on the spot. Caught
// (not ignored, which the processes the program starts would inherit), the write fails with EFBIG instead and
// takes the road of a full disk: the user is told, and the work waits in memory.
void KeepWritesPastTheFileSizeLimitFailing() {
  struct sigaction action {};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  app::StartWithHugePages(argv);
  app::MapLargeBlocksOnTheirOwn();
  KeepWritesPastTheFileSizeLimitFailing();
  const int code = app::run(argc, argv);
  // A photo still being read is one nobody will show: the process ends without waiting for it, and before the
  // libraries the reading thread uses are torn down around it.
  if (plugin::PhotoReadAhead::anyRunning()) {
    std::fflush(nullptr);
    _exit(code);
  }
  return code;
}
