#include "AppBenchSupport.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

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

void forEachWidget(GtkWidget* top, const std::function<void(GtkWidget*)>& visit) {
  visit(top);
  if (!GTK_IS_CONTAINER(top)) return;
  gtk_container_forall(GTK_CONTAINER(top), [](GtkWidget* child, gpointer data) {
    forEachWidget(child, *static_cast<const std::function<void(GtkWidget*)>*>(data));
  }, const_cast<std::function<void(GtkWidget*)>*>(&visit));
}

pid_t startProgram(const std::string& photo) {
  const pid_t pid = fork();
  if (pid == 0) {
    execl(QUELLANE_PROGRAM, QUELLANE_PROGRAM, photo.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

void stopProgram(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

Shown waitUntilShown(pid_t pid, const std::function<bool()>& shows, double seconds, double pollSeconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (true) {
    if (shows()) return Shown::Yes;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return Shown::ProgramEnded;
    if (std::chrono::steady_clock::now() > until) return Shown::TimedOut;
    g_usleep(static_cast<gulong>(pollSeconds * 1e6));
  }
}

}  // namespace appbench
