#include "kits/appkit/Trace.h"

#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace appkit {

namespace {

struct TraceFile {
  std::mutex mutex;
  std::atomic<FILE*> file{nullptr};
  TraceFile() {
    const char* path = std::getenv("QUELLANE_TRACE");
    if (path && *path) file = std::fopen(path, "a");
  }
};

// Opened on first use and kept for the process's life: marks may come from any thread until exit.
TraceFile& traceFile() {
  static TraceFile* t = new TraceFile;
  return *t;
}

}  // namespace

bool traceEnabled() { return traceFile().file != nullptr; }

void traceTo(const char* path) {
  TraceFile& t = traceFile();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (FILE* old = t.file.exchange(nullptr)) std::fclose(old);
  t.file = path && *path ? std::fopen(path, "a") : nullptr;
}

void traceMark(const char* name, long long number) {
  TraceFile& t = traceFile();
  if (!t.file) return;
  std::lock_guard<std::mutex> lock(t.mutex);
  FILE* file = t.file.load();
  if (!file) return;
  // Read under the lock: the lines stand in the order of their times.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long us = static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
  if (number >= 0) {
    std::fprintf(file, "%lld %s %lld\n", us, name, number);
  } else {
    std::fprintf(file, "%lld %s\n", us, name);
  }
  // A reader follows the file while the program runs.
  std::fflush(file);
}

}  // namespace appkit
