// The program in its own process on a large screen under a window manager, worked through the X server as a user
// works it: a stroke begun 0.3 s after the view changed (Window › Full Screen, then ten steps of the wheel),
// while the canvas refreshes, is drawn in parts and shows while the button is held, and the window is painted all
// the while it is drawn (the program's own trace marks). A whole frame for each of the stroke's points kept it off
// the screen until the release, and the window unpainted for as long.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/ChildProcess.h"
#include "tests/app/ProgramOnScreen.h"
#include "tests/app/ProgramProcessTest.h"
#include "tests/support/TraceMarks.h"
#include "tests/support/XTestInput.h"

// After OpenCV's headers: Xlib's macros would clash with its names.
#include "tests/app/TestWindowManager.h"

namespace {

using Clock = std::chrono::steady_clock;
using apptest::xDisplay;

// A blue no tool marks with; the subject tool marks red.
constexpr std::array<guchar, 3> kPhoto = {40, 110, 190};
constexpr int kMotions = 60;

bool photoColoured(unsigned long p) {
  return apptest::near({guchar(p >> 16), guchar(p >> 8), guchar(p)}, kPhoto, 24);
}
bool marked(unsigned long p) {
  const int r = int((p >> 16) & 255), g = int((p >> 8) & 255), b = int(p & 255);
  return r - std::max(g, b) > 60;
}

// A line of the screen's pixels, across (a row) or down (a column).
std::vector<unsigned long> screenLine(int x, int y, int length, bool across) {
  Display* d = xDisplay();
  std::vector<unsigned long> line;
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, across ? length : 1, across ? 1 : length, AllPlanes, ZPixmap);
  if (!image) return line;
  for (int i = 0; i < length; ++i) line.push_back(XGetPixel(image, across ? i : 0, across ? 0 : i));
  XDestroyImage(image);
  return line;
}

// The runs of the photo's colour along a line, [first, end), longer than 100 pixels; a few other pixels (the
// marker rectangle's edges drawn over the photo) do not end a run.
std::vector<std::pair<int, int>> photoRuns(const std::vector<unsigned long>& line) {
  std::vector<std::pair<int, int>> runs;
  for (int i = 0; i < int(line.size());) {
    if (!photoColoured(line[i])) {
      ++i;
      continue;
    }
    int end = i, other = 0;
    for (; end < int(line.size()) && other <= 16; ++end) other = photoColoured(line[end]) ? 0 : other + 1;
    end -= other;
    if (end - i > 100) runs.push_back({i, end});
    i = end + other;
  }
  return runs;
}

// Where the scribble view shows the photo: the first run along the screen's middle row (the preview beside it
// shows the photo too; side by side, the two are one run, halved), and down the middle of that run.
GdkRectangle photoOnScreen() {
  Display* d = xDisplay();
  const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
  const std::vector<std::pair<int, int>> across = photoRuns(screenLine(0, sh / 2, sw, true));
  if (across.empty()) return {0, 0, 0, 0};
  const int from = across[0].first, to = across.size() == 1 ? from + (across[0].second - from) / 2 : across[0].second;
  const std::vector<std::pair<int, int>> down = photoRuns(screenLine((from + to) / 2, 0, sh, false));
  for (const auto& run : down)
    if (run.first <= sh / 2 && run.second > sh / 2) return {from, run.first, to - from, run.second - run.first};
  return {0, 0, 0, 0};
}

class ProgramPaintAfterViewChangeTest : public apptest::ProgramProcessTest {
 protected:
  void SetUp() override {
    makeProgramRoot("program-paint-XXXXXX");
    programtest::startWindowManager(&windowManager_);
  }
  void TearDown() override {
    if (program_.running()) {
      program_.signal(SIGTERM);
      program_.waitForEnd(testsupport::kProgramSeconds);
    }
    programtest::stopWindowManager(&windowManager_);
    if (!HasFailure()) testsupport::removeTree(root);
  }

  // The photo once the program has drawn nothing for a second (after taking in a new size since `sinceUs`, when
  // given) and it has left `from` (when given) and kept its place for half a second. Read before that, the
  // preview beside it may not show the photo yet, or the window may have its new place but not its new layout:
  // the photo read there is not the one the user goes on to see.
  GdkRectangle settledPhoto(const char* after, const GdkRectangle* from = nullptr, long long sinceUs = 0) {
    apptest::SettledPlace place;
    GdkRectangle box{0, 0, 0, 0};
    const auto moved = [&] {
      return !from || box.x != from->x || box.y != from->y || box.width != from->width || box.height != from->height;
    };
    EXPECT_TRUE(apptest::pollFor([&] {
      box = photoOnScreen();
      return ((sinceUs == 0 || newSizeSince(sinceUs)) && drawnNothingFor(1'000'000) && moved() && place.settled(box)) || !program_.running();
    }, testsupport::kProgramSeconds)) << "the photo did not settle after " << after;
    return box;
  }

  // Whether the program has laid its window out for a new size since `us`.
  bool newSizeSince(long long us) const {
    const std::vector<long long> layouts = testsupport::traceMarks(trace_, "layout-new-size");
    return !layouts.empty() && layouts.back() > us;
  }

  // The program has marked nothing in its trace for `us` microseconds, and has drawn at all: no frame of the view
  // or the preview, no paint of the window and no work towards one. (A frame drawn is on the screen only once
  // the window paints it, which on a busy machine comes well after.)
  bool drawnNothingFor(long long us) const {
    std::ifstream in(trace_);
    std::string line;
    long long last = 0;
    bool drawn = false;
    while (std::getline(in, line)) {
      std::istringstream s(line);
      long long at = 0;
      std::string mark;
      if (!(s >> at >> mark)) continue;
      last = std::max(last, at);
      drawn = drawn || mark == "frame";
    }
    return drawn && g_get_monotonic_time() - last > us;
  }

  // The program does nothing for a second: the refresh and the work after the stroke are done.
  void atRest(const char* after) {
    EXPECT_TRUE(apptest::pollFor([&] { return drawnNothingFor(1'000'000); }, testsupport::kProgramSeconds))
        << "still drawing after " << after;
  }

  // The middle time a whole frame took, from its start to its end, among those begun after `sinceUs` (all when
  // none was): what this machine, as busy as it is now, takes to draw the view at its size.
  long long wholeFrameUs(long long sinceUs) const {
    std::vector<long long> since, all;
    std::ifstream in(trace_);
    std::string line;
    long long begun = -1;
    bool whole = false;
    while (std::getline(in, line)) {
      std::istringstream s(line);
      long long at = 0;
      std::string mark;
      if (!(s >> at >> mark)) continue;
      if (mark == "frame") begun = at, whole = false;
      else if (mark == "frame-whole") whole = true;
      else if (mark == "frame-done" && begun >= 0 && whole) {
        all.push_back(at - begun);
        if (begun > sinceUs) since.push_back(at - begun);
      }
    }
    std::vector<long long>& took = since.empty() ? all : since;
    if (took.empty()) return 0;
    std::nth_element(took.begin(), took.begin() + took.size() / 2, took.end());
    return took[took.size() / 2];
  }

  // A stroke along the given row of the photo as it lay before the change, pressed 0.3 s after `changedAt`, the
  // pointer moving every 10 ms; the button is let go once the mark reaches the last point (or after two seconds or
  // twenty whole frames, whichever is longer).
  void strokeAfter(const char* change, Clock::time_point changedAt, const GdkRectangle& photo, double row) {
    Display* d = xDisplay();
    const long long changedUs =
        g_get_monotonic_time() -
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - changedAt).count();
    const int y = photo.y + int(photo.height * row);
    const int x0 = photo.x + photo.width * 2 / 5, x1 = photo.x + photo.width * 3 / 5;
    std::this_thread::sleep_until(changedAt + std::chrono::milliseconds(300));
    XTestFakeMotionEvent(d, -1, x0, y, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XSync(d, False);
    const long long pressed = g_get_monotonic_time();
    auto next = Clock::now();
    for (int i = 1; i <= kMotions; ++i) {
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
      XTestFakeMotionEvent(d, -1, x0 + (x1 - x0) * i / kMotions, y, CurrentTime);
      XSync(d, False);
    }
    // The brush reaches a few pixels beyond its point: the mark's right end within 4 px of the last one.
    int reached = -1;
    const bool shown = apptest::pollFor([&] {
      const std::vector<unsigned long> line = screenLine(x0 - 20, y, x1 - x0 + 60, true);
      for (int i = int(line.size()) - 1; i >= 0; --i)
        if (marked(line[i])) return (reached = x0 - 20 + i) >= x1 - 4;
      return false;
    }, std::max(2.0, 20 * wholeFrameUs(changedUs) / 1e6));
    const long long released = g_get_monotonic_time();
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    EXPECT_TRUE(shown) << change << ": the mark reached x " << reached << " of " << x0 << ".." << x1 << " at y "
                       << y << " while the button was held (the photo at " << photo.x << ", " << photo.y << ", "
                       << photo.width << " x " << photo.height << ")";
    atRest(change);
    // Drawn in parts, the window painted all the while: from the stroke's first part on the view until the
    // mark was all shown (the first frames after the change are whole, as the view moved).
    const std::vector<long long> parts = testsupport::traceMarks(trace_, "frame-part");
    const auto firstPart = std::find_if(parts.begin(), parts.end(), [&](long long at) { return at > pressed; });
    ASSERT_TRUE(firstPart != parts.end() && *firstPart < released) << change << ": no part of the view drawn";
    long long last = *firstPart, longest = 0;
    std::vector<long long> gaps;
    for (long long at : testsupport::traceMarks(trace_, "view-paint")) {
      if (at <= last) continue;
      if (at > released) break;
      gaps.push_back(at - last);
      longest = std::max(longest, at - last);
      last = at;
    }
    // A part frame and its paint come every 40-70 ms on a quiet machine. The bound leaves room for a whole frame
    // (the first frames after the change are whole, and the refresh may complete during the stroke) and goes
    // with how slow this machine is now: what a whole frame takes here, and how far apart the paints come as a
    // rule (software GL on a large screen, under the sanitizers, beside other work). It is the seconds without a
    // paint that it catches.
    const long long whole = wholeFrameUs(changedUs);
    long long usualGap = 0;
    if (gaps.size() >= 3) {
      std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
      usualGap = gaps[gaps.size() / 2];
    }
    const long long bound = std::max({300'000LL, 4 * whole, 10 * usualGap});
    EXPECT_LE(longest, bound * testsupport::waitScale())
        << change << ": " << longest / 1000 << " ms without a paint while the stroke was drawn (a whole frame takes "
        << whole / 1000 << " ms, paints come " << usualGap / 1000 << " ms apart as a rule)";
  }

  GPid windowManager_ = 0;
  apptest::ChildProcess program_;
  std::string trace_;
};

}  // namespace

// The case's name carries the screen's size (one program per size, each with an X server of that size).
TEST_F(ProgramPaintAfterViewChangeTest, QUELLANE_SCREEN_CASE) {
  const std::string photo = root + "/photo.png";
  ASSERT_TRUE(apptest::writePicture(photo, 1600, 1000, kPhoto));
  trace_ = root + "/trace.log";
  std::map<std::string, std::string> e = env;
  e["QUELLANE_TRACE"] = trace_;
  ASSERT_TRUE(program_.start(QUELLANE_PROGRAM, {photo}, e, root + "/program"));
  const GdkRectangle windowed = settledPhoto("the start");
  ASSERT_GT(windowed.width, 0) << program_.err();
  atRest("the start");
  // Where full screen shows the photo, as the user has seen it before. A key that came before the window had
  // the keyboard (the program took in no new size after it) is sent again.
  GdkRectangle full{0, 0, 0, 0};
  for (int tries = 0; tries < 3 && full.width <= windowed.width; ++tries) {
    apptest::focusWindowOf(program_.pid());
    const long long asked = g_get_monotonic_time();
    apptest::chord({XK_Control_L}, XK_f);
    if (!apptest::pollFor([&] { return newSizeSince(asked); }, 10)) continue;
    full = settledPhoto("full screen", &windowed, asked);
  }
  ASSERT_GT(full.width, windowed.width) << "Ctrl+F did not make the window full screen";
  const long long leaving = g_get_monotonic_time();
  apptest::chord({XK_Control_L}, XK_f);
  ASSERT_LT(settledPhoto("the window again", &full, leaving).width, full.width)
      << "Ctrl+F did not take the window out of full screen";

  apptest::chord({XK_Control_L}, XK_f);
  strokeAfter("full screen", Clock::now(), full, 0.4);

  // The wheel zooms out about the middle: the path, laid on the photo as it lay before, stays on it.
  const auto wheeledAt = Clock::now();
  testsupport::wheelDownAt(full.x + full.width / 2, full.y + full.height / 2, 10);
  strokeAfter("ten steps of the wheel", wheeledAt, full, 0.6);
}
