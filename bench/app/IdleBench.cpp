// What the program costs at rest: the real binary started with a photo, its window left alone for 10 s once the
// photo shows and the plug-in's first work on it has settled; the figure is the process's CPU time (every
// thread, from /proc/<pid>/stat) over the wall time, in per cent of one core. The program draws nothing new
// while nothing changes, so the target is a few per cent at most.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "AppBenchSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::array<guchar, 3> kPatch{30, 200, 220};  // the photo's flat middle, watched for on screen
constexpr double kSettleSeconds = 5;                      // the plug-in's first pass over a new photo
constexpr double kIdleSeconds = 10;

// A photo with some texture and a flat patch of an unusual colour in its middle.
bool writeIdlePhoto(const std::string& path) {
  return appbench::writePatchedPhoto(path, 1200, 800, kPatch, 240, [](int x, int y) -> appbench::Rgb {
    const int stripe = ((x / 7) + (y / 11)) % 4;
    return {static_cast<guchar>(90 + stripe * 30), static_cast<guchar>(60 + stripe * 20), 40};
  });
}

// Whether the patch shows anywhere on the screen (a coarse grid is enough for a patch this size).
bool screenShowsPatch() {
  const appbench::ScreenShot screen;
  if (!screen.ok()) return false;
  int hits = 0;
  for (int y = 0; y < screen.height(); y += 8)
    for (int x = 0; x < screen.width(); x += 8) hits += appbench::near(screen.at(x, y), kPatch, 11);
  return hits >= 20;
}

// User plus system CPU time of every thread of the process, in seconds; < 0 when it cannot be read.
double processCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return -1;
  // The command name is in parentheses and may hold spaces: the fields are counted from its end.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void BM_IdleCpuWithAPhotoOpen(benchmark::State& state) {
  const std::string folder = testsupport::makeTempFolder("app-idle-bench-XXXXXX");
  const std::string photo = folder + "/idle-photo.png";
  if (!writeIdlePhoto(photo)) return state.SkipWithError("no photo written");
  for (auto _ : state) {
    const pid_t pid = appbench::startProgram(photo);
    if (pid < 0) return state.SkipWithError("fork failed");
    const appbench::Shown shown = appbench::waitUntilShown(pid, screenShowsPatch, 60, 0.1);
    if (shown == appbench::Shown::ProgramEnded) return state.SkipWithError("the program ended");
    if (shown == appbench::Shown::TimedOut) {
      appbench::stopProgram(pid);
      return state.SkipWithError("the photo never showed");
    }
    g_usleep(static_cast<gulong>(kSettleSeconds * 1e6));
    const double cpu0 = processCpuSeconds(pid);
    const Clock::time_point t0 = Clock::now();
    g_usleep(static_cast<gulong>(kIdleSeconds * 1e6));
    const double cpu1 = processCpuSeconds(pid);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const bool stillShown = screenShowsPatch();
    appbench::stopProgram(pid);
    if (cpu0 < 0 || cpu1 < 0) return state.SkipWithError("no CPU time read");
    if (!stillShown) return state.SkipWithError("the photo went away while idle");
    state.SetIterationTime(wall);
    state.counters["cpu_percent"] = 100.0 * (cpu1 - cpu0) / wall;
  }
  testsupport::removeTree(folder);
}
BENCHMARK(BM_IdleCpuWithAPhotoOpen)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
