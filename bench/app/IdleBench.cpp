// What the program costs at rest: the real binary started with a photo, its window left alone for 10 s once the
// photo shows and the plug-in's first work on it has settled; the figure is the process's CPU time (every
// thread, from /proc/<pid>/stat) over the wall time, in per cent of one core. The program draws nothing new
// while nothing changes, so the target is a few per cent at most.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <chrono>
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

bool screenShowsPatch() { return appbench::screenShowsPatch(kPatch, 11, 20); }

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
    const double cpu0 = appbench::processCpuSeconds(pid);
    const Clock::time_point t0 = Clock::now();
    g_usleep(static_cast<gulong>(kIdleSeconds * 1e6));
    const double cpu1 = appbench::processCpuSeconds(pid);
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
