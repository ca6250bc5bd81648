#pragma once
// What the app benchmarks share: the photo they open, with a flat patch of one colour that is watched for on
// screen, the screen's pixels, a window's widget tree, and the real program started, waited for and stopped as
// a child process.

#include <gtk/gtk.h>
#include <sys/types.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

namespace appbench {

using Rgb = std::array<guchar, 3>;

// Whether every channel of a is within tolerance of b's.
bool near(const Rgb& a, const Rgb& b, int tolerance);

// A PNG of width x height whose pixels are ground(x, y), but for a flat square of patchSide pixels of colour
// patch in its middle.
bool writePatchedPhoto(const std::string& path, int width, int height, const Rgb& patch, int patchSide,
                       const std::function<Rgb(int x, int y)>& ground);

// A rectangle of the screen (root window coordinates) as it stands when taken.
class ScreenShot {
 public:
  ScreenShot(int x, int y, int width, int height);
  ScreenShot();  // the whole screen
  ~ScreenShot();
  ScreenShot(const ScreenShot&) = delete;
  ScreenShot& operator=(const ScreenShot&) = delete;

  bool ok() const { return pixbuf_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The pixel at (x, y) of the shot; the shot must be ok and the point inside it. Inline: scans call it for
  // every pixel of the screen.
  Rgb at(int x, int y) const {
    const guchar* p = pixels_ + y * stride_ + x * channels_;
    return {p[0], p[1], p[2]};
  }

 private:
  GdkPixbuf* pixbuf_ = nullptr;
  const guchar* pixels_ = nullptr;
  int width_ = 0, height_ = 0, stride_ = 0, channels_ = 0;
};

// Whether a flat patch of colour `patch` shows anywhere on the screen: at least `hits` points of a coarse grid
// (8 pixels apart) within `tolerance` of it.
bool screenShowsPatch(const Rgb& patch, int tolerance, int hits);

// User plus system CPU time of every thread of a process, in seconds; < 0 when it cannot be read.
double processCpuSeconds(pid_t pid);

// Calls visit for top and every widget below it (internal children included), parents before children.
void forEachWidget(GtkWidget* top, const std::function<void(GtkWidget*)>& visit);

// The real program (QUELLANE_PROGRAM, or APP_BENCH_PROGRAM when set) started with the photo as its argument;
// < 0 when fork failed.
pid_t startProgram(const std::string& photo);
// Any program, found on PATH, with its arguments; < 0 when fork failed (a program that cannot be run ends at
// once with 127).
pid_t startCommand(const std::vector<std::string>& argv);

// Whether a window of a running program was mapped on the screen: every top-level window that is mapped
// from the moment this watch exists on (menus, tooltips and other override-redirect windows aside).
class MapWatch {
 public:
  MapWatch();
  ~MapWatch();
  MapWatch(const MapWatch&) = delete;
  MapWatch& operator=(const MapWatch&) = delete;
  bool ok() const { return display_ != nullptr; }
  // Forgets the windows mapped so far.
  void reset();
  // Whether a top-level window has been mapped since the last reset.
  bool mapped();

 private:
  ::_XDisplay* display_ = nullptr;
  bool mapped_ = false;
};

// Busy loops, one process each, on the cores this process may use; they end with this object.
class BusyLoops {
 public:
  explicit BusyLoops(int count);
  ~BusyLoops();
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

 private:
  std::vector<pid_t> pids_;
};

// Ends the program and reaps it.
void stopProgram(pid_t pid);

enum class Shown { Yes, ProgramEnded, TimedOut };

// Polls shows() every pollSeconds until it holds, the program ends, or seconds have passed.
Shown waitUntilShown(pid_t pid, const std::function<bool()>& shows, double seconds, double pollSeconds);

}  // namespace appbench
