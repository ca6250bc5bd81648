// A small program that starts as Quellane does (StartWithHugePages first in main) and writes to the file
// argv[1] a line for each time main is entered (with GLIBC_TUNABLES as glibc read it) and, once going on, the
// names of its process and of a thread it makes, and what a process it starts finds of its variables.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "app/HugePageStart.h"

namespace {

std::string FirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string ChildSays(const char* command) {
  std::string out;
  if (FILE* child = popen(command, "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, child)) out += buffer;
    pclose(child);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  std::ofstream(argv[1], std::ios::app) << "start " << (tunables ? tunables : "-") << std::endl;
  app::StartWithHugePages(argv);
  std::string threadName;
  std::thread([&threadName] { threadName = FirstLine("/proc/thread-self/comm"); }).join();
  std::ofstream(argv[1], std::ios::app) << "ran " << FirstLine("/proc/self/comm") << " " << threadName << " "
                                        << ChildSays("echo \"${GLIBC_TUNABLES--}\" \"${QUELLANE_STARTED_AGAIN--}\"")
                                        << std::endl;
  return 0;
}
