/*
 * Starts and stops child programs, watches the X screen and window events for the moment they show
 * something, and makes and reads the pixels this watching relies on. A measurement resets a
 * MapWatch, forks a program, then polls in waitUntilShown until the caller's test passes, the
 * child ends or time runs out; stopProgram ends and reaps a child still running. Screen captures
 * go through GDK, which must be initialized first, while MapWatch has its own X connection.
 */
#include "AppBenchSupport.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace appbench {

bool near(const Rgb& a, const Rgb& b, int tolerance) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(int(a[i]) - int(b[i])) > tolerance) return false;
  return true;
}

bool writePatchedPhoto(const std::string& path, int width, int height, const Rgb& patch, int patchSide,
                       const std::function<Rgb(int x, int y)>& ground) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  for (int y = 0; y < height; ++y) {
    guchar* row = gdk_pixbuf_get_pixels(pb) + y * gdk_pixbuf_get_rowstride(pb);
    for (int x = 0; x < width; ++x) {
      const double dx = x - width / 2.0, dy = y - height / 2.0;
      // Both bounds are strict: at width 1472 and side 160 the centre is 736, so x runs from 657
      // to 815.
      const bool inPatch = std::abs(dx) < patchSide / 2.0 && std::abs(dy) < patchSide / 2.0;
      const Rgb c = inPatch ? patch : ground(x, y);
      guchar* p = row + x * 3;
      p[0] = c[0], p[1] = c[1], p[2] = c[2];
    }
  }
  const bool ok = gdk_pixbuf_save(pb, path.c_str(), "png", nullptr, nullptr);
  g_object_unref(pb);
  return ok;
}

ScreenShot::ScreenShot(int x, int y, int width, int height)
    : pixbuf_(gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, width, height)),
      width_(width),
      height_(height) {
  if (!pixbuf_) return;
  // Points into pixbuf_, so the pixels live only until the destructor drops its reference.
  pixels_ = gdk_pixbuf_get_pixels(pixbuf_);
  stride_ = gdk_pixbuf_get_rowstride(pixbuf_);
  channels_ = gdk_pixbuf_get_n_channels(pixbuf_);
}

ScreenShot::ScreenShot()
    : ScreenShot(0, 0, gdk_window_get_width(gdk_get_default_root_window()),
                 gdk_window_get_height(gdk_get_default_root_window())) {}

ScreenShot::~ScreenShot() {
  if (pixbuf_) g_object_unref(pixbuf_);
}

bool screenShowsPatch(const Rgb& patch, int tolerance, int hits) {
  const ScreenShot screen;
  if (!screen.ok()) return false;
  int found = 0;
  // One pixel in 64 is sampled, so hits counts samples: a patch 160 pixels square on screen gives
  // 20 x 20 = 400.
  for (int y = 0; y < screen.height(); y += 8)
    for (int x = 0; x < screen.width(); x += 8) found += near(screen.at(x, y), patch, tolerance);
  return found >= hits;
}

double processCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return -1;
  // The command name is in parentheses and may hold spaces: the fields are counted from its end.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  // Skips the parenthesis and the space after it, so the first field read is number 3; 14 and 15
  // are user and system time in clock ticks.
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void forEachWidget(GtkWidget* top, const std::function<void(GtkWidget*)>& visit) {
  visit(top);
  if (!GTK_IS_CONTAINER(top)) return;
  // A plain C callback cannot capture, so the visitor travels as the data pointer; it stays valid
  // because forall returns before visit goes out of scope.
  gtk_container_forall(GTK_CONTAINER(top), [](GtkWidget* child, gpointer data) {
    forEachWidget(child, *static_cast<const std::function<void(GtkWidget*)>*>(data));
  }, const_cast<std::function<void(GtkWidget*)>*>(&visit));
}

pid_t startProgram(const std::string& photo) {
  // APP_BENCH_PROGRAM: another build of the program beside this one's (a copy of an earlier one in the same
  // folder, so that it finds the same resources), to set figures before and after a change side by side.
  const char* other = std::getenv("APP_BENCH_PROGRAM");
  const char* program = other && *other ? other : QUELLANE_PROGRAM;
  const pid_t pid = fork();
  if (pid == 0) {
    execl(program, program, photo.c_str(), static_cast<char*>(nullptr));
    // Reached only if exec failed; _exit keeps the child from running the parent's exit handlers
    // or flushing its copied buffers.
    _exit(127);
  }
  return pid;
}

pid_t startCommand(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Its complaints (no session bus, no accessibility bus) are not the bench's output.
    freopen("/dev/null", "w", stderr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

MapWatch::MapWatch() : display_(XOpenDisplay(nullptr)) {
  if (!display_) return;
  // Selected on the root window, this reports the mapping of its direct children, the top-level
  // windows.
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  XSync(display_, False);
}

MapWatch::~MapWatch() {
  if (display_) XCloseDisplay(display_);
}

void MapWatch::reset() {
  if (!display_) return;
  // Brings in the events the server has already sent, so that the loop drops them and an earlier
  // program's window is not counted.
  XSync(display_, False);
  XEvent event;
  while (XPending(display_)) XNextEvent(display_, &event);
  mapped_ = false;
}

bool MapWatch::mapped() {
  if (!display_ || mapped_) return mapped_;
  XEvent event;
  while (XPending(display_)) {
    XNextEvent(display_, &event);
    // Override-redirect windows, such as menus and tooltips, do not count as the program's window.
    if (event.type == MapNotify && !event.xmap.override_redirect) mapped_ = true;
  }
  return mapped_;
}

BusyLoops::BusyLoops(int count) {
  for (int i = 0; i < count; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      // The volatile counter keeps the empty loop from being optimized away; the child stays here
      // until stopProgram kills it.
      for (volatile unsigned long n = 0;; n = n + 1) {
      }
    }
    if (pid > 0) pids_.push_back(pid);
  }
}

BusyLoops::~BusyLoops() {
  for (const pid_t pid : pids_) stopProgram(pid);
}

void stopProgram(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

Shown waitUntilShown(pid_t pid, const std::function<bool()>& shows, double seconds, double pollSeconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (true) {
    // Tested before the child's end and the deadline, so a picture already on screen counts even
    // if the program has just exited.
    if (shows()) return Shown::Yes;
    // This reaps the child, so stopProgram must not be called after ProgramEnded: the pid may by
    // then belong to another process.
    if (waitpid(pid, nullptr, WNOHANG) == pid) return Shown::ProgramEnded;
    if (std::chrono::steady_clock::now() > until) return Shown::TimedOut;
    g_usleep(static_cast<gulong>(pollSeconds * 1e6));
  }
}

}  // namespace appbench
