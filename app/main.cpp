#include "app/HugePageStart.h"
#include "app/Run.h"

int main(int argc, char** argv) {
  app::StartWithHugePages(argv);
  return app::run(argc, argv);
}
