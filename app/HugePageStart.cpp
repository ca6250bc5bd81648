#include "app/HugePageStart.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace app {

namespace {
constexpr const char* kTunable = "glibc.malloc.hugetlb";
}  // namespace

std::string TunablesWithHugePages(const char* current) {
  const std::string set = current ? current : "";
  // Tunables are name=value pairs separated by colons.
  size_t start = 0;
  while (start <= set.size()) {
    const size_t end = std::min(set.find(':', start), set.size());
    const std::string pair = set.substr(start, end - start);
    if (pair.compare(0, std::strlen(kTunable) + 1, std::string(kTunable) + "=") == 0) return "";
    start = end + 1;
  }
  return set.empty() ? std::string(kTunable) + "=1" : set + ":" + kTunable + "=1";
}

void StartWithHugePages(char** argv) {
  const char* before = std::getenv("GLIBC_TUNABLES");
  const std::string tunables = TunablesWithHugePages(before);
  if (tunables.empty() || !argv || !argv[0]) return;
  const std::string kept = before ? before : "";
  if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Not started again (no /proc): this start goes on in small pages, and its children see what it was given.
  if (before) {
    setenv("GLIBC_TUNABLES", kept.c_str(), 1);
  } else {
    unsetenv("GLIBC_TUNABLES");
  }
}

}  // namespace app
