// From SIGTERM (what Quit and a desktop's log-out both come to) to the end of the real program, sent while the
// full-size steps that follow a photo's import run: the matte (command 4), the blur levels (6) and the blur (7).
// The program is started with a 4000 x 3000 photo (the import works on its copy of 1472 x 1104) and its trace marks
// (appkit/Trace.h) in a file of its own; the signal goes out as soon as the command's "start" mark is there, when
// its step has the most work before it.
// One start per iteration, each with a working copy of its own; manual time is the wait for the process's end.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <glib.h>

#include "AppBenchSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string& bigPhoto() {
  static const std::string path = [] {
    const std::string p = std::string(g_get_home_dir()) + "/quit-photo.png";
    const int w = 4000, h = 3000;
    // A disc (the subject) on a striped, grained ground: work for every step of the chain.
    const bool written = appbench::writePatchedPhoto(p, w, h, {240, 120, 20}, 160, [](int x, int y) -> appbench::Rgb {
      const int grain = ((x / 4) * 7919 + (y / 4) * 104729) % 41;
      const double dx = x - w / 2.0, dy = y - h / 2.0;
      if (dx * dx + dy * dy < 1100.0 * 1100.0) return {guchar(170 + grain), guchar(60 + grain / 2), guchar(30)};
      const int stripe = ((x + y) / 27) % 3;
      return {guchar(20 + grain), guchar(60 + stripe * 30), guchar(130 + stripe * 25 + grain)};
    });
    return written ? p : std::string();
  }();
  return path;
}

// Whether the trace file holds a line "<time> <mark>".
bool traced(const std::string& file, const std::string& mark) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    if (space != std::string::npos && line.compare(space + 1, std::string::npos, mark) == 0) return true;
  }
  return false;
}

// One start: seconds from SIGTERM to the process's end once the command's start mark showed; < 0 when it never
// showed (the program ended or a minute passed) or the program did not end in order.
double quitDuring(int code, int run) {
  const std::string folder = std::string(g_get_home_dir()) + "/quit-" + std::to_string(code) + "-" + std::to_string(run);
  const std::string trace = folder + "/trace";
  g_mkdir_with_parents((folder + "/cache").c_str(), 0700);
  unlink(trace.c_str());
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    setenv("QUELLANE_TRACE", trace.c_str(), 1);
    // The trace switch also prints the matting's progress lines: they would run into the figures.
    if (!freopen("/dev/null", "w", stdout)) _exit(126);
    execl(QUELLANE_PROGRAM, QUELLANE_PROGRAM, bigPhoto().c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return -1;
  const std::string mark = "start " + std::to_string(code);
  const Clock::time_point until = Clock::now() + std::chrono::seconds(60);
  bool seen = false;
  while (!(seen = traced(trace, mark)) && Clock::now() < until && waitpid(pid, nullptr, WNOHANG) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const Clock::time_point sent = Clock::now();
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
  // Only an orderly end counts (exit status 0), not one the signal cut short.
  return seen && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

void BM_QuitWhileTheFullSizeChainRuns(benchmark::State& state) {
  if (bigPhoto().empty()) return state.SkipWithError("the photo could not be written");
  const int code = static_cast<int>(state.range(0));
  static int run = 0;  // every repetition starts with folders of its own
  for (auto _ : state) {
    const double s = quitDuring(code, run++);
    if (s < 0) {
      state.SkipWithError("the command never started or the program did not end in order");
      break;
    }
    state.SetIterationTime(s);
  }
}
BENCHMARK(BM_QuitWhileTheFullSizeChainRuns)
    ->ArgName("command")
    ->Arg(4)
    ->Arg(6)
    ->Arg(7)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
