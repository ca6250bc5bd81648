// From the pointer's motion to the stroke's pixels on screen, in the real program, as a user draws: the program
// started as a user starts it (its own process, the photo as its argument, a fresh home) on an X server of the
// screen size measured, which this bench starts (Xvfb); a hand with its own X connection presses on the photo
// and moves the pointer through XTest every 10 ms for 1.5 s, rests 100 ms and lets go; a watcher with another connection
// reads one row of the screen under the stroke every ~1.4 ms and notes when the marked run first reaches each
// motion's point.
//
// BM_StrokeOnScreen/busy:N: one run over three screens, in this order: the default window on a 1920 x 1080
// screen (default_*), the window made as large as that screen, as full screen makes it (fhd_*), and as large as
// a 3840 x 2160 screen (uhd_*). No window manager runs: the window is given the screen's size directly.
//   *_p50_ms, *_p99_ms     motion -> the stroke's mark reaching its point on screen, over the motions
//   *_unshown              motions whose point was not marked on screen before the release
//   *_gap_ms               the longest stretch, from the press until the last motion is on screen, in which
//                          the row did not change
//   *_paint_gap_ms         the same without a paint of the GL view (its trace marks; -1 without)
//   *_ratio50, *_ratio99   the figure over the default window's of the same run
//   load1                  the load average at the end
// /busy: that many busy loops on this process's cores (pin the bench with taskset: the program and the X
// servers inherit the cores). APP_BENCH_PROGRAM runs another build of the program (AppBenchSupport.h), to set
// figures before and after a change side by side; APP_BENCH_SHOTS names a folder that receives the screen after
// each stroke (PPM).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppBenchSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceMarks.h"

namespace {

using testsupport::traceMarks;
using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC, as the program's trace marks

long long nowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

constexpr int kPhotoWidth = 1472, kPhotoHeight = 979;
constexpr int kMotions = 150;
constexpr int kMotionMs = 10;
// The pointer rests this long after its last motion before the button is let go, as a hand ends a stroke: the
// last motions have that long to reach the screen (the latency goal's 99th percentile).
constexpr int kHoldMs = 100;

// A grained photo of soft colours, none of them grey, so that it is told from the panes' grounds.
bool writePhoto(const std::string& path) {
  return appbench::writePatchedPhoto(path, kPhotoWidth, kPhotoHeight, {}, 0, [](int x, int y) -> appbench::Rgb {
    const int grain = ((x / 4) * 7919 + (y / 4) * 104729) % 31;
    return {guchar(60 + grain), guchar(110 + (x * 60) / kPhotoWidth), guchar(150 + (y * 50) / kPhotoHeight)};
  });
}

// An X server of its own, of the given screen size; ends with this object.
class XServer {
 public:
  XServer(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
      freopen("/dev/null", "w", stderr);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-ac", "-screen", "0", screen.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char buffer[32] = {};
    const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
    close(fds[0]);
    if (n > 0) display_ = ":" + std::string(buffer, strcspn(buffer, "\n"));
  }
  ~XServer() {
    if (pid_ > 0) appbench::stopProgram(pid_);
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The program's top-level window: the largest mapped child of the root window.
bool programWindow(Display* d, Window* found, XWindowAttributes* attributes) {
  Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned count = 0;
  bool any = false;
  if (!XQueryTree(d, root, &root, &parent, &children, &count)) return false;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || a.override_redirect) continue;
    if (!any || a.width * a.height > attributes->width * attributes->height) *attributes = a, *found = children[i];
    any = true;
  }
  if (children) XFree(children);
  return any;
}

// The photo in the scribble view: of the coloured runs across the screen's middle row (the panes' own grounds
// are dark greys), the first; when the photo fills both panes' widths the two photos meet, and the first half is
// the scribble view's. Its height from the column through its middle.
struct PhotoOnScreen {
  int x = 0, y = 0, width = 0, height = 0;
};

bool findPhoto(Display* d, PhotoOnScreen* photo) {
  const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
  XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, sw, sh, AllPlanes, ZPixmap);
  if (!image) return false;
  const auto coloured = [&](int x, int y) {
    const unsigned long p = XGetPixel(image, x, y);
    const int r = int((p >> 16) & 255), g = int((p >> 8) & 255), b = int(p & 255);
    return std::max({r, g, b}) - std::min({r, g, b}) > 30;
  };
  const int row = sh / 2;
  std::vector<std::pair<int, int>> runs;  // [from, to)
  for (int x = 0; x < sw;) {
    if (!coloured(x, row)) {
      ++x;
      continue;
    }
    // A few grey pixels (the marker rectangle's edges drawn over the photo) do not end a run.
    int end = x, grey = 0;
    while (end < sw && grey <= 16) {
      grey = coloured(end, row) ? 0 : grey + 1;
      ++end;
    }
    end -= grey;
    if (end - x > 100) runs.push_back({x, end});
    x = end + grey;
  }
  bool found = false;
  if (!runs.empty()) {
    int from = runs[0].first, to = runs[0].second;
    if (runs.size() == 1) to = from + (to - from) / 2;
    const int mid = (from + to) / 2;
    int top = row, bottom = row;
    for (int grey = 0; top > 0 && grey <= 16; --top) grey = coloured(mid, top - 1) ? 0 : grey + 1;
    for (int grey = 0; bottom + 1 < sh && grey <= 16; ++bottom) grey = coloured(mid, bottom + 1) ? 0 : grey + 1;
    top += 17, bottom -= 17;
    *photo = {from, top, to - from, bottom - top + 1};
    found = photo->width > 100 && photo->height > 100;
  }
  XDestroyImage(image);
  return found;
}


struct Figures {
  double p50 = -1, p99 = -1, gap = -1, paintGap = -1;
  int unshown = -1;
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// One screen: the program started on it, its window given the size (0: its default), a stroke drawn and
// watched.
bool strokeOnScreen(int screenWidth, int screenHeight, bool wholeScreen, const std::string& root, Figures* out,
                    std::string* failure) {
  // A server that names a display another server also answers on (the machine's other X servers) is no use:
  // another is started until one takes this bench's connections.
  std::unique_ptr<XServer> started;
  for (int attempt = 0; attempt < 8 && !started; ++attempt) {
    started = std::make_unique<XServer>(screenWidth, screenHeight);
    Display* probe = started->display().empty() ? nullptr : XOpenDisplay(started->display().c_str());
    const bool ours = probe && DisplayWidth(probe, DefaultScreen(probe)) == screenWidth &&
                      DisplayHeight(probe, DefaultScreen(probe)) == screenHeight;
    if (probe) XCloseDisplay(probe);
    if (!ours) started.reset();
  }
  if (!started) return *failure = "Xvfb did not start", false;
  const XServer& server = *started;
  const std::string home = root + "/home-" + std::to_string(screenWidth) + (wholeScreen ? "-whole" : "");
  const std::string config = home + "/.config", trace = home + "/trace.log", photoPath = root + "/photo.png";
  g_mkdir_with_parents((config + "/quellane").c_str(), 0700);
  std::ofstream(config + "/quellane/defaults.ini") << "[Defaults]\nhideHelpWindow=true\n";
  const std::vector<std::pair<std::string, std::string>> environment = {
      {"DISPLAY", server.display()}, {"HOME", home}, {"XDG_CONFIG_HOME", config},
      {"XDG_CACHE_HOME", home + "/.cache"}, {"XDG_DATA_HOME", home + "/.local/share"}, {"QUELLANE_TRACE", trace}};
  std::vector<std::pair<std::string, std::string>> saved;
  for (const auto& [name, value] : environment) {
    const char* old = g_getenv(name.c_str());
    saved.push_back({name, old ? old : std::string("\x01")});
    g_setenv(name.c_str(), value.c_str(), TRUE);
  }
  const pid_t pid = appbench::startProgram(photoPath);
  for (const auto& [name, old] : saved) {
    if (old != "\x01") g_setenv(name.c_str(), old.c_str(), TRUE);
    else g_unsetenv(name.c_str());
  }
  if (pid < 0) return *failure = "fork failed", false;
  struct Stop {
    pid_t pid;
    ~Stop() { appbench::stopProgram(pid); }
  } stop{pid};

  // The server may take a moment to take clients after it named its display.
  const auto connect = [&] {
    for (int i = 0; i < 100; ++i) {
      if (Display* d = XOpenDisplay(server.display().c_str())) return d;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return static_cast<Display*>(nullptr);
  };
  Display* hand = connect();
  Display* eye = connect();
  struct Close {
    Display* a;
    Display* b;
    ~Close() {
      if (a) XCloseDisplay(a);
      if (b) XCloseDisplay(b);
    }
  } close{hand, eye};
  if (!hand || !eye) return *failure = "no X connection to " + server.display(), false;
  Window window = 0;
  XWindowAttributes attributes{};
  if (appbench::waitUntilShown(pid, [&] { return programWindow(eye, &window, &attributes); }, 60, 0.1) !=
      appbench::Shown::Yes)
    return *failure = "the program's window did not show", false;
  if (wholeScreen) {
    XMoveResizeWindow(hand, window, 0, 0, screenWidth, screenHeight);
    XSync(hand, False);
  }
  // The import's own chain ends and the photo is fitted to the window's size.
  const auto until = Clock::now() + std::chrono::seconds(90);
  PhotoOnScreen photo, last;
  while (Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const bool ended = !traceMarks(trace, "end 7").empty();
    const bool seen = findPhoto(eye, &photo);
    if (ended && seen && photo.x == last.x && photo.width == last.width && photo.height == last.height) break;
    last = photo;
  }
  if (photo.width <= 0) return *failure = "the photo did not show", false;
  // The stroke is drawn on a program at rest: the work that follows the import and the new size (the chain run
  // again, the canvas refreshed) has ended once no frame was drawn for two seconds. Beside busy loops on a large
  // screen that work outlasts the chain's own end by seconds, and a stroke begun in it waits for its whole frames.
  while (Clock::now() < until) {
    const std::vector<long long> frames = traceMarks(trace, "frame");
    if (!frames.empty() && nowUs() - frames.back() > 2000000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }

  // Across the middle of the photo, clear of the marker rectangle's edges.
  const int y = photo.y + photo.height / 2;
  const int x0 = photo.x + photo.width * 3 / 10, x1 = photo.x + photo.width * 7 / 10;
  // The row watched: the scribble view's photo and what the brush reaches beyond it.
  const int span = std::min(DisplayWidth(eye, DefaultScreen(eye)), photo.x + photo.width + 40) - x0;
  const auto readRow = [&](std::vector<unsigned long>* row) {
    XImage* image = XGetImage(eye, DefaultRootWindow(eye), x0, y, span, 1, AllPlanes, ZPixmap);
    if (!image) return false;
    row->resize(span);
    for (int i = 0; i < span; ++i) (*row)[i] = XGetPixel(image, i, 0);
    XDestroyImage(image);
    return true;
  };
  std::vector<unsigned long> before, now;
  if (!readRow(&before)) return *failure = "cannot read the screen", false;
  const auto marked = [&](int i) {
    const unsigned long a = before[i], b = now[i];
    for (int shift : {0, 8, 16})
      if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 40) return true;
    return false;
  };

  std::vector<long long> motionAt(kMotions + 1, 0);
  std::vector<int> motionX(kMotions + 1, 0);
  std::atomic<bool> drawing{true};
  std::thread handThread([&] {
    XTestFakeMotionEvent(hand, -1, x0, y, CurrentTime);
    XTestFakeButtonEvent(hand, 1, True, CurrentTime);
    XSync(hand, False);
    motionAt[0] = nowUs();
    auto next = Clock::now();
    for (int i = 1; i <= kMotions; ++i) {
      next += std::chrono::milliseconds(kMotionMs);
      std::this_thread::sleep_until(next);
      motionX[i] = x0 + (x1 - x0) * i / kMotions;
      XTestFakeMotionEvent(hand, -1, motionX[i], y, CurrentTime);
      XSync(hand, False);
      motionAt[i] = nowUs();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kHoldMs));
    drawing = false;
  });
  // The watcher: the marked run's right end, each time the row changes, while the stroke is drawn.
  std::vector<std::pair<long long, int>> reach;  // time, rightmost marked index
  std::vector<unsigned long> previous = before;
  while (drawing) {
    if (!readRow(&now)) break;
    const long long t = nowUs();
    if (now != previous) {
      previous = now;
      int right = -1;
      for (int i = 0; i < span; ++i)
        if (marked(i)) right = i;
      reach.push_back({t, right});
    }
    std::this_thread::sleep_for(std::chrono::microseconds(1400));
  }
  handThread.join();
  const long long released = nowUs();
  XTestFakeButtonEvent(hand, 1, False, CurrentTime);
  XSync(hand, False);
  // The brush's reach beyond the pointer, from the finished mark: a motion is shown once the mark reaches its
  // point by that much.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  readRow(&now);
  int finalRight = -1;
  for (int i = 0; i < span; ++i)
    if (marked(i)) finalRight = i;
  const int radius = finalRight - (x1 - x0);
  if (const char* shots = std::getenv("APP_BENCH_SHOTS")) {
    // The screen after the stroke, to look at (a PPM per screen).
    const int sw = DisplayWidth(eye, DefaultScreen(eye)), sh = DisplayHeight(eye, DefaultScreen(eye));
    if (XImage* image = XGetImage(eye, DefaultRootWindow(eye), 0, 0, sw, sh, AllPlanes, ZPixmap)) {
      const std::string path = std::string(shots) + "/stroke-" + std::to_string(sw) + (wholeScreen ? "-whole" : "") + ".ppm";
      if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P6\n%d %d\n255\n", sw, sh);
        for (int yy = 0; yy < sh; ++yy)
          for (int xx = 0; xx < sw; ++xx) {
            const unsigned long p = XGetPixel(image, xx, yy);
            const unsigned char rgb[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
            std::fwrite(rgb, 1, 3, f);
          }
        std::fclose(f);
      }
      XDestroyImage(image);
    }
    std::fprintf(stderr, "photo at %d,%d %dx%d; stroke %d..%d at %d; motions from %lld to %lld\n", photo.x, photo.y,
                 photo.width, photo.height, x0, x1, y, motionAt[0], released);
    std::ifstream in(trace, std::ios::binary);
    std::ofstream(std::string(shots) + "/trace-" + std::to_string(sw) + (wholeScreen ? "-whole" : "") + ".log",
                  std::ios::binary) << in.rdbuf();
  }
  std::vector<double> latencies;
  int unshown = 0;
  std::string unshownList;  // which motions, for the log
  long long lastShown = released;  // when the last motion reached the screen: nothing is owed after it
  for (int m = 1; m <= kMotions; ++m) {
    const int needed = motionX[m] - x0 + radius - 1;
    long long shownAt = -1;
    for (const auto& [t, right] : reach)
      if (right >= needed && t >= motionAt[m - 1]) {
        shownAt = t;
        break;
      }
    if (shownAt < 0 || shownAt > released) {
      ++unshown;
      unshownList += " " + std::to_string(m);
    } else {
      latencies.push_back(std::max(0.0, (shownAt - motionAt[m]) / 1000.0));
      if (m == kMotions) lastShown = shownAt;
    }
  }
  // The longest stretch without a change of the row, and without a paint of the view, from the press until the
  // stroke is all on screen.
  const auto longestStretch = [&](const std::vector<long long>& times) {
    long long previousTime = motionAt[0], longest = 0;
    for (long long t : times) {
      if (t < motionAt[0] || t > lastShown) continue;
      longest = std::max(longest, t - previousTime);
      previousTime = t;
    }
    return std::max(longest, lastShown - previousTime) / 1000.0;
  };
  std::vector<long long> changes;
  for (const auto& [t, right] : reach) changes.push_back(t);
  out->p50 = percentile(latencies, 0.5);
  out->p99 = percentile(latencies, 0.99);
  out->unshown = unshown;
  out->gap = longestStretch(changes);
  const std::vector<long long> paints = traceMarks(trace, "view-paint");
  if (!paints.empty()) out->paintGap = longestStretch(paints);
  std::fprintf(stderr, "%dx%d%s: p50 %.0f ms, p99 %.0f ms, %d of %d motions unshown%s%s, row still %.0f ms, paint gap "
               "%.0f ms (brush reach %d px)\n", screenWidth, screenHeight, wholeScreen ? " whole screen" : " default window",
               out->p50, out->p99, unshown, kMotions, unshown ? ":" : "", unshownList.c_str(), out->gap, out->paintGap,
               radius);
  return true;
}

void BM_StrokeOnScreen(benchmark::State& state) {
  const std::string root = testsupport::makeTempFolder("stroke-latency-XXXXXX");
  if (!writePhoto(root + "/photo.png")) return state.SkipWithError("cannot write the photo");
  struct Screen {
    const char* name;
    int width, height;
    bool whole;
  };
  const Screen screens[] = {{"default", 1920, 1080, false}, {"fhd", 1920, 1080, true}, {"uhd", 3840, 2160, true}};
  Figures figures[3];
  std::string failure;
  bool ran = true;
  for (auto _ : state) {
    appbench::BusyLoops busy(int(state.range(0)));
    for (int i = 0; i < 3 && ran; ++i)
      ran = strokeOnScreen(screens[i].width, screens[i].height, screens[i].whole, root, &figures[i], &failure);
  }
  testsupport::removeTree(root);
  if (!ran) return state.SkipWithError(failure.c_str());
  for (int i = 0; i < 3; ++i) {
    const std::string n = screens[i].name;
    state.counters[n + "_p50_ms"] = figures[i].p50;
    state.counters[n + "_p99_ms"] = figures[i].p99;
    state.counters[n + "_unshown"] = figures[i].unshown;
    state.counters[n + "_gap_ms"] = figures[i].gap;
    state.counters[n + "_paint_gap_ms"] = figures[i].paintGap;
    if (i > 0) {
      state.counters[n + "_ratio50"] = figures[0].p50 > 0 ? figures[i].p50 / figures[0].p50 : -1;
      state.counters[n + "_ratio99"] = figures[0].p99 > 0 ? figures[i].p99 / figures[0].p99 : -1;
    }
  }
  std::ifstream loadavg("/proc/loadavg");
  double load = -1;
  loadavg >> load;
  state.counters["load1"] = load;
}
BENCHMARK(BM_StrokeOnScreen)->ArgName("busy")->Arg(0)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
