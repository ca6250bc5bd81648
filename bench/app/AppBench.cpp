// The program's own figures, under Xvfb in a Release build:
// - start-up: from exec of the real binary with a 1472 x 981 photo as argument to its window mapped and to the
//   first frame whose pixels show the photo on screen (medians of 5 runs after a warm-up run), beside eog
//   opening the same photo (see BM_StartUpToThePhotoOnScreen);
// - frame time: one tick of the frame timer (CCDirectorCaller::timerFired) up to glFinish, in process over the
//   photo and the plug-in's layers, idle and while a 200-point stroke is painted one point per frame
//   (median and 95th percentile in the counters); beside it the whole window frame, from the tick to the end
//   of the toolkit's paint that shows it (window_*), the paint alone, and in the idle run how many widget
//   draws an unchanged frame costs.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AppBenchSupport.h"
#include "app/AppController.h"
#include "engine/platform/CCDirectorCaller.h"
#include "kits/appkit/Timer.h"
#include "tests/app/AppTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;
const std::array<guchar, 3> kMark{240, 120, 20};  // the flat patch in the photo's middle
std::string g_root, g_photo;

// A photo-like picture: a textured disc on another texture, with a flat patch in its middle that the screen
// is watched for.
bool writePhoto(const std::string& path) {
  const int w = 1472, h = 981;
  return appbench::writePatchedPhoto(path, w, h, kMark, 160, [&](int x, int y) -> appbench::Rgb {
    const double dx = x - w / 2.0, dy = y - h / 2.0;
    if (dx * dx + dy * dy < 380.0 * 380.0) {
      const bool check = ((x / 6) + (y / 6)) % 2;  // fine detail inside the subject
      return {guchar(check ? 200 : 90), guchar(check ? 170 : 60), guchar(check ? 60 : 30)};
    }
    const int stripe = ((x + y) / 9) % 3;
    return {static_cast<guchar>(40 + stripe * 30), static_cast<guchar>(120 + stripe * 25), 70};
  });
}

// Where a program shows the photo's flat patch: looked for over the whole screen until it is first seen (the
// leftmost sighting: the plug-in's scribble view shows the photo before its preview does); later frames and
// starts watch that spot, so that watching costs the program being measured next to nothing.
struct PhotoSpot {
  int x = -1, y = -1;
};

bool screenShowsPhoto(PhotoSpot& spot) {
  if (spot.x >= 0) {
    const appbench::ScreenShot shot(spot.x, spot.y, 1, 1);
    return shot.ok() && appbench::near(shot.at(0, 0), kMark, 16);
  }
  const appbench::ScreenShot screen;
  if (!screen.ok()) return false;
  const int w = screen.width(), h = screen.height();
  const auto marked = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    return appbench::near(screen.at(x, y), kMark, 16);
  };
  // A spot whose neighbours 8 pixels away are marked too lies inside the patch, not on an edge's blend.
  for (int x = 8; x < w - 8 && spot.x < 0; x += 4) {
    for (int y = 8; y < h - 8; y += 4) {
      if (marked(x, y) && marked(x - 8, y) && marked(x + 8, y) && marked(x, y - 8) && marked(x, y + 8)) {
        spot.x = x + 8, spot.y = y + 8;
        break;
      }
    }
  }
  return spot.x >= 0;
}

PhotoSpot g_programSpot;  // the in-process benchmarks watch the program's spot too
bool screenShowsPhoto() { return screenShowsPhoto(g_programSpot); }

// A program that opens the photo from its command line, started from exec.
struct Viewer {
  std::vector<std::string> command;  // without the photo; empty: Quellane itself
  PhotoSpot spot;
};

struct StartTimes {
  double mappedSeconds = -1;  // exec -> the first top-level window mapped
  double photoSeconds = -1;   // exec -> the photo's pixels on screen
};

// One start of a program with the photo: how long until its window was mapped and until the photo showed;
// negative times on a failure. The screen and the X server's events are polled every 2 ms.
StartTimes startOnce(Viewer& viewer, appbench::MapWatch& maps) {
  StartTimes times;
  maps.reset();
  const Clock::time_point start = Clock::now();
  std::vector<std::string> command = viewer.command;
  command.push_back(g_photo);
  const pid_t pid = viewer.command.empty() ? appbench::startProgram(g_photo) : appbench::startCommand(command);
  if (pid < 0) return times;
  const auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  const appbench::Shown shown = appbench::waitUntilShown(pid, [&] {
    if (times.mappedSeconds < 0 && maps.mapped()) times.mappedSeconds = seconds();
    return screenShowsPhoto(viewer.spot);
  }, 60, 0.002);
  if (shown == appbench::Shown::Yes) times.photoSeconds = seconds();
  if (shown == appbench::Shown::Yes && times.mappedSeconds < 0) times.mappedSeconds = times.photoSeconds;
  if (shown != appbench::Shown::ProgramEnded) appbench::stopProgram(pid);
  // The next start must not see this one's last frame.
  while (screenShowsPhoto(viewer.spot)) g_usleep(10000);
  return times;
}

// Removes the work the last start left in the working copy (and its side files).
void forgetLastWork() {
  const std::string caches = g_root + "/cache/quellane";
  GDir* dir = g_dir_open(caches.c_str(), 0, nullptr);
  if (!dir) return;
  while (const gchar* name = g_dir_read_name(dir)) {
    if (std::strncmp(name, "123123.001200.qvdb", 18) == 0) std::remove((caches + "/" + name).c_str());
  }
  g_dir_close(dir);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Quellane's start beside an image viewer a Linux user has, eog (GNOME's Eye of GNOME), opening the same photo
// in the same run: five starts of each, taken in turns after a warm-up start of each that fills the file
// caches and the GL shader cache. Times are medians in milliseconds; the ratios are Quellane's over eog's.
// Each start has no earlier work (the last start's working copy is removed): the photo is imported (read,
// fitted, put in the document), as in a first start with a photo. After earlier work a start would show that
// work's photo first and ask before the photo given replaces it.
// eog is not part of the set-up: install it by hand (apt-get install -y eog). The figures mean what the issue
// asks when the bench, its X server and the programs share two cores, quiet or beside busy loops:
//   taskset -c 6,7 Xvfb :N -screen 0 1600x1000x24 &
//   DISPLAY=:N taskset -c 6,7 app_bench --benchmark_filter=StartUp [--busy_loops=4]
void BM_StartUpToThePhotoOnScreen(benchmark::State& state) {
  appbench::MapWatch maps;
  if (!maps.ok()) return state.SkipWithError("no X display");
  Viewer quellane, eog{{"eog", "--new-instance"}, {}};
  gchar* eogPath = g_find_program_in_path("eog");
  const bool withEog = eogPath != nullptr;
  g_free(eogPath);
  const auto startQuellane = [&] {
    forgetLastWork();
    return startOnce(quellane, maps);
  };
  if (startQuellane().photoSeconds < 0) return state.SkipWithError("the program did not show the photo");
  if (withEog && startOnce(eog, maps).photoSeconds < 0) return state.SkipWithError("eog did not show the photo");
  std::vector<double> mapped, photo, eogMapped, eogPhoto;
  for (auto _ : state) {
    for (int i = 0; i < 5; ++i) {
      const StartTimes q = startQuellane();
      if (q.photoSeconds < 0) return state.SkipWithError("the program did not show the photo");
      mapped.push_back(q.mappedSeconds * 1000), photo.push_back(q.photoSeconds * 1000);
      if (!withEog) continue;
      const StartTimes e = startOnce(eog, maps);
      if (e.photoSeconds < 0) return state.SkipWithError("eog did not show the photo");
      eogMapped.push_back(e.mappedSeconds * 1000), eogPhoto.push_back(e.photoSeconds * 1000);
    }
    state.SetIterationTime(median(photo) / 1000);
  }
  state.counters["mapped_ms"] = median(mapped);
  state.counters["photo_ms"] = median(photo);
  if (!withEog) return state.SetLabel("eog is not installed: no comparison");
  state.counters["eog_mapped_ms"] = median(eogMapped);
  state.counters["eog_photo_ms"] = median(eogPhoto);
  state.counters["mapped_ratio"] = median(mapped) / median(eogMapped);
  state.counters["photo_ratio"] = median(photo) / median(eogPhoto);
}
BENCHMARK(BM_StartUpToThePhotoOnScreen)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The program in this process, showing the photo. Its own frame timer is stopped: frames run by hand, one at a
// time, each followed by the window's paint that shows it.
class RunningProgram {
 public:
  struct Frame {
    double glMs;      // timerFired up to glFinish
    double windowMs;  // timerFired up to the end of the window's paint that shows the frame
    double paintMs;   // the window's paint alone (frame clock: before-paint to after-paint)
    bool painted;     // false: the frame equalled the one shown, or no paint came
  };

  bool start() {
    std::string error;
    if (!controller_.launch(app::WorkingCopyStart::Fresh, &error)) return false;
    controller_.openFiles({g_photo});
    const Clock::time_point until = Clock::now() + std::chrono::seconds(60);
    while (!screenShowsPhoto() && Clock::now() < until) apptest::runFrames(0.05);
    apptest::runFrames(0.5);
    if (!screenShowsPhoto()) return false;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(controller_.window()->gtkWindow()));
    if (!clock) return false;
    g_signal_connect(clock, "before-paint", G_CALLBACK(+[](GdkFrameClock*, RunningProgram* self) {
                       self->beforePaint_ = Clock::now();
                     }), this);
    g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, RunningProgram* self) {
                       self->afterPaint_ = Clock::now();
                       ++self->paints_;
                     }), this);
    clock_ = clock;
    if (const auto& timer = stage2d::CCDirectorCaller::sharedDirectorCaller()->renderTimer()) timer->invalidate();
    settle();
    return true;
  }
  ~RunningProgram() {
    if (clock_) g_signal_handlers_disconnect_by_data(clock_, this);
    controller_.shutdown();
  }
  app::AppController& controller() { return controller_; }

  // One frame by hand, then the window's paint that shows it.
  Frame frame() {
    settle();
    app::CIEAGLView* view = controller_.glView();
    const long paintsBefore = paints_, presentedBefore = view->presentedFrames();
    const Clock::time_point t0 = Clock::now();
    stage2d::CCDirectorCaller::sharedDirectorCaller()->timerFired();
    view->lockContext();
    glFinish();
    view->unlockContext();
    const Clock::time_point t1 = Clock::now();
    const auto ms = [](Clock::duration d) { return Ms(d).count(); };
    // A frame equal to the one on screen is not presented: the window has nothing to paint.
    if (view->presentedFrames() == presentedBefore) return {ms(t1 - t0), ms(t1 - t0), 0, false};
    // The paint comes with the frame clock's next tick; a second is far more than any frame takes.
    while (paints_ == paintsBefore && Clock::now() - t1 < std::chrono::seconds(1)) {
      if (!gtk_main_iteration_do(FALSE)) g_usleep(200);
    }
    if (paints_ == paintsBefore) return {ms(t1 - t0), ms(Clock::now() - t0), 0, false};
    return {ms(t1 - t0), ms(afterPaint_ - t0), ms(afterPaint_ - beforePaint_), true};
  }

 private:
  // Runs what the main loop has waiting (hand-overs, input, a paint) outside the measure. Bounded: a program
  // that always has something pending still gets its frames measured.
  void settle() {
    for (int i = 0; i < 200 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
  }

  app::AppController controller_;
  GdkFrameClock* clock_ = nullptr;
  Clock::time_point beforePaint_, afterPaint_;
  long paints_ = 0;
};

// Counts the toolkit's draws per widget name (the views' names; the type's name for unnamed widgets) in a
// window's widget tree as it stands, with the time each took (children included). The toolkit emits "draw"
// only for widgets with a handler, so each widget gets a pair that only measures.
class DrawCounter {
 public:
  explicit DrawCounter(GtkWidget* top) {
    appbench::forEachWidget(top, [this](GtkWidget* w) { watch(w); });
  }
  ~DrawCounter() {
    for (GtkWidget* w : widgets_) {
      g_signal_handlers_disconnect_by_data(w, this);
      g_object_unref(w);
    }
  }
  long draws(const std::string& name) const {
    const auto it = draws_.find(name);
    return it == draws_.end() ? 0 : it->second.count;
  }
  long total() const {
    long n = 0;
    for (const auto& [name, d] : draws_) n += d.count;
    return n;
  }
  // One line per widget name: draws and mean milliseconds a draw.
  void print() const {
    for (const auto& [name, d] : draws_) fprintf(stderr, "draws %-28s %6ld %8.2f ms\n", name.c_str(), d.count, d.ms / d.count);
  }

 private:
  struct Draws {
    long count = 0;
    double ms = 0;
  };
  static gboolean began(GtkWidget* widget, cairo_t*, DrawCounter* self) {
    ++self->draws_[gtk_widget_get_name(widget)].count;
    self->began_[widget] = Clock::now();
    return FALSE;
  }
  static gboolean ended(GtkWidget* widget, cairo_t*, DrawCounter* self) {
    self->draws_[gtk_widget_get_name(widget)].ms += Ms(Clock::now() - self->began_[widget]).count();
    return FALSE;
  }
  void watch(GtkWidget* w) {
    widgets_.push_back(GTK_WIDGET(g_object_ref(w)));
    g_signal_connect(w, "draw", G_CALLBACK(began), this);
    g_signal_connect_after(w, "draw", G_CALLBACK(ended), this);
  }
  std::vector<GtkWidget*> widgets_;
  std::map<std::string, Draws> draws_;
  std::map<GtkWidget*, Clock::time_point> began_;
};

double percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(std::ceil(v.size() * q)) - 1);
  return v[i];
}

void report(benchmark::State& state, const std::vector<RunningProgram::Frame>& frames) {
  std::vector<double> gl, window, paint;
  for (const auto& f : frames) {
    gl.push_back(f.glMs);
    window.push_back(f.windowMs);
    if (f.painted) paint.push_back(f.paintMs);
  }
  state.counters["median_ms"] = percentile(gl, 0.5);
  state.counters["p95_ms"] = percentile(gl, 0.95);
  state.counters["window_median_ms"] = percentile(window, 0.5);
  state.counters["window_p95_ms"] = percentile(window, 0.95);
  // The share of frames the window painted, and what one paint took.
  state.counters["painted"] = double(paint.size()) / frames.size();
  if (!paint.empty()) state.counters["paint_median_ms"] = percentile(paint, 0.5);
}

// How many widget draws a frame costs; APP_BENCH_DRAWS=1 lists them by widget.
void reportDraws(benchmark::State& state, const DrawCounter& draws, size_t frames) {
  state.counters["draws_per_frame"] = double(draws.total()) / frames;
  state.counters["preview_draws_per_frame"] = double(draws.draws("ShowImageView")) / frames;
  if (getenv("APP_BENCH_DRAWS")) draws.print();
}

void BM_FrameIdle(benchmark::State& state) {
  RunningProgram program;
  if (!program.start()) return state.SkipWithError("the photo did not show");
  std::vector<RunningProgram::Frame> frames;
  DrawCounter draws(GTK_WIDGET(program.controller().window()->gtkWindow()));
  for (auto _ : state) {
    for (int i = 0; i < 200; ++i) frames.push_back(program.frame());
  }
  report(state, frames);
  // What an unchanged frame makes the toolkit draw again.
  reportDraws(state, draws, frames.size());
}
BENCHMARK(BM_FrameIdle)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FrameWhilePaintingAStroke(benchmark::State& state) {
  RunningProgram program;
  if (!program.start()) return state.SkipWithError("the photo did not show");
  app::DrawView* view = program.controller().drawView();
  DWD_HANDLE doc = view->document();
  std::vector<RunningProgram::Frame> frames;
  DrawCounter draws(GTK_WIDGET(program.controller().window()->gtkWindow()));
  for (auto _ : state) {
    // Across the photo, one point a frame, on the layer the plug-in left active.
    DWD_BeginOneStroke(doc);
    for (int i = 0; i < 200; ++i) {
      DWD_StrokeTo(doc, view->brush(), 0x2020e0, 200 + i * 4, 300 + static_cast<int>(80 * std::sin(i / 15.0)), 1.0f,
                   1.0f / 30);
      frames.push_back(program.frame());
    }
    DWD_EndOneStroke(doc);
  }
  report(state, frames);
  reportDraws(state, draws, frames.size());
}
BENCHMARK(BM_FrameWhilePaintingAStroke)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // --busy_loops=N: N busy loops beside everything the bench runs (load at twice the cores: N = 4 on 2 cores).
  int busy = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--busy_loops=", 13) != 0) continue;
    busy = std::atoi(argv[i] + 13);
    for (int j = i; j < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    break;
  }
  g_root = apptest::usePrivateFolders("app-bench-XXXXXX");
  // Each start is the only one: no bus, so no hand-over to an earlier one.
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + g_root + "/no-bus").c_str(), 1);
  g_photo = g_root + "/photo.png";
  if (!appkit::Application::shared().initialize() || !writePhoto(g_photo)) return 1;
  benchmark::Initialize(&argc, argv);
  appbench::BusyLoops load(busy);
  if (busy > 0) benchmark::AddCustomContext("busy_loops", std::to_string(busy));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  testsupport::removeTree(g_root);
  return 0;
}
