#include "kits/appkit/Application.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "kits/appkit/DriverScreens.h"
#include "kits/appkit/DriverShaderCache.h"
#include "kits/appkit/GLRenderer.h"
#include "kits/appkit/MainThread.h"
#include "kits/gl/Renderer.h"

namespace appkit {

namespace {
// Static initialisation runs on the thread that loads the program: the main thread.
std::thread::id g_mainThreadId = std::this_thread::get_id();
}  // namespace

std::string chooseGdkGL(bool softwareRenderer) {
  // "legacy": Mesa then hands GtkGLArea a compatibility-profile context (client-side arrays and GL_EXTENSIONS
  // work). "software-draw-surface": a GL area's pixels are read back into the window's paint rather than drawn
  // as a texture. Either way GDK paints a whole window holding a GL area through GL, uploading every widget's
  // pixels on each paint; with Mesa's software renderer that took 50-130 ms a paint, and every change on screen
  // (a label's, the preview after a stroke) waited for it. With software GL the program's views therefore make
  // no GL area at all (OpenGLView's read-back presentation), and these flags serve only a GL area made on
  // purpose; a real GPU uploads in no time.
  return softwareRenderer ? "legacy,software-draw-surface" : "legacy";
}

bool isMainThread() { return std::this_thread::get_id() == g_mainThreadId; }

Application& Application::shared() {
  static Application app;
  return app;
}

bool Application::initialize(int* argc, char*** argv) {
  if (initialized_) return hasDisplay_;
  g_mainThreadId = std::this_thread::get_id();
  // The user's own GDK_GL stands, for this process and the ones it starts. Otherwise ours is set for GDK
  // alone: GDK reads it once, while it parses its arguments, and leaves it before GTK starts: GTK's start asks
  // for the session bus, which can start one (dbus-launch) that passes its environment to every service it
  // starts, and the processes the program starts (the web view's, a browser) must not inherit a choice made for
  // this one's GL view.
  const char* userValue = std::getenv("GDK_GL");
  // Before the first GL screen is made (the renderer's probe below makes one).
  keepDriverShaderCacheOffWhenNoRoom();
  withDriverShaderCacheOff([&] {
    // Without a display to open there is nothing to draw, and no driver worth loading. GDK's display is opened
    // first, and becomes the default gtk_init_check takes: the renderer is asked on it, never on a connection of
    // its own.
    const bool displayNamed = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    GdkDisplay* display = displayNamed && !userValue ? gdk_display_open(nullptr) : nullptr;
    softwareGL_ = display && glRendersInSoftware(display);
    gdkGL_ = userValue ? userValue : chooseGdkGL(softwareGL_);
    if (!userValue) setenv("GDK_GL", gdkGL_.c_str(), 1);
    gdk_parse_args(argc, argv);
    if (!userValue) unsetenv("GDK_GL");
    if (!driverShaderCacheKeptOff() || !displayNamed) return;
    // The screens this process makes on its own later, made now with the driver's cache off: the worker
    // threads' headless display and the toolkit's GL.
    glkit::probeHeadlessRenderer();
    makeToolkitGLScreen(display ? display : gdk_display_open(nullptr));
  });
  hasDisplay_ = gtk_init_check(argc, argv) != FALSE;
  initialized_ = true;
  return hasDisplay_;
}

void Application::setOpenFilesHandler(std::function<void(const std::vector<std::string>&)> handler) {
  openFiles_ = std::move(handler);
}

void Application::run() {
  if (running_) return;
  running_ = true;
  loop_ = g_main_loop_new(nullptr, FALSE);
  if (!launchFiles_.empty() && openFiles_) {
    std::vector<std::string> files = std::move(launchFiles_);
    launchFiles_.clear();
    runOnMainThread([this, files] { if (openFiles_) openFiles_(files); }, false);
  }
  g_main_loop_run(loop_);
  g_main_loop_unref(loop_);
  loop_ = nullptr;
  running_ = false;
  terminating_ = false;
}

void Application::terminate() {
  // A modal window open at the end must not keep the program alive: its run ends too.
  for (GMainLoop* modal : modalLoops_) g_main_loop_quit(modal);
  if (loop_) g_main_loop_quit(loop_);
  if (running_) terminating_ = true;
}

bool Application::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds));
  GMainContext* ctx = g_main_context_default();
  for (;;) {
    const auto lookStart = Clock::now();
    if (done()) return true;
    const auto now = Clock::now();
    if (now >= deadline) return done();
    // The loop runs at least as long as the look took. One pass after a slow look (a test reading the screen)
    // would dispatch only the most urgent ready source, a frame timer that is due again by then, and the
    // toolkit's painting, a lower priority, would never get its turn. Non-blocking passes with a short sleep
    // keep the deadline honest even when no source is ready.
    const Clock::duration look = std::max<Clock::duration>(now - lookStart, std::chrono::milliseconds(1));
    const auto sliceEnd = std::min(deadline, now + look);
    do {
      if (!g_main_context_iteration(ctx, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (Clock::now() < sliceEnd);
  }
}

void Application::runFor(double seconds) {
  runUntil([] { return false; }, seconds);
}

void Application::waitUntil(const std::function<bool()>& done) {
  while (!done()) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace appkit
