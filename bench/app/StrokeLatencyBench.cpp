// From the pointer's motion to the stroke's pixels on screen, in the real program, as a user draws: the program
// started as a user starts it (its own process, the photo as its argument, a fresh home) on an X server of the
// screen size measured, which this bench starts (Xvfb); a hand with its own X connection presses on the photo
// and moves the pointer through XTest every 10 ms for 1.5 s, rests 100 ms and lets go; a watcher with another connection
// reads one row of the screen under the stroke every ~1.4 ms and notes when the marked run (the subject tool's
// red) first reaches each motion's point.
//
// BM_StrokeOnScreen/busy:N/views:0, strokes begun at rest: one run over three screens, in this order: the
// default window on a 1920 x 1080 screen (default_*), the window made as large as that screen, as full screen
// makes it (fhd_*), and as large as a 3840 x 2160 screen (uhd_*). No window manager runs: the window is given
// the screen's size directly.
//   *_p50_ms, *_p99_ms     motion -> the stroke's mark reaching its point on screen, over the motions
//   *_unshown              motions whose point was not marked on screen before the release
//   *_gap_ms               the longest stretch, from the press until the last motion is on screen, in which
//                          the row did not change
//   *_paint_gap_ms         the same without a paint of the GL view (its trace marks; -1 without)
//   *_held_mark_px         how far the mark's middle lies from the path's while the button is still held
//                          (0: under the pointer; -1: no mark within 24 px of the path)
//   *_mark_px              the same at rest after the stroke: where the document keeps it
//   *_holes_px             pixels of the path left unmarked at rest (a stroke drawn in part)
//   *_ratio50, *_ratio99   the figure over the default window's of the same run
//   load1                  the load average at the end
// BM_StrokeOnScreen/busy:N/views:1, strokes begun 0.3 s after a view change, on a 1920 x 1080 (fhd_*) and a
// 3840 x 2160 (uhd_*) screen under a window manager (openbox): in one program per screen, after a first stroke
// at rest, full screen from the default window (Ctrl+F: *_fullscreen_*), then full screen with the photo fitted
// (Ctrl+0) each Window › Move Canvas chosen from the menu bar's keys (*_left_*, *_right_*, *_up_*, *_down_*)
// and ten steps of the wheel (*_wheel_*); the figures as above, and *_unchanged = 1 when the change, sent
// twice, left the photo where it was (the program took no input). The table of them is printed at the end.
// /busy: that many busy loops on this process's cores (pin the bench with taskset: the program, the window
// manager and the X servers inherit the cores). The bench itself needs an X display (DISPLAY), as the other app
// benches. APP_BENCH_PROGRAM runs another build of the program (AppBenchSupport.h), to set figures before and
// after a change side by side; APP_BENCH_SHOTS names a folder that receives the screen after each stroke (PPM)
// and the program's trace.
#include "tests/support/WaitFor.h"
#include "tests/app/ProgramOnScreen.h"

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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppBenchSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceMarks.h"
#include "tests/support/XTestInput.h"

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
  double p50 = -1, p99 = -1, gap = -1, paintGap = -1, heldMarkPx = -1, markPx = -1;
  int unshown = -1, holes = -1;
  bool viewChanged = true;  // false: the view change was sent twice and the photo stayed where it was
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// The stroke's mark: the subject tool's red, which neither the photo (blues and greens) nor the panes (greys)
// show. Told by its colour, not by a change: after a view change the photo itself moves under the row watched.
bool marked(unsigned long pixel) {
  const int r = int((pixel >> 16) & 255), g = int((pixel >> 8) & 255), b = int(pixel & 255);
  return r - std::max(g, b) > 60;
}

// A rectangle of the screen's pixels, row by row; what lies off the screen reads as black.
std::vector<unsigned long> screenPixels(Display* d, int x, int y, int width, int height) {
  std::vector<unsigned long> pixels(size_t(width) * size_t(height), 0);
  const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + width, sw), bottom = std::min(y + height, sh);
  if (right <= left || bottom <= top) return pixels;
  XImage* image = XGetImage(d, DefaultRootWindow(d), left, top, right - left, bottom - top, AllPlanes, ZPixmap);
  if (!image) return pixels;
  for (int yy = top; yy < bottom; ++yy)
    for (int xx = left; xx < right; ++xx) pixels[size_t(yy - y) * width + (xx - x)] = XGetPixel(image, xx - left, yy - top);
  XDestroyImage(image);
  return pixels;
}

// How far from the stroke's path (screen pixels, beyond it by this much at most) its mark is looked for: less
// than the rows of two strokes lie apart, less the brush's reach, so that a neighbour's mark is not taken for it.
constexpr int kReach = 24;

// Where the mark of a path from (x0, y) to (x1, y) lies, in screen pixels.
struct MarkPlace {
  // How far its middle lies from the path's: the larger offset, across the path (the middle of the marked run
  // of the column through the path's middle nearest the path) and along it (the middle between the first and
  // the last marked pixel of the row through that run's middle, within kReach of the path's ends); -1 when no
  // mark lies within kReach of the path.
  double distance = -1;
  // Pixels of the path on that row that are not marked: the holes of a stroke drawn in part.
  int holes = -1;
};

MarkPlace markPlace(Display* d, int x0, int x1, int y) {
  MarkPlace place;
  const int xm = (x0 + x1) / 2;
  const std::vector<unsigned long> column = screenPixels(d, xm, y - kReach, 1, 2 * kReach + 1);
  int top = -1, bottom = -1, nearest = 0;
  for (int i = 0; i < int(column.size());) {
    if (!marked(column[i])) {
      ++i;
      continue;
    }
    int end = i;
    while (end + 1 < int(column.size()) && marked(column[end + 1])) ++end;
    const int distance = std::max({0, i - kReach, kReach - end});
    if (top < 0 || distance < nearest) top = i, bottom = end, nearest = distance;
    i = end + 1;
  }
  if (top < 0) return place;
  const double middleY = y - kReach + (top + bottom) / 2.0;
  const int from = x0 - kReach;
  const std::vector<unsigned long> row = screenPixels(d, from, int(std::lround(middleY)), x1 - from + kReach + 1, 1);
  int first = -1, last = -1;
  place.holes = 0;
  for (int i = 0; i < int(row.size()); ++i) {
    if (marked(row[i])) {
      if (first < 0) first = i;
      last = i;
    } else if (i >= kReach && i <= kReach + x1 - x0) {
      ++place.holes;
    }
  }
  place.distance = std::max(std::abs(from + (first + last) / 2.0 - xm), std::abs(middleY - y));
  return place;
}

// The time of the program's last trace mark, whatever it marks; 0 when it has none.
long long lastMarkUs(const std::string& trace) {
  std::ifstream in(trace);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return std::atoll(last.c_str());
}

// The program on an X server of its own of the given screen size, with a window manager (openbox: full screen
// is its to give) or none, a fresh home and a trace file; a hand and an eye, each a connection of its own to
// the server. All of it ends with this object.
class Session {
 public:
  Session(int width, int height, const std::string& home) : width_(width), height_(height), home_(home) {}
  ~Session() {
    if (hand_) XCloseDisplay(hand_);
    if (eye_) XCloseDisplay(eye_);
    if (program_ > 0) appbench::stopProgram(program_);
    if (windowManager_ > 0) appbench::stopProgram(windowManager_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool start(const std::string& photoPath, bool windowManager, std::string* failure) {
    // A server that names a display another server also answers on (the machine's other X servers) is no use:
    // another is started until one takes this bench's connections.
    for (int attempt = 0; attempt < 8 && !server_; ++attempt) {
      server_ = std::make_unique<XServer>(width_, height_);
      Display* probe = server_->display().empty() ? nullptr : XOpenDisplay(server_->display().c_str());
      const bool ours = probe && DisplayWidth(probe, DefaultScreen(probe)) == width_ &&
                        DisplayHeight(probe, DefaultScreen(probe)) == height_;
      if (probe) XCloseDisplay(probe);
      if (!ours) {
        server_.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    }
    if (!server_) return *failure = "Xvfb did not start", false;
    const std::string config = home_ + "/.config";
    g_mkdir_with_parents((config + "/quellane").c_str(), 0700);
    std::ofstream(config + "/quellane/defaults.ini") << "[Defaults]\nhideHelpWindow=true\n";
    // The server may take a moment to take clients after it named its display.
    const auto connect = [&] {
      for (int i = 0; i < 100; ++i) {
        if (Display* d = XOpenDisplay(server_->display().c_str())) return d;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      return static_cast<Display*>(nullptr);
    };
    hand_ = connect();
    eye_ = connect();
    if (!hand_ || !eye_) return *failure = "no X connection to " + server_->display(), false;
    if (windowManager) {
      windowManager_ = withOwnEnvironment([] { return appbench::startCommand({"openbox"}); });
      const auto until = Clock::now() + std::chrono::seconds(30);
      while (!apptest::windowManagerRuns(eye_) && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!apptest::windowManagerRuns(eye_)) return *failure = "the window manager did not start", false;
    }
    program_ = withOwnEnvironment([&] { return appbench::startProgram(photoPath); });
    if (program_ < 0) return *failure = "fork failed", false;
    XWindowAttributes attributes{};
    if (appbench::waitUntilShown(program_, [&] { return programWindow(eye_, &window_, &attributes); }, 60, 0.1) !=
        appbench::Shown::Yes)
      return *failure = "the program's window did not show", false;
    return true;
  }

  // Waits until the program is at rest: the photo in the same place at two looks half a second apart, and no
  // trace mark (a frame, a paint, a step of the chain) for two seconds; first, when asked, until the import's
  // own chain ended. Beside busy loops on a large screen the work that follows the import or a new size (the
  // chain run again, the canvas refreshed) outlasts the chain's own end by seconds, and a stroke begun in it
  // waits for its whole frames.
  bool atRest(PhotoOnScreen* photo, bool afterImport, std::string* failure) {
    const auto until = Clock::now() + std::chrono::seconds(90);
    PhotoOnScreen last;
    while (Clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const bool ended = !afterImport || !traceMarks(trace(), "end 7").empty();
      const bool seen = findPhoto(eye_, photo);
      const bool same = photo->x == last.x && photo->y == last.y && photo->width == last.width &&
                        photo->height == last.height;
      last = *photo;
      if (ended && seen && same && nowUs() - lastMarkUs(trace()) > 2000000) return true;
    }
    return *failure = "the program did not come to rest", false;
  }

  Display* hand() const { return hand_; }
  Display* eye() const { return eye_; }
  Window window() const { return window_; }
  int width() const { return width_; }
  std::string trace() const { return home_ + "/trace.log"; }

 private:
  // Starts a child with this session's display, home and trace in its environment (this process's own stays
  // as it was).
  pid_t withOwnEnvironment(const std::function<pid_t()>& startChild) {
    const std::string config = home_ + "/.config";
    const std::vector<std::pair<std::string, std::string>> environment = {
        {"DISPLAY", server_->display()}, {"HOME", home_}, {"XDG_CONFIG_HOME", config},
        {"XDG_CACHE_HOME", home_ + "/.cache"}, {"XDG_DATA_HOME", home_ + "/.local/share"}, {"QUELLANE_TRACE", trace()}};
    std::vector<std::pair<std::string, std::string>> saved;
    for (const auto& [name, value] : environment) {
      const char* old = g_getenv(name.c_str());
      saved.push_back({name, old ? old : std::string("\x01")});
      g_setenv(name.c_str(), value.c_str(), TRUE);
    }
    const pid_t pid = startChild();
    for (const auto& [name, old] : saved) {
      if (old != "\x01") g_setenv(name.c_str(), old.c_str(), TRUE);
      else g_unsetenv(name.c_str());
    }
    return pid;
  }

  int width_, height_;
  std::string home_;
  std::unique_ptr<XServer> server_;
  pid_t program_ = -1, windowManager_ = -1;
  Display* hand_ = nullptr;
  Display* eye_ = nullptr;
  Window window_ = 0;
};

// A stroke across the middle of the photo (clear of the marker rectangle's edges) at `row` of its height,
// pressed at pressAt and watched until the program is at rest after it (*after: the photo then); label names it
// in the log and the shots.
bool drawStroke(Session& session, const PhotoOnScreen& photo, double row, Clock::time_point pressAt,
                const std::string& label, Figures* out, PhotoOnScreen* after, std::string* failure) {
  Display* hand = session.hand();
  Display* eye = session.eye();
  const int y = photo.y + int(std::lround(photo.height * row));
  const int x0 = photo.x + photo.width * 3 / 10, x1 = photo.x + photo.width * 7 / 10;
  // The row watched: the scribble view's photo and what the brush reaches beyond it.
  const int span = std::min(DisplayWidth(eye, DefaultScreen(eye)), photo.x + photo.width + 40) - x0;
  std::vector<unsigned long> now;
  const auto readRow = [&] {
    now = screenPixels(eye, x0, y, span, 1);
    return true;
  };
  // The rightmost marked pixel of the row, -1 when none.
  const auto rightEnd = [&] {
    int right = -1;
    for (int i = 0; i < span; ++i)
      if (marked(now[i])) right = i;
    return right;
  };

  std::vector<long long> motionAt(kMotions + 1, 0);
  std::vector<int> motionX(kMotions + 1, 0);
  std::atomic<bool> drawing{true};
  std::thread handThread([&] {
    std::this_thread::sleep_until(pressAt);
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
  std::vector<unsigned long> previous;
  std::this_thread::sleep_until(pressAt);
  while (drawing) {
    readRow();
    const long long t = nowUs();
    if (now != previous) {
      previous = now;
      reach.push_back({t, rightEnd()});
    }
    std::this_thread::sleep_for(std::chrono::microseconds(1400));
  }
  handThread.join();
  // Where the mark lies while the button is still down: under the pointer's path.
  const MarkPlace held = markPlace(eye, x0, x1, y);
  const long long released = nowUs();
  XTestFakeButtonEvent(hand, 1, False, CurrentTime);
  XSync(hand, False);
  // The brush's reach beyond the pointer, from the finished mark: a motion is shown once the mark reaches its
  // point by that much. Where the finished mark lies: where the document keeps it.
  if (!session.atRest(after, false, failure)) return false;
  readRow();
  const int finalRight = rightEnd();
  const int radius = finalRight - (x1 - x0);
  const MarkPlace final = markPlace(eye, x0, x1, y);
  if (const char* shots = std::getenv("APP_BENCH_SHOTS")) {
    // The screen after the stroke, to look at (a PPM per stroke).
    const int sw = DisplayWidth(eye, DefaultScreen(eye)), sh = DisplayHeight(eye, DefaultScreen(eye));
    const std::string name = std::to_string(sw) + "-" + label;
    if (XImage* image = XGetImage(eye, DefaultRootWindow(eye), 0, 0, sw, sh, AllPlanes, ZPixmap)) {
      if (FILE* f = std::fopen((std::string(shots) + "/stroke-" + name + ".ppm").c_str(), "wb")) {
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
    std::ifstream in(session.trace(), std::ios::binary);
    std::ofstream(std::string(shots) + "/trace-" + name + ".log", std::ios::binary) << in.rdbuf();
  }
  std::vector<double> latencies;
  int unshown = 0;
  std::string unshownList;  // which motions, for the log
  long long lastShown = released;  // when the last motion reached the screen: nothing is owed after it
  for (int m = 1; m <= kMotions; ++m) {
    const int needed = motionX[m] - x0 + radius - 1;
    long long shownAt = -1;
    // No mark on the row at the end: none of the motions was shown there.
    for (const auto& [t, right] : reach)
      if (finalRight >= 0 && right >= needed && t >= motionAt[m - 1]) {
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
  const std::vector<long long> paints = traceMarks(session.trace(), "view-paint");
  if (!paints.empty()) out->paintGap = longestStretch(paints);
  out->heldMarkPx = held.distance;
  out->markPx = final.distance;
  out->holes = final.holes;
  std::fprintf(stderr, "%dx%d %s: p50 %.0f ms, p99 %.0f ms, %d of %d motions unshown%s%s, row still %.0f ms, paint gap "
               "%.0f ms, mark %.0f px from the path while held, %.0f px at rest with %d px of the path unmarked (brush "
               "reach %d px)\n",
               session.width(), DisplayHeight(eye, DefaultScreen(eye)), label.c_str(), out->p50, out->p99, unshown,
               kMotions, unshown ? ":" : "", unshownList.c_str(), out->gap, out->paintGap, held.distance,
               final.distance, final.holes, radius);
  return true;
}

// One screen: the program started on it, its window given the size (0: its default), a stroke drawn and
// watched.
bool strokeOnScreen(int screenWidth, int screenHeight, bool wholeScreen, const std::string& root, Figures* out,
                    std::string* failure) {
  Session session(screenWidth, screenHeight,
                  root + "/home-" + std::to_string(screenWidth) + (wholeScreen ? "-whole" : ""));
  if (!session.start(root + "/photo.png", false, failure)) return false;
  if (wholeScreen) {
    XMoveResizeWindow(session.hand(), session.window(), 0, 0, screenWidth, screenHeight);
    XSync(session.hand(), False);
  }
  // The import's own chain ends and the photo is fitted to the window's size; the stroke is drawn on a program
  // at rest.
  PhotoOnScreen photo;
  if (!session.atRest(&photo, true, failure)) return false;
  return drawStroke(session, photo, 0.5, Clock::now(), wholeScreen ? "whole" : "default", out, &photo, failure);
}

// The view changes a stroke is begun right after.
enum class Change { FullScreen, MoveLeft, MoveRight, MoveUp, MoveDown, Wheel };

struct ChangeCell {
  const char* name;
  Change change;
  double row;  // the stroke's row on the photo: each stroke has its own, clear of the others' marks
};

const ChangeCell kChangeCells[] = {{"fullscreen", Change::FullScreen, 0.25}, {"left", Change::MoveLeft, 0.33},
                                   {"right", Change::MoveRight, 0.41},       {"up", Change::MoveUp, 0.59},
                                   {"down", Change::MoveDown, 0.67},         {"wheel", Change::Wheel, 0.75}};
constexpr int kChanges = int(sizeof kChangeCells / sizeof kChangeCells[0]);

// A stroke is pressed this long after the view change was sent, as a hand follows a look at the new view.
constexpr auto kAfterChange = std::chrono::milliseconds(300);

void chord(Display* d, std::initializer_list<KeySym> modifiers, KeySym key) {
  testsupport::chordOnKeyboard(modifiers, key, d);
  XSync(d, False);
}

// Window › Move Canvas <direction> as a keyboard user chooses it (the items have no keys of their own): F10
// opens the menu bar's first menu, Left twice goes round to Window (second from the end, the plug-in's menus
// come before it) with no item selected, Up selects its last item (Move Canvas Down) and each further Up the
// item before, Return chooses it.
void moveCanvas(Display* d, Change change) {
  const int ups = change == Change::MoveDown ? 0 : change == Change::MoveUp ? 1 : change == Change::MoveRight ? 2 : 3;
  std::vector<KeySym> keys = {XK_F10, XK_Left, XK_Left};
  keys.insert(keys.end(), size_t(ups + 1), XK_Up);
  keys.push_back(XK_Return);
  for (KeySym key : keys) {
    chord(d, {}, key);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
  }
}

bool samePlace(const PhotoOnScreen& a, const PhotoOnScreen& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// One screen under a window manager: the program at rest in its default window draws a first stroke (its own
// first-mark work out of the way), learns where full screen shows the photo, then draws a stroke begun
// kAfterChange after each view change: full screen from the window, then full screen and the photo fitted
// (View › Zoom to Fit) each Move Canvas and ten steps of the wheel.
bool strokesAfterViewChanges(int screenWidth, int screenHeight, const std::string& root, Figures (&out)[kChanges],
                             std::string* failure) {
  Session session(screenWidth, screenHeight, root + "/home-" + std::to_string(screenWidth) + "-views");
  if (!session.start(root + "/photo.png", true, failure)) return false;
  Display* hand = session.hand();
  PhotoOnScreen photo, fullScreen;
  Figures firstStroke;
  if (!session.atRest(&photo, true, failure) ||
      !drawStroke(session, photo, 0.5, Clock::now(), "first", &firstStroke, &photo, failure))
    return false;
  chord(hand, {XK_Control_L}, XK_f);
  if (!session.atRest(&fullScreen, false, failure)) return false;
  chord(hand, {XK_Control_L}, XK_f);
  if (!session.atRest(&photo, false, failure)) return false;
  if (samePlace(photo, fullScreen)) return *failure = "Ctrl+F did not change the view", false;
  // A change that left the photo where it was is tried once more (a key the menu missed); after that the
  // figures stand as measured, the change marked as not taken: a program that stopped answering input shows so.
  for (int i = 0, tries = 0; i < kChanges; ++i) {
    const ChangeCell& cell = kChangeCells[i];
    out[i] = Figures{};
    if (cell.change != Change::FullScreen) {
      chord(hand, {XK_Control_L}, XK_0);
      if (!session.atRest(&photo, false, failure)) return false;
    }
    const PhotoOnScreen before = photo;
    switch (cell.change) {
      case Change::FullScreen:
        chord(hand, {XK_Control_L}, XK_f);
        photo = fullScreen;  // where the user sees the photo go
        break;
      case Change::Wheel:
        testsupport::wheelDownAt(photo.x + photo.width / 2, photo.y + photo.height / 2, 10, hand);
        break;
      default: moveCanvas(hand, cell.change); break;
    }
    // The path is laid on the photo as it lay before the change: a pan or the wheel moves it by a few pixels,
    // and a mark under the pointer is under the path wherever the photo went.
    PhotoOnScreen after;
    if (!drawStroke(session, photo, cell.row, Clock::now() + kAfterChange, cell.name, &out[i], &after, failure))
      return false;
    photo = after;
    if (cell.change != Change::FullScreen && samePlace(after, before)) {
      std::fprintf(stderr, "the view did not change: %s\n", cell.name);
      out[i].viewChanged = false;
      if (++tries < 2) {
        --i;
        continue;
      }
    }
    tries = 0;
  }
  return true;
}

double loadAverage() {
  std::ifstream loadavg("/proc/loadavg");
  double load = -1;
  loadavg >> load;
  return load;
}

// At rest (views:0): the three screens as before. After view changes (views:1): 1920 x 1080 and 3840 x 2160.
void BM_StrokeOnScreen(benchmark::State& state) {
  const std::string root = testsupport::makeTempFolder("stroke-latency-XXXXXX");
  if (!writePhoto(root + "/photo.png")) return state.SkipWithError("cannot write the photo");
  const bool views = state.range(1) != 0;
  struct Screen {
    const char* name;
    int width, height;
    bool whole;
  };
  const Screen screens[] = {{"default", 1920, 1080, false}, {"fhd", 1920, 1080, true}, {"uhd", 3840, 2160, true}};
  Figures figures[3];
  Figures afterChanges[2][kChanges];
  std::string failure;
  bool ran = true;
  for (auto _ : state) {
    appbench::BusyLoops busy(int(state.range(0)));
    if (views) {
      for (int i = 0; i < 2 && ran; ++i)
        ran = strokesAfterViewChanges(screens[i + 1].width, screens[i + 1].height, root, afterChanges[i], &failure);
    } else {
      for (int i = 0; i < 3 && ran; ++i)
        ran = strokeOnScreen(screens[i].width, screens[i].height, screens[i].whole, root, &figures[i], &failure);
    }
  }
  testsupport::removeTree(root);
  if (!ran) return state.SkipWithError(failure.c_str());
  if (views) {
    std::fprintf(stderr, "%-16s %12s %8s %8s %8s %8s %8s %12s %8s\n", "after", "held_mark_px", "mark_px",
                 "holes_px", "unshown", "p50_ms", "p99_ms", "paint_gap_ms", "changed");
    for (int s = 0; s < 2; ++s)
      for (int i = 0; i < kChanges; ++i) {
        const std::string n = std::string(screens[s + 1].name) + "_" + kChangeCells[i].name;
        const Figures& f = afterChanges[s][i];
        state.counters[n + "_held_mark_px"] = f.heldMarkPx;
        state.counters[n + "_mark_px"] = f.markPx;
        state.counters[n + "_holes_px"] = f.holes;
        state.counters[n + "_unshown"] = f.unshown;
        state.counters[n + "_p50_ms"] = f.p50;
        state.counters[n + "_p99_ms"] = f.p99;
        state.counters[n + "_paint_gap_ms"] = f.paintGap;
        if (!f.viewChanged) state.counters[n + "_unchanged"] = 1;
        std::fprintf(stderr, "%-16s %12.0f %8.0f %8d %8d %8.0f %8.0f %12.0f %8s\n", n.c_str(), f.heldMarkPx, f.markPx,
                     f.holes, f.unshown, f.p50, f.p99, f.paintGap, f.viewChanged ? "yes" : "no");
      }
  } else {
    for (int i = 0; i < 3; ++i) {
      const std::string n = screens[i].name;
      state.counters[n + "_p50_ms"] = figures[i].p50;
      state.counters[n + "_p99_ms"] = figures[i].p99;
      state.counters[n + "_unshown"] = figures[i].unshown;
      state.counters[n + "_gap_ms"] = figures[i].gap;
      state.counters[n + "_paint_gap_ms"] = figures[i].paintGap;
      state.counters[n + "_held_mark_px"] = figures[i].heldMarkPx;
      state.counters[n + "_mark_px"] = figures[i].markPx;
      state.counters[n + "_holes_px"] = figures[i].holes;
      if (i > 0) {
        state.counters[n + "_ratio50"] = figures[0].p50 > 0 ? figures[i].p50 / figures[0].p50 : -1;
        state.counters[n + "_ratio99"] = figures[0].p99 > 0 ? figures[i].p99 / figures[0].p99 : -1;
      }
    }
  }
  state.counters["load1"] = loadAverage();
}
BENCHMARK(BM_StrokeOnScreen)
    ->ArgNames({"busy", "views"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
