// A second start of the program as the single-instance tests see it: registers, and when it is the first
// instance takes the working-copy lock. Exit 0 when it handed its files over or got the lock, 2 when the name's
// holder did not answer, 1 otherwise with the reason on standard error.

#include <cstdio>
#include <string>
#include <vector>

#include "kits/appkit/Application.h"
#include "kits/appkit/WorkingCopyLock.h"

int main(int argc, char** argv) {
  appkit::Application& app = appkit::Application::shared();
  app.initialize(&argc, &argv);
  std::vector<std::string> files(argv + 1, argv + argc);
  std::string error;
  switch (app.registerInstance(files, &error)) {
    case appkit::Application::Instance::HandedOver:
      std::puts("handed over");
      return 0;
    case appkit::Application::Instance::HolderSilent:
      std::puts("holder silent");
      return 2;
    case appkit::Application::Instance::Failed:
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    case appkit::Application::Instance::Primary:
      break;
  }
  auto lock = appkit::WorkingCopyLock::acquire("", &error);
  if (!lock) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("primary unique=%d alone=%d\n", app.isUnique() ? 1 : 0, app.handOverFailed() ? 1 : 0);
  lock->markCleanAndRelease();
  return 0;
}
