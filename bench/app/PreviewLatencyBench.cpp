// From the release of a scribble to the preview's pixels on screen, as the user sees it. A user thread with its
// own X connection clicks the tool buttons and drags strokes over the scribble view through XTest, notes the
// time each release reached the X server, then reads the preview's area from the X server every few
// milliseconds for the first and the last change of its pixels. The program's trace marks (appkit/Trace.h) of
// the same run give the chain's hand-overs beside them.
//
// BM_PreviewOnScreenAfterAStroke: the program in this process with a 1472 x 979 photo, its main loop running
// as it runs in the program.
//   first_ms / last_ms         release -> first / last change of the preview's pixels on screen
//   mouse_up_ms                release -> the scribble view's mouse-up
//   preview_handed_ms          release -> the fast-pass background handed to the preview (main thread)
//   full_handed_ms             release -> the full-size background handed to the preview
//   first_after_handed_ms      first_ms - preview_handed_ms (target <= 50)
//   last_after_full_ms         last_ms - full_handed_ms (target <= 50)
// BM_PreviewForAUser: the same strokes on the same photo in one run, first by the program in this process
// (in_*), then by the real program started as a user starts it (user_*): its own process with the photo as its
// argument, a fresh home whose one setting keeps the tutorial closed, its default window, laid out as the one
// in this process. /busy: that many busy loops on this process's cores (pin the bench with taskset: the program
// inherits the cores) for both. ratio = user_first_ms / in_first_ms (target <= 1.2); load1 the load average at
// the end. APP_BENCH_PROGRAM runs another build of the program (AppBenchSupport.h). With software GL the GL view
// is read back and painted as a picture; GDK_GL set in the bench's environment (say
// "legacy,software-draw-surface") makes both halves paint it through the toolkit's GL area instead, for a
// comparison.
// All medians over the strokes (subject, background, background, twice). APP_BENCH_TIMELINE=1 prints every
// stroke's marks from the release on; the first stroke's are printed always.
// /photo:0 is the drawn disc; /photo:1-3 are real photographs (the astronaut, the cat, the coffee cup of
// bench/matting/RealPhotos.h) at the same width with the marks a user would draw, each stroke once; their flat
// patch, by which the photo is found on screen, lies in the top-left corner, on the ground. /photo:4, when one
// is given, is a camera photograph opened from its own file at its own size, as a user opens it, with its marks
// (QUELLANE_BENCH_PHOTO and QUELLANE_BENCH_MARKS, see bench/plugin/CameraPhoto.h); it has no patch and is found
// on screen as the rectangle of the photo's shape that is not the canvas's colour.
// photo_shown_ms: the program's launch -> the photo on screen (in this process: no exec, no dynamic loading).
// OpenCV before X11, whose macros (COUNT, None) clash with its names.
#include "bench/matting/RealPhotos.h"
#include "bench/plugin/CameraPhoto.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <benchmark/benchmark.h>
#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppBenchSupport.h"
#include "app/AppController.h"
#include "engine/platform/CCDirectorCaller.h"
#include "kits/appkit/Timer.h"
#include "kits/appkit/Application.h"
#include "kits/appkit/Trace.h"
#include "plugin/CanvasColour.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC, as the trace marks

constexpr int kWidth = 1472, kHeight = 979;
const std::array<guchar, 3> kPatch{240, 120, 20};  // a flat patch in the photo, to find it on screen
constexpr int kPatchSide = 160;
constexpr int kRealPatchSide = 64;  // a real photo's, in its top-left corner
constexpr int kCameraPhoto = 4;     // the /photo argument of the camera photograph

// The photo on screen: its size and where its patch lies in it (a side of 0: it has none).
struct ShownPhoto {
  int width = kWidth, height = kHeight;
  int patchX = (kWidth - kPatchSide) / 2, patchY = (kHeight - kPatchSide) / 2, patchSide = kPatchSide;
};

long long nowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// A textured disc (the subject) on a striped, grained ground, with the flat patch in the disc's middle.
bool writePhoto(const std::string& path) {
  return appbench::writePatchedPhoto(path, kWidth, kHeight, kPatch, kPatchSide, [](int x, int y) -> appbench::Rgb {
    const double dx = x - kWidth / 2.0, dy = y - kHeight / 2.0;
    const int grain = ((x / 4) * 7919 + (y / 4) * 104729) % 41;
    if (dx * dx + dy * dy < 330.0 * 330.0) {
      const bool check = ((x / 6) + (y / 6)) % 2;
      return {guchar((check ? 200 : 110) + grain / 2), guchar(check ? 60 : 30), guchar(20 + grain)};
    }
    const int stripe = ((x + y) / 9) % 3;
    return {guchar(20 + grain), guchar(60 + stripe * 30), guchar(130 + stripe * 25 + grain)};
  });
}

// The first shown widget of that name in w's tree (parents first); null when there is none.
GtkWidget* named(GtkWidget* w, const char* name) {
  GtkWidget* found = nullptr;
  appbench::forEachWidget(w, [&](GtkWidget* c) {
    if (!found && std::string(gtk_widget_get_name(c)) == name && gtk_widget_get_mapped(c)) found = c;
  });
  return found;
}

// A widget's rectangle on the screen (root window coordinates).
GdkRectangle onScreen(GtkWidget* w) {
  GtkWidget* top = gtk_widget_get_toplevel(w);
  int ox = 0, oy = 0, x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
  gtk_widget_translate_coordinates(w, top, 0, 0, &x, &y);
  return {ox + x, oy + y, gtk_widget_get_allocated_width(w), gtk_widget_get_allocated_height(w)};
}

// A real photograph at the drawn photo's width with the flat patch in its top-left corner; its marks in lines.
bool writeRealPhoto(const std::string& path, int which, ShownPhoto& shown,
                    std::vector<mattingbench::ScribbleLine>& lines) {
  const cv::Mat bgr = mattingbench::realPhotoAt(mattingbench::realPhotos().at(size_t(which - 1)), kWidth, lines);
  if (bgr.empty()) return false;
  shown = ShownPhoto{bgr.cols, bgr.rows, 0, 0, kRealPatchSide};
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, bgr.cols, bgr.rows);
  for (int y = 0; y < bgr.rows; ++y) {
    guchar* row = gdk_pixbuf_get_pixels(pb) + y * gdk_pixbuf_get_rowstride(pb);
    for (int x = 0; x < bgr.cols; ++x) {
      const cv::Vec3b c = bgr.at<cv::Vec3b>(y, x);
      const bool inPatch = x < kRealPatchSide && y < kRealPatchSide;
      row[x * 3] = inPatch ? kPatch[0] : c[2];
      row[x * 3 + 1] = inPatch ? kPatch[1] : c[1];
      row[x * 3 + 2] = inPatch ? kPatch[2] : c[0];
    }
  }
  const bool ok = gdk_pixbuf_save(pb, path.c_str(), "png", nullptr, nullptr);
  g_object_unref(pb);
  return ok;
}

// The box of the pixels in area that are not the canvas's colour, when it has the photo's shape; empty when
// the photo is not seen.
GdkRectangle unpatchedPhotoOnScreen(const appbench::ScreenShot& shot, const GdkRectangle& area,
                                    const ShownPhoto& photoShown) {
  const appbench::Rgb canvas{guchar(plugin::kCanvasColour.red), guchar(plugin::kCanvasColour.green),
                             guchar(plugin::kCanvasColour.blue)};
  int x0 = area.width, y0 = area.height, x1 = -1, y1 = -1;
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) {
      if (appbench::near(shot.at(x, y), canvas, 2)) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  if (w < 64 || h < 64) return {0, 0, 0, 0};
  // Fitted, the photo keeps its shape to a pixel.
  if (std::abs(w - double(h) * photoShown.width / photoShown.height) > 3) return {0, 0, 0, 0};
  return {area.x + x0, area.y + y0, w, h};
}

// The photo's rectangle on screen inside area, from the flat patch's box; empty when it is not seen.
GdkRectangle photoOnScreen(const GdkRectangle& area, const ShownPhoto& photoShown) {
  GdkRectangle photo{0, 0, 0, 0};
  const appbench::ScreenShot shot(area.x, area.y, area.width, area.height);
  if (!shot.ok()) return photo;
  if (photoShown.patchSide == 0) return unpatchedPhotoOnScreen(shot, area, photoShown);
  int x0 = area.width, y0 = area.height, x1 = -1, y1 = -1;
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) {
      if (!appbench::near(shot.at(x, y), kPatch, 6)) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  if (x1 < x0 + 10) return photo;
  const double scale = (x1 - x0 + 1) / double(photoShown.patchSide);
  photo.width = int(photoShown.width * scale);
  photo.height = int(photoShown.height * scale);
  photo.x = int(area.x + x0 - photoShown.patchX * scale);
  photo.y = int(area.y + y0 - photoShown.patchY * scale);
  return photo;
}

struct Mark {
  long long us;
  std::string name;
};

std::vector<Mark> readTrace(const std::string& path) {
  std::vector<Mark> marks;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    Mark m;
    std::string name, number;
    if (!(s >> m.us >> name)) continue;
    if (s >> number) name += " " + number;
    m.name = name;
    marks.push_back(m);
  }
  return marks;
}

// The first mark of that name at or after from (-1 when none).
long long firstMark(const std::vector<Mark>& marks, const std::string& name, long long from) {
  for (const Mark& m : marks)
    if (m.us >= from && m.name == name) return m.us;
  return -1;
}

// Marks every widget draw that takes 5 ms or more ("draw <name>" at its end, the milliseconds as number), to
// show what a window paint spends its time on.
class SlowDraws {
 public:
  explicit SlowDraws(GtkWidget* top) {
    appbench::forEachWidget(top, [this](GtkWidget* w) { watch(w); });
  }

 private:
  static gboolean began(GtkWidget* w, cairo_t*, SlowDraws* self) {
    self->began_[w] = nowUs();
    return FALSE;
  }
  static gboolean ended(GtkWidget* w, cairo_t*, SlowDraws* self) {
    const long long us = nowUs() - self->began_[w];
    if (us >= 5000) {
      const std::string& name = *self->names_.insert(std::string("draw-") + gtk_widget_get_name(w)).first;
      appkit::traceMark(name.c_str(), us / 1000);
    }
    return FALSE;
  }
  void watch(GtkWidget* w) {
    g_signal_connect(w, "draw", G_CALLBACK(began), this);
    g_signal_connect_after(w, "draw", G_CALLBACK(ended), this);
  }
  std::map<GtkWidget*, long long> began_;
  std::set<std::string> names_;
};

struct StrokeResult {
  double first = -1, last = -1, previewHanded = -1, fullHanded = -1, mouseUp = -1;
};

// One user with a connection of its own to the X server.
class User {
 public:
  User() : d_(XOpenDisplay(nullptr)) {}
  ~User() {
    if (d_) XCloseDisplay(d_);
  }
  bool ok() const { return d_ != nullptr; }

  void click(int x, int y) {
    XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(d_, 1, True, CurrentTime);
    XTestFakeButtonEvent(d_, 1, False, CurrentTime);
    XSync(d_, False);
  }
  void pressAndDrag(const std::vector<std::pair<int, int>>& points) {
    XTestFakeMotionEvent(d_, -1, points[0].first, points[0].second, CurrentTime);
    XTestFakeButtonEvent(d_, 1, True, CurrentTime);
    XSync(d_, False);
    for (size_t i = 1; i < points.size(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      XTestFakeMotionEvent(d_, -1, points[i].first, points[i].second, CurrentTime);
      XSync(d_, False);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  // The release; its time once the server has it.
  long long release() {
    XTestFakeButtonEvent(d_, 1, False, CurrentTime);
    XSync(d_, False);
    return nowUs();
  }
  // The pixels of 16 rows spread over a rectangle of the screen: a new preview changes them all, and reading
  // the whole area every few milliseconds would load the X server that the program paints through.
  bool grab(const GdkRectangle& r, std::vector<char>* out) {
    out->clear();
    for (int i = 0; i < 16; ++i) {
      const int y = r.y + r.height * (2 * i + 1) / 32;
      XImage* image = XGetImage(d_, DefaultRootWindow(d_), r.x, y, r.width, 1, AllPlanes, ZPixmap);
      if (!image) return false;
      out->insert(out->end(), image->data, image->data + image->bytes_per_line);
      XDestroyImage(image);
    }
    return true;
  }

 private:
  Display* d_;
};

double median(std::vector<double> v) {
  v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void printTimeline(const std::vector<Mark>& marks, long long release, long long until, const StrokeResult& r) {
  std::fprintf(stderr, "  timeline from the release (ms):\n");
  int framesSinceHandOver = 0;
  for (const Mark& m : marks) {
    if (m.us < release || m.us > until) continue;
    // Frames only right after a hand-over, where they stand between it and the screen.
    const bool frame = m.name == "frame" || m.name == "frame-done";
    if (m.name.find("handed") != std::string::npos) framesSinceHandOver = 0;
    if (frame && ++framesSinceHandOver > 6) continue;
    std::fprintf(stderr, "  %8.1f  %s\n", (m.us - release) / 1000.0, m.name.c_str());
  }
  std::fprintf(stderr, "  %8.1f  SCREEN first change\n  %8.1f  SCREEN last change\n", r.first, r.last);
}

// Photo points of a stroke and its mark.
struct Stroke {
  bool subject;
  double x0, y0, x1, y1;
};

// Where the window's parts lie on screen, in root coordinates: the same in every process that opens the window
// at its default size.
struct Layout {
  GdkRectangle window{0, 0, 0, 0}, scribble{0, 0, 0, 0}, preview{0, 0, 0, 0}, tools[2]{};
  GdkRectangle shown{0, 0, 0, 0};  // the photo in the scribble view
  // The same layout for a window whose top-left corner is at (x, y).
  Layout movedTo(int x, int y) const {
    Layout l = *this;
    const int dx = x - window.x, dy = y - window.y;
    for (GdkRectangle* r : {&l.window, &l.scribble, &l.preview, &l.tools[0], &l.tools[1], &l.shown})
      r->x += dx, r->y += dy;
    return l;
  }
};

// The photo the strokes are drawn on: which = 0 the drawn disc, 1-3 the real photos, 4 the camera photograph.
struct BenchPhoto {
  std::string path;
  ShownPhoto shown;
  std::vector<Stroke> strokes;
};

bool benchPhoto(int which, const std::string& folder, BenchPhoto& out) {
  std::vector<mattingbench::ScribbleLine> lines;
  out.path = folder + "/photo.png";
  if (which == kCameraPhoto) {
    const plugin_bench::CameraPhoto& camera = plugin_bench::cameraPhoto();
    out.path = camera.path;
    out.shown = ShownPhoto{camera.width, camera.height, 0, 0, 0};
    lines = camera.lines;
  } else if (!(which == 0 ? writePhoto(out.path) : writeRealPhoto(out.path, which, out.shown, lines))) {
    return false;
  }
  // Through the disc (subject), down the left, down the right of the ground.
  out.strokes = {{true, 640, 300, 660, 680},  {false, 140, 120, 160, 860}, {false, 1330, 120, 1310, 860},
                 {true, 820, 300, 800, 680},  {false, 300, 60, 1170, 80},  {false, 300, 920, 1170, 900}};
  if (which != 0) {
    out.strokes.clear();
    for (const mattingbench::ScribbleLine& l : lines)
      out.strokes.push_back({l.mark == 1, double(l.from.x), double(l.from.y), double(l.to.x), double(l.to.y)});
  }
  return true;
}

// A user draws the strokes through XTest, each after the screen settled from the last, and watches the
// preview's pixels on screen after each release; the program's marks come from its trace file.
std::vector<StrokeResult> strokeAndWatch(const BenchPhoto& photo, const Layout& at, const std::string& trace,
                                         std::string& failure) {
  std::vector<StrokeResult> results;
  User user;
  if (!user.ok()) {
    failure = "no X connection";
    return results;
  }
  const bool printAll = getenv("APP_BENCH_TIMELINE") != nullptr;
  const double s = double(at.shown.width) / photo.shown.width;
  int tool = -1;
  for (const Stroke& st : photo.strokes) {
    const int wanted = st.subject ? 0 : 1;
    if (tool != wanted) {
      const GdkRectangle& b = at.tools[wanted];
      user.click(b.x + b.width / 2, b.y + b.height / 2);
      tool = wanted;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i <= 20; ++i) {
      const double px = st.x0 + (st.x1 - st.x0) * i / 20, py = st.y0 + (st.y1 - st.y0) * i / 20;
      points.push_back({at.shown.x + int(px * s), at.shown.y + int(py * s)});
    }
    user.pressAndDrag(points);
    std::vector<char> before, now;
    user.grab(at.preview, &before);
    const long long released = user.release();
    StrokeResult r;
    long long lastChange = -1, firstChange = -1, fullHanded = -1;
    const long long deadline = released + 20'000'000;
    // Until the full background has been handed over and the screen has stayed still a second since.
    while (nowUs() < deadline) {
      if (!user.grab(at.preview, &now)) break;
      const long long t = nowUs();
      if (now != before) {
        if (firstChange < 0) firstChange = t;
        lastChange = t;
        before.swap(now);
      }
      if (fullHanded < 0) fullHanded = firstMark(readTrace(trace), "full-background-handed", released);
      if (fullHanded > 0 && t - std::max(fullHanded, lastChange) > 1'000'000) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    const std::vector<Mark> marks = readTrace(trace);
    const auto ms = [released](long long us) { return us < 0 ? -1.0 : (us - released) / 1000.0; };
    r.first = ms(firstChange);
    r.last = ms(lastChange);
    r.previewHanded = ms(firstMark(marks, "fast-background-handed", released));
    r.fullHanded = ms(fullHanded);
    r.mouseUp = ms(firstMark(marks, "mouse-up", released));
    std::fprintf(stderr,
                 "stroke %zu (%s): first %.0f ms, last %.0f ms; mouse-up %.0f ms, preview handed %.0f ms, full "
                 "handed %.0f ms\n",
                 results.size() + 1, st.subject ? "subject" : "background", r.first, r.last, r.mouseUp,
                 r.previewHanded, r.fullHanded);
    if (results.empty() || printAll) printTimeline(marks, released, lastChange + 200'000, r);
    results.push_back(r);
  }
  return results;
}

double median(const std::vector<StrokeResult>& results, double StrokeResult::*field) {
  std::vector<double> v;
  for (const StrokeResult& r : results) v.push_back(r.*field);
  return median(v);
}

// The program in this process: launched, the photo opened, the import's own chain let end; then the strokes.
// The window's layout is recorded for the program started in its own process.
bool runInProcess(const BenchPhoto& photo, const std::string& trace, Layout& layout,
                  std::vector<StrokeResult>& results, double& photoShownMs, std::string& failure,
                  bool wholeScreen = false) {
  appkit::traceTo(trace.c_str());
  struct TraceOff {
    ~TraceOff() { appkit::traceTo(nullptr); }
  } traceOff;  // on every way out
  const Clock::time_point launched = Clock::now();
  app::AppController controller;
  if (!controller.launch(app::WorkingCopyStart::Fresh, &failure)) return false;
  controller.openFiles({photo.path});
  GtkWidget* window = GTK_WIDGET(controller.window()->gtkWindow());
  if (wholeScreen) {
    // As full screen makes it: no window manager runs, so the window is given the screen directly.
    GdkRectangle screen{0, 0, 0, 0};
    gdk_monitor_get_geometry(gdk_display_get_monitor(gtk_widget_get_display(window), 0), &screen);
    gtk_window_move(GTK_WINDOW(window), screen.x, screen.y);
    gtk_window_resize(GTK_WINDOW(window), screen.width, screen.height);
  }
  GtkWidget *scribble = nullptr, *preview = nullptr, *subjectTool = nullptr, *groundTool = nullptr;
  const Clock::time_point until = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < until) {
    apptest::runFrames(0.05);
    scribble = named(window, "ScribbleView");
    preview = named(window, "ShowImageView");
    subjectTool = named(window, "ToolButton201");
    groundTool = named(window, "ToolButton202");
    if (scribble && preview && subjectTool && groundTool &&
        (layout.shown = photoOnScreen(onScreen(scribble), photo.shown)).width > 0)
      break;
  }
  photoShownMs = std::chrono::duration<double, std::milli>(Clock::now() - launched).count();
  // The import's own blur chain ends before the first stroke.
  while (Clock::now() < until && firstMark(readTrace(trace), "end 7", 0) < 0) apptest::runFrames(0.1);
  apptest::runFrames(1.0);
  if (layout.shown.width <= 0) {
    failure = "the photo did not show";
    controller.shutdown();
    return false;
  }
  if (getenv("APP_BENCH_NO_GL_FRAMES")) {
    if (const auto& timer = stage2d::CCDirectorCaller::sharedDirectorCaller()->renderTimer()) timer->invalidate();
  }
  std::unique_ptr<SlowDraws> slowDraws;
  if (getenv("APP_BENCH_SLOW_DRAWS")) slowDraws = std::make_unique<SlowDraws>(window);
  layout.window = onScreen(window);
  std::fprintf(stderr, "window %dx%d at %d,%d; the photo shown %dx%d\n", layout.window.width, layout.window.height,
               layout.window.x, layout.window.y, layout.shown.width, layout.shown.height);
  layout.scribble = onScreen(scribble);
  layout.preview = onScreen(preview);
  layout.tools[0] = onScreen(subjectTool);
  layout.tools[1] = onScreen(groundTool);
  std::atomic<bool> done{false};
  std::thread userThread([&] {
    results = strokeAndWatch(photo, layout, trace, failure);
    done = true;
  });
  while (!done) apptest::runFrames(0.05);
  userThread.join();
  controller.shutdown();
  return failure.empty();
}

void setCounters(benchmark::State& state, const std::vector<StrokeResult>& results, const std::string& prefix) {
  state.counters[prefix + "first_ms"] = median(results, &StrokeResult::first);
  state.counters[prefix + "last_ms"] = median(results, &StrokeResult::last);
  state.counters[prefix + "mouse_up_ms"] = median(results, &StrokeResult::mouseUp);
  state.counters[prefix + "preview_handed_ms"] = median(results, &StrokeResult::previewHanded);
  state.counters[prefix + "full_handed_ms"] = median(results, &StrokeResult::fullHanded);
}

void BM_PreviewOnScreenAfterAStroke(benchmark::State& state) {
  const std::string root = testsupport::makeTempFolder("preview-latency-XXXXXX");
  const std::string trace = root + "/trace.log";
  BenchPhoto photo;
  if (!benchPhoto(int(state.range(0)), root, photo)) return state.SkipWithError("cannot write the photo");
  std::vector<StrokeResult> results;
  Layout layout;
  double photoShownMs = -1;
  std::string failure;
  bool ran = false;
  for (auto _ : state) ran = runInProcess(photo, trace, layout, results, photoShownMs, failure);
  testsupport::removeTree(root);
  if (!ran) return state.SkipWithError(failure.c_str());
  std::vector<double> firstAfter, lastAfter;
  for (const StrokeResult& r : results) {
    if (r.first >= 0 && r.previewHanded >= 0) firstAfter.push_back(r.first - r.previewHanded);
    if (r.last >= 0 && r.fullHanded >= 0) lastAfter.push_back(r.last - r.fullHanded);
  }
  setCounters(state, results, "");
  // Differences may be negative (a change before the hand-over): the median of what is there.
  auto signedMedian = [](std::vector<double> v) {
    if (v.empty()) return -1e9;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  state.counters["first_after_handed_ms"] = signedMedian(firstAfter);
  state.counters["last_after_full_ms"] = signedMedian(lastAfter);
  state.counters["strokes"] = double(results.size());
  state.counters["photo_shown_ms"] = photoShownMs;
}

// The top-level window of another process: the largest mapped child of the root window (no window manager
// runs under the bench's X server), as a rectangle of the screen; its id in *id when asked.
GdkRectangle programWindow(Window* id = nullptr) {
  Display* d = XOpenDisplay(nullptr);
  GdkRectangle best{0, 0, 0, 0};
  if (!d) return best;
  Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned count = 0;
  if (XQueryTree(d, root, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || a.override_redirect) continue;
      if (a.width * a.height > best.width * best.height) {
        best = {a.x, a.y, a.width, a.height};
        if (id) *id = children[i];
      }
    }
    XFree(children);
  }
  XCloseDisplay(d);
  return best;
}

// The real program as a user starts it: its own process, the photo as its argument, a fresh home whose only
// setting closes the tutorial for good, its default window; the strokes as in the program of this process, on
// the same layout.
bool runProgram(const BenchPhoto& photo, const std::string& root, const Layout& inProcess,
                std::vector<StrokeResult>& results, std::string& failure, bool wholeScreen = false) {
  const std::string home = root + "/home", trace = root + "/program-trace.log";
  const std::string config = home + "/.config";
  g_mkdir_with_parents((config + "/quellane").c_str(), 0700);
  {
    std::ofstream defaults(config + "/quellane/defaults.ini");
    defaults << "[Defaults]\nhideHelpWindow=true\n";
  }
  std::remove(trace.c_str());
  // The child's environment only: this process's own stays as it was.
  const std::vector<std::pair<std::string, std::string>> childEnvironment = {
      {"HOME", home}, {"XDG_CONFIG_HOME", config}, {"XDG_CACHE_HOME", home + "/.cache"},
      {"XDG_DATA_HOME", home + "/.local/share"}, {"QUELLANE_TRACE", trace}};
  std::vector<std::pair<std::string, const char*>> saved;
  std::vector<std::string> savedValues;
  savedValues.reserve(childEnvironment.size());
  for (const auto& [name, value] : childEnvironment) {
    const char* old = g_getenv(name.c_str());
    savedValues.push_back(old ? old : "");
    saved.push_back({name, old ? savedValues.back().c_str() : nullptr});
    g_setenv(name.c_str(), value.c_str(), TRUE);
  }
  const pid_t pid = appbench::startProgram(photo.path);
  for (const auto& [name, old] : saved) {
    if (old) g_setenv(name.c_str(), old, TRUE);
    else g_unsetenv(name.c_str());
  }
  if (pid < 0) {
    failure = "fork failed";
    return false;
  }
  Layout at;
  const appbench::Shown shown = appbench::waitUntilShown(
      pid,
      [&] {
        Window id = 0;
        const GdkRectangle w = programWindow(&id);
        if (wholeScreen && w.width > 0 && (w.width != inProcess.window.width || w.height != inProcess.window.height)) {
          // Given the window of the program in this process, the screen's.
          if (Display* d = XOpenDisplay(nullptr)) {
            XMoveResizeWindow(d, id, inProcess.window.x, inProcess.window.y, inProcess.window.width,
                              inProcess.window.height);
            XCloseDisplay(d);
          }
        }
        if (w.width != inProcess.window.width || w.height != inProcess.window.height) return false;
        at = inProcess.movedTo(w.x, w.y);
        at.shown = photoOnScreen(at.scribble, photo.shown);
        return at.shown.width > 0;
      },
      60, 0.05);
  if (shown != appbench::Shown::Yes) {
    if (shown == appbench::Shown::TimedOut) appbench::stopProgram(pid);
    failure = "the program's window never showed the photo at the layout of the program in this process";
    return false;
  }
  // The import's own blur chain ends before the first stroke.
  const Clock::time_point until = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < until && firstMark(readTrace(trace), "end 7", 0) < 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  results = strokeAndWatch(photo, at, trace, failure);
  appbench::stopProgram(pid);
  return failure.empty();
}

// What a user feels beside what the program in this process shows, in one run on one photo: the same strokes,
// first in this process, then in the real program; /busy: that many busy loops on this process's cores
// throughout. ratio = the real program's release -> first change of the preview on screen over this process's.
void BM_PreviewForAUser(benchmark::State& state) {
  const std::string root = testsupport::makeTempFolder("preview-user-XXXXXX");
  BenchPhoto photo;
  if (!benchPhoto(int(state.range(0)), root, photo)) return state.SkipWithError("cannot write the photo");
  std::vector<StrokeResult> inProcess, program;
  Layout layout;
  double photoShownMs = -1;
  std::string failure;
  bool ran = false;
  for (auto _ : state) {
    appbench::BusyLoops busy(int(state.range(1)));
    const bool wholeScreen = state.range(2) != 0;
    ran = runInProcess(photo, root + "/trace.log", layout, inProcess, photoShownMs, failure, wholeScreen) &&
          runProgram(photo, root, layout, program, failure, wholeScreen);
  }
  testsupport::removeTree(root);
  if (!ran) return state.SkipWithError(failure.c_str());
  setCounters(state, inProcess, "in_");
  setCounters(state, program, "user_");
  const double in = median(inProcess, &StrokeResult::first), user = median(program, &StrokeResult::first);
  state.counters["ratio"] = in > 0 && user > 0 ? user / in : -1;
  std::ifstream loadavg("/proc/loadavg");
  double load = -1;
  loadavg >> load;
  state.counters["load1"] = load;
}

// The photos the strokes are drawn on: the camera photograph's only when one is given.
void photoArguments(benchmark::internal::Benchmark* b) {
  b->DenseRange(0, 3);
  if (!plugin_bench::cameraPhoto().path.empty()) b->Arg(kCameraPhoto);
}
BENCHMARK(BM_PreviewOnScreenAfterAStroke)->ArgName("photo")->Apply(photoArguments)->Iterations(1)->Unit(benchmark::kMillisecond);

// The real photos (and the camera photograph), quiet and beside four busy loops, in the default window; the
// first photo also with the window as large as the screen, as full screen makes it (/full:1; run the bench on a
// 3840 x 2160 screen for that figure beside the default window's of the same run).
void userArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"photo", "busy", "full"});
  for (int busy : {0, 4}) {
    for (int photo = 1; photo <= 3; ++photo) b->Args({photo, busy, 0});
    if (!plugin_bench::cameraPhoto().path.empty()) b->Args({kCameraPhoto, busy, 0});
    b->Args({1, busy, 1});
  }
}
BENCHMARK(BM_PreviewForAUser)->Apply(userArguments)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
