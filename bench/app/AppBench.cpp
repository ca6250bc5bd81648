// The program's own figures, under Xvfb in a Release build:
// - start-up: from exec of the real binary with a 1472 x 981 photo as argument to the first frame whose pixels
//   show the photo on screen (median of 5 runs after a warm-up run);
// - frame time: one tick of the frame timer (CCDirectorCaller::timerFired) up to glFinish, in process over the
//   photo and the plug-in's layers, idle and while a 200-point stroke is painted one point per frame
//   (median and 95th percentile in the counters).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "app/AppController.h"
#include "engine/platform/CCDirectorCaller.h"
#include "tests/app/AppTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
const std::array<guchar, 3> kMark{240, 120, 20};  // the flat patch in the photo's middle
std::string g_root, g_photo;

// A photo-like picture: a textured disc on another texture, with a flat patch in its middle that the screen
// is watched for.
bool writePhoto(const std::string& path) {
  const int w = 1472, h = 981;
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
  for (int y = 0; y < h; ++y) {
    guchar* row = gdk_pixbuf_get_pixels(pb) + y * gdk_pixbuf_get_rowstride(pb);
    for (int x = 0; x < w; ++x) {
      const double dx = x - w / 2.0, dy = y - h / 2.0;
      guchar* p = row + x * 3;
      if (std::abs(dx) < 80 && std::abs(dy) < 80) {
        p[0] = kMark[0], p[1] = kMark[1], p[2] = kMark[2];
      } else if (dx * dx + dy * dy < 380.0 * 380.0) {
        const bool check = ((x / 6) + (y / 6)) % 2;  // fine detail inside the subject
        p[0] = check ? 200 : 90, p[1] = check ? 170 : 60, p[2] = check ? 60 : 30;
      } else {
        const int stripe = ((x + y) / 9) % 3;
        p[0] = static_cast<guchar>(40 + stripe * 30), p[1] = static_cast<guchar>(120 + stripe * 25), p[2] = 70;
      }
    }
  }
  const bool ok = gdk_pixbuf_save(pb, path.c_str(), "png", nullptr, nullptr);
  g_object_unref(pb);
  return ok;
}

std::array<guchar, 3> screenPixel(int x, int y) {
  std::array<guchar, 3> rgb{0, 0, 0};
  if (GdkPixbuf* p = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1)) {
    const guchar* px = gdk_pixbuf_get_pixels(p);
    rgb = {px[0], px[1], px[2]};
    g_object_unref(p);
  }
  return rgb;
}

// Whether the photo's flat patch shows on screen. The plug-in lays the photo out beside its preview, so the
// patch is looked for over the whole screen until it is first seen (the leftmost sighting: the scribble view
// shows the photo before the preview does); later frames and starts watch that spot.
bool screenShowsPhoto() {
  static int spotX = -1, spotY = -1;
  if (spotX >= 0) return apptest::near(screenPixel(spotX, spotY), kMark, 16);
  GdkWindow* root = gdk_get_default_root_window();
  const int w = gdk_window_get_width(root), h = gdk_window_get_height(root);
  GdkPixbuf* screen = gdk_pixbuf_get_from_window(root, 0, 0, w, h);
  if (!screen) return false;
  const guchar* pixels = gdk_pixbuf_get_pixels(screen);
  const int stride = gdk_pixbuf_get_rowstride(screen), channels = gdk_pixbuf_get_n_channels(screen);
  const auto marked = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    const guchar* p = pixels + y * stride + x * channels;
    return apptest::near({p[0], p[1], p[2]}, kMark, 16);
  };
  // A spot whose neighbours 8 pixels away are marked too lies inside the patch, not on an edge's blend.
  for (int x = 8; x < w - 8 && spotX < 0; x += 4) {
    for (int y = 8; y < h - 8; y += 4) {
      if (marked(x, y) && marked(x - 8, y) && marked(x + 8, y) && marked(x, y - 8) && marked(x, y + 8)) {
        spotX = x + 8, spotY = y + 8;
        break;
      }
    }
  }
  g_object_unref(screen);
  return spotX >= 0;
}

// One start of the real program with the photo: seconds until its pixels show on screen; < 0 on a failure.
double startOnce() {
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execl(QUELLANE_PROGRAM, QUELLANE_PROGRAM, g_photo.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return -1;
  double seconds = -1;
  while (true) {
    if (screenShowsPhoto()) {
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
      break;
    }
    if (waitpid(pid, nullptr, WNOHANG) == pid) return -1;
    if (Clock::now() - start > std::chrono::seconds(60)) break;
    g_usleep(2000);
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  // The next start must not see this one's last frame.
  while (screenShowsPhoto()) g_usleep(10000);
  return seconds;
}

void BM_StartUpToThePhotoOnScreen(benchmark::State& state) {
  // The first start warms the file caches and the GL shader cache; the five after it are measured.
  static const bool warmed = startOnce() >= 0;
  if (!warmed) return state.SkipWithError("the program did not show the photo");
  for (auto _ : state) {
    const double s = startOnce();
    if (s < 0) {
      state.SkipWithError("the program did not show the photo");
      break;
    }
    state.SetIterationTime(s);
  }
}
BENCHMARK(BM_StartUpToThePhotoOnScreen)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The program in this process, showing the photo.
class RunningProgram {
 public:
  bool start() {
    std::string error;
    if (!controller_.launch(app::WorkingCopyStart::Fresh, &error)) return false;
    controller_.openFiles({g_photo});
    const Clock::time_point until = Clock::now() + std::chrono::seconds(60);
    while (!screenShowsPhoto() && Clock::now() < until) apptest::runFrames(0.05);
    apptest::runFrames(0.5);
    return screenShowsPhoto();
  }
  ~RunningProgram() { controller_.shutdown(); }
  app::AppController& controller() { return controller_; }

  // One frame by hand, up to the GPU's end; milliseconds.
  double frame() {
    // Whatever the main loop has waiting (the view's own timer, input) runs first, outside the measure.
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    app::CIEAGLView* view = controller_.glView();
    const Clock::time_point t0 = Clock::now();
    stage2d::CCDirectorCaller::sharedDirectorCaller()->timerFired();
    view->lockContext();
    glFinish();
    view->unlockContext();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }

 private:
  app::AppController controller_;
};

void report(benchmark::State& state, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p95_ms"] = ms[std::min(ms.size() - 1, static_cast<size_t>(std::ceil(ms.size() * 0.95)) - 1)];
}

void BM_FrameIdle(benchmark::State& state) {
  RunningProgram program;
  if (!program.start()) return state.SkipWithError("the photo did not show");
  std::vector<double> ms;
  for (auto _ : state) {
    for (int i = 0; i < 200; ++i) ms.push_back(program.frame());
  }
  report(state, ms);
}
BENCHMARK(BM_FrameIdle)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FrameWhilePaintingAStroke(benchmark::State& state) {
  RunningProgram program;
  if (!program.start()) return state.SkipWithError("the photo did not show");
  app::DrawView* view = program.controller().drawView();
  DWD_HANDLE doc = view->document();
  std::vector<double> ms;
  for (auto _ : state) {
    // Across the photo, one point a frame, on the layer the plug-in left active.
    DWD_BeginOneStroke(doc);
    for (int i = 0; i < 200; ++i) {
      DWD_StrokeTo(doc, view->brush(), 0x2020e0, 200 + i * 4, 300 + static_cast<int>(80 * std::sin(i / 15.0)), 1.0f,
                   1.0f / 30);
      ms.push_back(program.frame());
    }
    DWD_EndOneStroke(doc);
  }
  report(state, ms);
}
BENCHMARK(BM_FrameWhilePaintingAStroke)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  g_root = apptest::usePrivateFolders("app-bench-XXXXXX");
  // Each start is the only one: no bus, so no hand-over to an earlier one.
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + g_root + "/no-bus").c_str(), 1);
  g_photo = g_root + "/photo.png";
  if (!appkit::Application::shared().initialize() || !writePhoto(g_photo)) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  testsupport::removeTree(g_root);
  return 0;
}
