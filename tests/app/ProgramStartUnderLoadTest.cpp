// The real program started again and again on a busy machine: busy loops on the cores it runs on, and the X
// server with no client but the program while it starts (the case in which a connection the program opened and
// closed before the toolkit's own made the server reset under the toolkit). Every start shows its window.
// This process connects to the X server only to read the screen once a start draws frames, and holds that
// connection across the previous start's end and the next one's launch, so the server is never left without
// clients between starts.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/AppTestSupport.h"
#include "tests/app/ChildProcess.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"
// Last: the X11 headers define macros (None, Bool) that clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The background-blur plug-in's hint panel, over the canvas at the screen's centre until a photo is opened.
constexpr unsigned long kHintPanel = 0x121212;
constexpr int kStarts = 20;
constexpr int kBusyLoops = 4;

bool near(unsigned long a, unsigned long b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > tolerance) {
      return false;
    }
  }
  return true;
}

unsigned long screenCentre(Display* display) {
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, root, &attributes);
  XImage* image = XGetImage(display, root, attributes.width / 2, attributes.height / 2, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
  XDestroyImage(image);
  return pixel;
}

template <typename Condition>
bool waitUntil(Condition condition, double seconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * testsupport::waitScale());
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST(ProgramStartUnderLoadTest, EveryStartBesideBusyLoopsOnItsCoresShowsItsWindow) {
  testsupport::PrivateSessionBus bus;
  ASSERT_FALSE(bus.address().empty()) << bus.error();
  const std::string root = testsupport::makeTempFolder("start-under-load-XXXXXX");
  apptest::hideHelpWindowUnder(root + "/config");

  // This thread, the busy loops and the program (which inherits it) share two cores.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(0, sched_getaffinity(0, sizeof allowed, &allowed));
  std::vector<int> cores;
  for (int c = CPU_SETSIZE - 1; c >= 0 && cores.size() < 2; --c) {
    if (CPU_ISSET(c, &allowed)) cores.push_back(c);
  }
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int c : cores) CPU_SET(c, &two);
  ASSERT_EQ(0, sched_setaffinity(0, sizeof two, &two));
  // The X server of the test (cmake/RunTest.sh names it) shares them too, as on a machine that is busy all over.
  const std::string serverPid = testsupport::readFile(std::string(std::getenv("HOME")) + "/x-server.pid");
  if (std::atoi(serverPid.c_str()) > 0) sched_setaffinity(std::atoi(serverPid.c_str()), sizeof two, &two);
  std::atomic<bool> busy{true};
  std::vector<std::thread> loops;
  for (int i = 0; i < kBusyLoops; ++i) {
    loops.emplace_back([&busy] {
      volatile unsigned long spins = 0;
      while (busy.load(std::memory_order_relaxed)) spins = spins + 1;
    });
  }

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(nullptr, display);
  int shown = 0;
  std::unique_ptr<apptest::ChildProcess> previous;
  for (int start = 0; start < kStarts; ++start) {
    const std::string trace = root + "/trace-" + std::to_string(start);
    auto program = std::make_unique<apptest::ChildProcess>();
    ASSERT_TRUE(program->start(QUELLANE_PROGRAM, {},
                               {{"XDG_CACHE_HOME", root + "/cache"},
                                {"XDG_CONFIG_HOME", root + "/config"},
                                {"XDG_DATA_HOME", root + "/data"},
                                {"HOME", root},
                                {"TMPDIR", root},
                                {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                                {"QUELLANE_TRACE", trace},
                                // The program asks the X server about direct rendering itself, as on a desktop.
                                {"LIBGL_ALWAYS_SOFTWARE", ""},
                                {"ASAN_OPTIONS", "detect_leaks=0"}},
                               root + "/start-" + std::to_string(start)));
    // The program starts with the server to itself.
    XCloseDisplay(display);
    display = nullptr;
    const bool drawing = waitUntil(
        [&] { return testsupport::readFile(trace).find(" frame") != std::string::npos || !program->running(); },
        testsupport::kProgramSeconds);
    display = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, display);
    const bool windowShown = drawing && program->running() &&
                             waitUntil([&] { return near(screenCentre(display), kHintPanel, 4); },
                                       testsupport::kProgramSeconds);
    EXPECT_TRUE(windowShown) << "start " << start << " showed no window: " << program->err();
    shown += windowShown;
    program->signal(SIGTERM);
    EXPECT_TRUE(program->waitForEnd(testsupport::kProgramSeconds)) << "start " << start << " did not end";
    EXPECT_EQ(0, program->exitCode()) << "start " << start << ": " << program->err();
  }
  EXPECT_EQ(kStarts, shown);
  XCloseDisplay(display);
  busy = false;
  for (std::thread& loop : loops) loop.join();
  testsupport::removeTree(root);
}

}  // namespace
