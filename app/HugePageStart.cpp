#include "app/HugePageStart.h"

#include <sys/auxv.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace app {

namespace {

constexpr const char* kTunable = "glibc.malloc.hugetlb";
constexpr const char* kTunables = "GLIBC_TUNABLES";

// The mark's value: "<name>/-" when GLIBC_TUNABLES was not set, "<name>/=<value>" when it was. A process name
// holds no '/' (the kernel takes it from the file name).
std::string MarkFor(const std::string& name, const char* tunables) {
  return name + (tunables ? std::string("/=") + tunables : std::string("/-"));
}

std::string FirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// True when a debugger or a tracer follows the process: it would stop in main a second time.
bool Traced() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, 10, "TracerPid:") == 0) return std::atol(line.c_str() + 10) != 0;
  }
  return false;
}

// The file this code was loaded from, as /proc/self/maps names it; "" when not found.
std::string FileOfThisCode() {
  const auto here = reinterpret_cast<std::uintptr_t>(&FileOfThisCode);
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    unsigned long long from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx", &from, &to) != 2 || here < from || here >= to) continue;
    const size_t slash = line.find('/');
    return slash == std::string::npos ? std::string() : line.substr(slash);
  }
  return "";
}

// The program's own file when /proc/self/exe is it (not the dynamic loader that loaded it, nor a checking tool
// that runs it); "" otherwise. A file replaced since the start is not it either.
std::string ProgramFileToStartAgain() {
  const std::string file = FileOfThisCode();
  struct stat exe {}, code {};
  if (file.empty() || stat("/proc/self/exe", &exe) != 0 || stat(file.c_str(), &code) != 0) return "";
  return exe.st_dev == code.st_dev && exe.st_ino == code.st_ino ? file : "";
}

void Restore(const char* tunables) {
  if (tunables) {
    setenv(kTunables, tunables, 1);
  } else {
    unsetenv(kTunables);
  }
}

// The start after the restart: the first start's name and GLIBC_TUNABLES back, and the mark gone.
void TakeUpMark(const char* mark) {
  const std::string value = mark;
  unsetenv(kStartedAgainVariable);
  const size_t slash = value.find('/');
  if (slash == std::string::npos || slash + 1 >= value.size()) return;  // not ours: nothing to give back
  const std::string name = value.substr(0, slash);
  if (!name.empty()) prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
  if (value[slash + 1] == '-') {
    Restore(nullptr);
  } else if (value[slash + 1] == '=') {
    Restore(value.c_str() + slash + 2);
  }
}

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
  if (const char* mark = std::getenv(kStartedAgainVariable)) {
    TakeUpMark(mark);
    return;
  }
  const char* before = std::getenv(kTunables);
  const bool userSet = before != nullptr;
  const std::string kept = userSet ? before : "";
  const std::string tunables = TunablesWithHugePages(before);
  if (tunables.empty() || !argv || !argv[0] || getauxval(AT_SECURE) != 0 || Traced()) return;
  const std::string file = ProgramFileToStartAgain();
  if (file.empty()) return;
  // The kernel names the process after the file it runs: this one's name goes along, as the file may be
  // reached through a link of another name.
  const std::string mark = MarkFor(FirstLine("/proc/self/comm"), userSet ? kept.c_str() : nullptr);
  if (setenv(kStartedAgainVariable, mark.c_str(), 1) != 0) return;
  if (setenv(kTunables, tunables.c_str(), 1) == 0) execv(file.c_str(), argv);
  // Not started again: this start goes on in small pages, with the environment it was given.
  unsetenv(kStartedAgainVariable);
  Restore(userSet ? kept.c_str() : nullptr);
}

}  // namespace app
