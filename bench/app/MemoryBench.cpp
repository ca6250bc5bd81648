// What the program's memory does with the size of its window: the real binary started with a 12 MP photo, its
// window at the size the program gives it, then (no window manager: the bench sizes it) as large as the
// screen, then back to its first size, three times; at each size the resident set is read once the photo shows
// and the program has come to rest. Run it on screens of several sizes (QUELLANE_TEST_X_SERVER=own QUELLANE_TEST_SCREEN=7680x4320
// cmake/RunTest.sh app_bench --benchmark_filter=Memory). The counters: the resident set at the first size, at
// the screen's size and after each return, and the bytes that each pixel added to the window costs (the memory
// that follows the window: its frames, the document's display textures), which should stay near five
// RGBA copies of the window (20 bytes) whatever the screen; and how far the last return lies above the first
// size's figure, which should stay within 10 % when nothing made for the larger size is kept; and the shared
// memory resident at the screen's size (cairo's pools for pictures sent to the X server), a few megabytes.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>

#include "AppBenchSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::array<guchar, 3> kPatch{220, 40, 200};  // the photo's flat middle, watched for on screen
constexpr int kRounds = 3;
constexpr double kStageSeconds = 300;  // a 12 MP photo's first pass through the plug-in, on a busy machine

bool writeLargePhoto(const std::string& path) {
  return appbench::writePatchedPhoto(path, 4000, 3000, kPatch, 700, [](int x, int y) -> appbench::Rgb {
    return {static_cast<guchar>(60 + (x * 7 + y) % 120), static_cast<guchar>(80 + (x + y * 3) % 90),
            static_cast<guchar>(40 + ((x / 5) ^ (y / 5)) % 60)};
  });
}

// A figure of the process's status in bytes (VmRSS: the resident set; RssShmem: its part in shared memory, the
// pictures cairo hands the X server among it); < 0 when it cannot be read.
double statusBytes(pid_t pid, const std::string& key = "VmRSS:") {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + key.size()) * 1024.0;
  }
  return -1;
}

// The program's largest viewable top-level window (its _NET_WM_PID), or 0.
Window programWindow(Display* d, pid_t pid) {
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window best = 0;
  long bestArea = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count; ++i) {
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    const bool ours = XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n,
                                         &after, &data) == Success &&
                      n == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
    if (data) XFree(data);
    XWindowAttributes a;
    if (!ours || !XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    if (long(a.width) * a.height > bestArea) best = children[i], bestArea = long(a.width) * a.height;
  }
  if (children) XFree(children);
  return best;
}

// Waits until the photo shows, the window has the size (any when width is 0) and the program has rested for two seconds (next to
// no CPU time, a resident set that no longer moves); its resident set then, or < 0 when it never rests.
double residentAtRest(pid_t pid, Display* d, Window w, int width, int height) {
  const auto until = Clock::now() + std::chrono::duration<double>(kStageSeconds);
  double cpu = appbench::processCpuSeconds(pid), rss = statusBytes(pid);
  int quiet = 0;
  while (Clock::now() < until) {
    g_usleep(1000000);
    const double cpuNow = appbench::processCpuSeconds(pid), rssNow = statusBytes(pid);
    if (cpuNow < 0 || rssNow < 0) return -1;
    XWindowAttributes a;
    const bool sized = XGetWindowAttributes(d, w, &a) && (width == 0 || (a.width == width && a.height == height));
    const bool resting = cpuNow - cpu < 0.05 && std::abs(rssNow - rss) < 1 << 20;
    quiet = sized && resting ? quiet + 1 : 0;
    cpu = cpuNow, rss = rssNow;
    if (quiet >= 2 && appbench::screenShowsPatch(kPatch, 12, 20)) return rss;
  }
  return -1;
}

void BM_MemoryAtWindowSizes(benchmark::State& state) {
  const std::string folder = testsupport::makeTempFolder("app-memory-bench-XXXXXX");
  const std::string photo = folder + "/photo-12mp.png";
  if (!writeLargePhoto(photo)) return state.SkipWithError("no photo written");
  Display* d = XOpenDisplay(nullptr);
  if (!d) return state.SkipWithError("no display");
  const int screenWidth = DisplayWidth(d, DefaultScreen(d)), screenHeight = DisplayHeight(d, DefaultScreen(d));
  constexpr double MiB = 1 << 20;
  for (auto _ : state) {
    const pid_t pid = appbench::startProgram(photo);
    if (pid < 0) return state.SkipWithError("fork failed");
    Window w = 0;
    const appbench::Shown mapped =
        appbench::waitUntilShown(pid, [&] { return (w = programWindow(d, pid)) != 0; }, kStageSeconds, 0.2);
    const auto resize = [&](int width, int height) {
      XMoveResizeWindow(d, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
      XFlush(d);
      return residentAtRest(pid, d, w, width, height);
    };
    // The first size is the program's own (it lays its window out for the screen and keeps it at least as large).
    const double first = mapped == appbench::Shown::Yes ? residentAtRest(pid, d, w, 0, 0) : -1;
    XWindowAttributes a{};
    if (w) XGetWindowAttributes(d, w, &a);
    const int firstWidth = a.width, firstHeight = a.height;
    const double full = first >= 0 ? resize(screenWidth, screenHeight) : -1;
    state.counters["first_width"] = firstWidth;
    state.counters["first_height"] = firstHeight;
    state.counters["rss_first_MiB"] = first / MiB;
    state.counters["rss_screen_MiB"] = full / MiB;
    // Shared memory that grows with the paints would be many screens' worth; it should stay a few megabytes.
    state.counters["shm_screen_MiB"] = statusBytes(pid, "RssShmem:") / MiB;
    double back = full;
    for (int round = 1; round <= kRounds && back >= 0; ++round) {
      back = resize(firstWidth, firstHeight);
      state.counters["rss_back" + std::to_string(round) + "_MiB"] = back / MiB;
      if (round < kRounds && back >= 0) back = resize(screenWidth, screenHeight) >= 0 ? back : -1;
    }
    appbench::stopProgram(pid);
    if (back < 0) return state.SkipWithError("the program never came to rest with the photo shown");
    const double added = double(screenWidth) * screenHeight - double(firstWidth) * firstHeight;
    if (added > 0) state.counters["bytes_per_added_pixel"] = (full - first) / added;
    state.counters["back_over_first_percent"] = (back - first) / first * 100;
  }
  XCloseDisplay(d);
  testsupport::removeTree(folder);
}
BENCHMARK(BM_MemoryAtWindowSizes)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
