// The real program as child processes, each start with the test's private folders and D-Bus: the orderly end
// on SIGTERM, the hand-over of a second start (which also shows a hidden window), a start beside a stopped one
// or a lock still held (a window at once, and the start goes on when they let go), the lock without a bus,
// recovery after SIGKILL, the refusal to start without a display and a start right after a quit. What the
// programs show is read from the screen.
// OpenCV first: the X11 headers define macros (COUNT) that clash with its names.
#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>
#include <X11/extensions/XTest.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "kits/appkit/Application.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ChildProcess.h"
#include "tests/app/ProgramOnScreen.h"
#include "tests/app/ProgramProcessTest.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/SilentNameHolder.h"
#include "tests/support/WaitFor.h"

namespace {

using apptest::dragOnScreen;
using apptest::pollFor;
using apptest::queryInt;

const std::array<guchar, 3> kRed{220, 30, 30};
// The background-blur plug-in's hint panel, over the canvas until a photo is opened.
const std::array<guchar, 3> kHintPanel{18, 18, 18};

// The colour the screen shows at its centre, where the centred window shows the middle of its canvas.
std::array<guchar, 3> screenCentre() {
  GdkWindow* root = gdk_get_default_root_window();
  const int x = gdk_window_get_width(root) / 2, y = gdk_window_get_height(root) / 2;
  std::array<guchar, 3> rgb{0, 0, 0};
  if (GdkPixbuf* p = gdk_pixbuf_get_from_window(root, x, y, 1, 1)) {
    const guchar* px = gdk_pixbuf_get_pixels(p);
    rgb = {px[0], px[1], px[2]};
    g_object_unref(p);
  }
  return rgb;
}

// A key typed on the X server into the shown window of a process (found by its _NET_WM_PID), as the user
// types into the window they clicked; held with a modifier key when one is given.
void typeKeyInto(pid_t pid, KeySym key, KeySym modifier = NoSymbol) {
  apptest::focusWindowOf(pid);
  Display* d = apptest::xDisplay();
  const KeyCode code = XKeysymToKeycode(d, key);
  const KeyCode held = modifier == NoSymbol ? 0 : XKeysymToKeycode(d, modifier);
  if (held) XTestFakeKeyEvent(d, held, True, 0);
  XTestFakeKeyEvent(d, code, True, 0);
  XTestFakeKeyEvent(d, code, False, 0);
  if (held) XTestFakeKeyEvent(d, held, False, 0);
  XFlush(d);
}

// The shared libraries a process has loaded whose file names contain one of names.
std::vector<std::string> librariesLoaded(pid_t pid, const std::vector<std::string>& names) {
  std::vector<std::string> found;
  gchar* maps = nullptr;
  if (!g_file_get_contents(("/proc/" + std::to_string(pid) + "/maps").c_str(), &maps, nullptr, nullptr)) return {"?"};
  for (const std::string& n : names) {
    if (std::strstr(maps, n.c_str())) found.push_back(n);
  }
  g_free(maps);
  return found;
}

// The value of a variable in a process's environment ("" when unset).
std::string environmentOf(pid_t pid, const std::string& name) {
  gchar* data = nullptr;
  gsize size = 0;
  if (!g_file_get_contents(("/proc/" + std::to_string(pid) + "/environ").c_str(), &data, &size, nullptr)) return "?";
  std::string value;
  for (gsize at = 0; at < size; at += std::strlen(data + at) + 1) {
    if (std::strncmp(data + at, (name + "=").c_str(), name.size() + 1) == 0) value = data + at + name.size() + 1;
  }
  g_free(data);
  return value;
}

// The names of a process's threads, its main thread's first.
std::vector<std::string> threadNamesOf(pid_t pid) {
  const std::string task = "/proc/" + std::to_string(pid) + "/task/";
  std::vector<std::string> names{testsupport::readFile(task + std::to_string(pid) + "/comm")};
  if (GDir* dir = g_dir_open(task.c_str(), 0, nullptr)) {
    while (const gchar* tid = g_dir_read_name(dir)) {
      if (std::to_string(pid) != tid) names.push_back(testsupport::readFile(task + tid + "/comm"));
    }
    g_dir_close(dir);
  }
  for (std::string& name : names) {
    while (!name.empty() && name.back() == '\n') name.pop_back();
  }
  return names;
}

// The whole screen into the temporary folder, to look at after a failure.
void saveScreen(const char* name) {
  GdkWindow* root = gdk_get_default_root_window();
  if (GdkPixbuf* p = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root))) {
    gdk_pixbuf_save(p, (std::string(g_get_tmp_dir()) + "/" + name).c_str(), "png", nullptr, nullptr);
    g_object_unref(p);
  }
}

std::string integrity(const std::string& path) {
  sqlite3* db = nullptr;
  std::string r = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      r = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return r;
}

// The box of the photo's red on the left half of the screen, where the plug-in's scribble view shows it
// (its preview, on the right half, shows it too); empty when none shows.
GdkRectangle redOnTheLeftHalf() {
  GdkWindow* root = gdk_get_default_root_window();
  const int w = gdk_window_get_width(root) / 2, h = gdk_window_get_height(root);
  GdkRectangle box{0, 0, 0, 0};
  GdkPixbuf* p = gdk_pixbuf_get_from_window(root, 0, 0, w, h);
  if (!p) return box;
  const guchar* px = gdk_pixbuf_get_pixels(p);
  const int stride = gdk_pixbuf_get_rowstride(p), n = gdk_pixbuf_get_n_channels(p);
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; y += 2)
    for (int x = 0; x < w; x += 2) {
      const guchar* q = px + y * stride + x * n;
      if (!apptest::near({q[0], q[1], q[2]}, kRed, 8)) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  g_object_unref(p);
  if (x1 > x0 + 20 && y1 > y0 + 20) box = {x0, y0, x1 - x0, y1 - y0};
  return box;
}

// How many pixels of a box of the screen pass a test of their colour.
int screenPixelsIn(const GdkRectangle& box, const std::function<bool(const guchar*)>& counts) {
  if (box.width <= 0 || box.height <= 0) return 0;
  GdkPixbuf* p = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), box.x, box.y, box.width, box.height);
  if (!p) return 0;
  const guchar* px = gdk_pixbuf_get_pixels(p);
  const int stride = gdk_pixbuf_get_rowstride(p), n = gdk_pixbuf_get_n_channels(p);
  int count = 0;
  for (int y = 0; y < box.height; ++y)
    for (int x = 0; x < box.width; ++x) count += counts(px + y * stride + x * n);
  g_object_unref(p);
  return count;
}

// The strongly red pixels of a box of the screen (the subject brush's button is red).
int redPixelsIn(const GdkRectangle& box) {
  return screenPixelsIn(box, [](const guchar* q) { return q[0] > 170 && q[1] < 90 && q[2] < 90; });
}

// The dark pixels (text) of a process's shown dialog, as the screen shows them; 0 when it shows none.
int darkPixelsOfDialogOf(pid_t pid) {
  if (!apptest::shownDialogOf(pid)) return 0;
  Display* d = apptest::xDisplay();
  int most = 0;
  for (Window w : apptest::shownWindowsOf(pid)) {
    XWindowAttributes attrs;
    int x = 0, y = 0;
    Window child;
    if (!XGetWindowAttributes(d, w, &attrs) ||
        !XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child))
      continue;
    most = std::max(most, screenPixelsIn({x, y, attrs.width, attrs.height},
                                         [](const guchar* q) { return q[0] < 80 && q[1] < 80 && q[2] < 80; }));
  }
  return most;
}

class AppProcessTest : public apptest::ProgramProcessTest {
 protected:
  void SetUp() override {
    makeProgramRoot("app-process-XXXXXX");
    lockFile = root + "/cache/quellane/working-copy.lock";
  }
  void TearDown() override { testsupport::removeTree(root); }

  std::unique_ptr<apptest::ChildProcess> launch(const std::vector<std::string>& args, const std::string& tag,
                                                std::map<std::string, std::string> extra = {},
                                                const std::string& folder = "") {
    auto child = std::make_unique<apptest::ChildProcess>();
    std::map<std::string, std::string> e = env;
    for (auto& [k, v] : extra) e[k] = v;
    EXPECT_TRUE(child->start(QUELLANE_PROGRAM, args, e, root + "/" + tag, folder));
    return child;
  }
  // Starts the program and waits until the plug-in's hint over its empty canvas shows at the centre of the
  // screen.
  std::unique_ptr<apptest::ChildProcess> launchShown(std::map<std::string, std::string> extra = {}) {
    auto child = launch({}, "first", extra);
    EXPECT_TRUE(pollFor([&] { return apptest::near(screenCentre(), kHintPanel, 4) || !child->running(); }, testsupport::kProgramSeconds))
        << "the canvas never showed";
    EXPECT_TRUE(child->running()) << child->err();
    return child;
  }
  std::string picture() {
    const std::string p = root + "/photo.png";
    EXPECT_TRUE(apptest::writePicture(p, 400, 300, kRed));
    return p;
  }
  // A start that was waiting goes on: its photo shows, and it ends in order when told to.
  void showsThePhotoAndEndsOnSigterm(apptest::ChildProcess& start) {
    EXPECT_TRUE(testsupport::waitFor("the photo on the plug-in's scribble view", [&](std::string& seen) {
      const GdkRectangle box = redOnTheLeftHalf();
      seen = "red box " + std::to_string(box.width) + " x " + std::to_string(box.height);
      return box.width > 0 || !start.running();
    }, testsupport::kProgramSeconds));
    EXPECT_TRUE(start.running()) << start.err();
    start.signal(SIGTERM);
    EXPECT_TRUE(start.waitForEnd(testsupport::kProgramSeconds));
    EXPECT_EQ(start.exitCode(), 0) << start.err();
  }
  long long imageCells() {
    return queryInt(workingCopy,
                    "SELECT count(*) FROM StrokesDataInfo s JOIN Layer l ON s.layerID = l.layerID "
                    "WHERE l.layerType = 2");
  }

  // Quellane › Hide, then a second start (with a photo or without files): the window was minimised where a
  // window manager keeps it, else taken off the screen, and comes back painted.
  void hideThenStartAgain(apptest::ChildProcess& first, bool withPhoto, const std::string& tag) {
    SCOPED_TRACE(tag);
    const pid_t pid = first.pid();
    const bool minimised = apptest::windowManagerRuns();
    const std::array<guchar, 3> shown = withPhoto ? kRed : screenCentre();
    typeKeyInto(pid, XK_h, XK_Control_L);
    auto away = [&] {
      return minimised ? apptest::windowStatesOf(pid) == std::vector<long>{IconicState}
                       : apptest::shownWindowsOf(pid).empty();
    };
    ASSERT_TRUE(pollFor([&] { return (away() && !apptest::near(screenCentre(), shown, 4)) || !first.running(); }, 30))
        << "Quellane › Hide left the window " << (apptest::near(screenCentre(), shown, 4) ? "shown" : "")
        << (away() ? "" : minimised ? " not minimised" : " mapped");
    auto second = launch(withPhoto ? std::vector<std::string>{picture()} : std::vector<std::string>{}, tag);
    ASSERT_TRUE(second->waitForEnd(testsupport::kProgramSeconds)) << "the second start did not hand over";
    EXPECT_EQ(second->exitCode(), 0) << second->err();
    EXPECT_TRUE(pollFor([&] { return apptest::near(screenCentre(), shown, 4); }, testsupport::kProgramSeconds))
        << "the window did not come back";
    if (::testing::Test::HasFailure()) saveScreen(("app-process-" + tag + ".png").c_str());
  }

  std::string lockFile;
};

TEST_F(AppProcessTest, ASecondStartHandsItsPhotoToTheFirstWhichShowsItAndSigtermEndsInOrder) {
  auto first = launchShown();
  auto second = launch({picture()}, "second");
  ASSERT_TRUE(second->waitForEnd(testsupport::kProgramSeconds)) << "the second start did not hand over";
  // A hang, not the time a loaded machine takes to start a process, is what this bound catches: below the
  // 25 s a D-Bus call left unanswered waits.
  EXPECT_LT(second->secondsToEnd(), 20 * testsupport::waitScale()) << "the second start hung before it ended";
  EXPECT_EQ(second->exitCode(), 0) << second->err();
  EXPECT_TRUE(pollFor([] { return apptest::near(screenCentre(), kRed); }, testsupport::kProgramSeconds)) << "the photo never showed";

  first->signal(SIGTERM);
  ASSERT_TRUE(first->waitForEnd(testsupport::kProgramSeconds));
  EXPECT_EQ(first->exitCode(), 0) << first->err();
  EXPECT_EQ(testsupport::readFile(lockFile), "clean\n");
  // Every cell the import queued is in the file: the photo went to the plug-in, which placed it on the canvas
  // where its scribble view lies; the cells of 64 its rectangle covers.
  EXPECT_EQ(integrity(workingCopy), "ok");
  auto bound = [&](const char* column) {
    return queryInt(workingCopy, (std::string("SELECT ") + column + " FROM Layer WHERE layerType = 2").c_str());
  };
  auto cells = [](long long from, long long size) {
    auto cell = [](long long v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); };
    return cell(from + size - 1) - cell(from) + 1;
  };
  const long long left = bound("nLeft"), top = bound("nTop");
  ASSERT_EQ(bound("nWidth"), 400);
  ASSERT_EQ(bound("nHeight"), 300);
  EXPECT_EQ(imageCells(), cells(left, 400) * cells(top, 300));
}

// Quellane › Hide: without a window manager or a dock the only window is taken off the screen, and starting the
// program again is the way back; under a window manager it is minimised, where the manager's own lists bring it
// back. A start without files and one with a photo both show the hidden window again, painted.
TEST_F(AppProcessTest, AHiddenWindowIsShownAgainByASecondStartWithOrWithoutFiles) {
  auto first = launchShown();
  hideThenStartAgain(*first, false, "second-without-files");
  hideThenStartAgain(*first, true, "second-with-a-photo");
  EXPECT_TRUE(first->running()) << first->err();
}

TEST_F(AppProcessTest, UnderAWindowManagerHideMinimisesTheWindowAndASecondStartShowsItAgain) {
  apptest::ChildProcess windowManager;
  ASSERT_TRUE(windowManager.start("/usr/bin/openbox", {}, env, root + "/openbox"));
  ASSERT_TRUE(pollFor([] { return apptest::windowManagerRuns(); }, 30)) << "openbox did not start";
  auto first = launchShown();
  hideThenStartAgain(*first, false, "second");
  EXPECT_TRUE(first->running()) << first->err();
}

// As scripts/run starts it: the program in the folder the user works in, the photo named relative to it.
TEST_F(AppProcessTest, StartedInAnotherFolderWithARelativePathTheProgramShowsThePhoto) {
  const std::string folder = root + "/pictures";
  ASSERT_EQ(g_mkdir_with_parents((folder + "/trip").c_str(), 0700), 0);
  ASSERT_TRUE(apptest::writePicture(folder + "/trip/photo.png", 400, 300, kRed));
  auto program = launch({"trip/photo.png"}, "relative", {}, folder);
  EXPECT_TRUE(testsupport::waitFor("the photo on the plug-in's scribble view", [&](std::string& seen) {
    const GdkRectangle box = redOnTheLeftHalf();
    seen = "red box " + std::to_string(box.width) + " x " + std::to_string(box.height) +
           (program->running() ? "" : ", the program ended");
    return box.width > 0 || !program->running();
  }, testsupport::kProgramSeconds));
  EXPECT_TRUE(program->running()) << program->err();
  if (redOnTheLeftHalf().width == 0) saveScreen("app-process-relative.png");
  // The libraries only the help page, the tutorial and rare picture formats (camera raw among them) need are
  // not loaded by a start: they would cost it most of its time.
  EXPECT_EQ(librariesLoaded(program->pid(), {"libwebkit2gtk", "libjavascriptcoregtk", "libopencv_imgcodecs",
                                             "libraw_r.so"}),
            std::vector<std::string>{});
  // The process started itself again with glibc's large blocks in huge pages (the software GL's textures),
  // under its own name, which the threads it made carry too where they have no name of their own.
  EXPECT_EQ(environmentOf(program->pid(), "GLIBC_TUNABLES"), "glibc.malloc.hugetlb=1");
  const std::vector<std::string> names = threadNamesOf(program->pid());
  EXPECT_EQ(names.front(), "quellane");
  EXPECT_EQ(std::count(names.begin(), names.end(), "exe"), 0);
}

// A quit while a photo is still being read (here a pipe no one writes: a read that never ends), then at once a
// start with another photo: the quitting program lets the name and the working copy go without waiting for the
// read, and the new start shows its photo.
TEST_F(AppProcessTest, AStartRightAfterAQuitDuringASlowImportShowsItsPhoto) {
  const std::string slow = root + "/slow.jpg";
  ASSERT_EQ(mkfifo(slow.c_str(), 0600), 0);
  const std::string trace = root + "/trace";
  auto first = launch({slow}, "first", {{"QUELLANE_TRACE", trace}});
  ASSERT_TRUE(pollFor([&] { return testsupport::readFile(trace).find(" frame") != std::string::npos || !first->running(); },
                      testsupport::kProgramSeconds))
      << "the first start never drew";
  ASSERT_TRUE(first->running()) << first->err();
  first->signal(SIGTERM);
  auto second = launch({picture()}, "second");
  EXPECT_TRUE(testsupport::waitFor("the second photo on the plug-in's scribble view", [&](std::string& seen) {
    const GdkRectangle box = redOnTheLeftHalf();
    seen = "red box " + std::to_string(box.width) + " x " + std::to_string(box.height) +
           (second->running() ? "" : ", the second start ended: " + second->err());
    return box.width > 0 || !second->running();
  }, testsupport::kProgramSeconds));
  EXPECT_TRUE(second->running()) << second->err();
  EXPECT_TRUE(first->waitForEnd(testsupport::kProgramSeconds)) << "the quit waited for the read";
  EXPECT_EQ(first->exitCode(), 0) << first->err();
  if (redOnTheLeftHalf().width == 0) saveScreen("app-process-start-after-quit.png");
  second->signal(SIGTERM);
  EXPECT_TRUE(second->waitForEnd(testsupport::kProgramSeconds));
  EXPECT_EQ(second->exitCode(), 0) << second->err();
}

// A start beside a Quellane that is stopped (it holds the name and answers nothing) does not wait in silence:
// within seconds a window of its own says so and what can be done. Continued, the first takes the photo and the
// waiting start ends; ended, the waiting start opens in its place with the photo; quit, it ends and hands
// nothing over.
TEST_F(AppProcessTest, BesideAStoppedQuellaneASecondStartSaysSoAtOnceAndGoesOnWhenItComesBackOrEnds) {
  struct Case {
    const char* name;
    int signal;  // what then happens to the first; 0: the user quits the waiting start
  };
  bool fresh = true;
  for (const Case& c : {Case{"quit", 0}, Case{"continued", SIGCONT}, Case{"ended", SIGKILL}}) {
    SCOPED_TRACE(c.name);
    // Each case from an empty working copy: the photo a case leaves would be taken up by the next first start.
    if (!fresh) {
      TearDown();
      SetUp();
    }
    fresh = false;
    auto first = launchShown();
    first->signal(SIGSTOP);
    const gint64 started = g_get_monotonic_time();
    auto second = launch({picture()}, std::string("second-") + c.name);
    ASSERT_TRUE(pollFor([&] { return darkPixelsOfDialogOf(second->pid()) > 100 || !second->running(); }, 60))
        << "the waiting start showed nothing: " << second->err();
    const double seconds = (g_get_monotonic_time() - started) / 1e6;
    EXPECT_LT(seconds, 5 * testsupport::waitScale()) << "the window came late";
    ASSERT_TRUE(second->running()) << second->err();
    const std::string named = "Quellane (process " + std::to_string(first->pid()) + ") is running";
    EXPECT_NE(second->err().find(named), std::string::npos) << second->err();
    if (c.signal == 0) {
      typeKeyInto(second->pid(), XK_Escape);
      ASSERT_TRUE(second->waitForEnd(30)) << "Escape did not quit the waiting start";
      EXPECT_EQ(second->exitCode(), 1) << second->err();
      first->signal(SIGCONT);
      // Its photo never reaches the first, whose hint stays.
      apptest::runFrames(2);
      EXPECT_TRUE(apptest::near(screenCentre(), kHintPanel, 4));
      first->signal(SIGTERM);
      EXPECT_TRUE(first->waitForEnd(testsupport::kProgramSeconds));
      continue;
    }
    first->signal(c.signal);
    apptest::ChildProcess& shows = c.signal == SIGCONT ? *first : *second;
    if (c.signal == SIGCONT) {
      ASSERT_TRUE(second->waitForEnd(testsupport::kProgramSeconds)) << "the second start did not hand over";
      EXPECT_EQ(second->exitCode(), 0) << second->err();
    } else {
      ASSERT_TRUE(first->waitForEnd(testsupport::kProgramSeconds));
    }
    EXPECT_TRUE(testsupport::waitFor("the photo on the plug-in's scribble view", [&](std::string& seen) {
      const GdkRectangle box = redOnTheLeftHalf();
      seen = "red box " + std::to_string(box.width) + " x " + std::to_string(box.height);
      return box.width > 0 || !shows.running();
    }, testsupport::kProgramSeconds));
    EXPECT_TRUE(shows.running()) << shows.err();
    if (::testing::Test::HasFailure()) saveScreen((std::string("app-process-stopped-") + c.name + ".png").c_str());
    shows.signal(SIGTERM);
    EXPECT_TRUE(shows.waitForEnd(testsupport::kProgramSeconds));
    EXPECT_EQ(shows.exitCode(), 0) << shows.err();
  }
}

// A process that is no Quellane holds the program's name and answers nothing: the waiting start calls it
// another program, not Quellane, and opens in its place once it lets the name go.
TEST_F(AppProcessTest, BesideASilentHolderThatIsNoQuellaneTheStartSaysAnotherProgram) {
  testsupport::SilentNameHolder holder(bus_->address(), appkit::Application::kApplicationId,
                                       "/org/quellane/Quellane");
  ASSERT_EQ(holder.reply(), 1u) << "the name was not free: " << holder.error();
  auto start = launch({picture()}, "beside-another");
  ASSERT_TRUE(pollFor([&] { return start->err().find("does not answer") != std::string::npos || !start->running(); },
                      testsupport::kProgramSeconds))
      << start->err();
  EXPECT_NE(start->err().find("Another program (process " + std::to_string(getpid()) + ") is running"),
            std::string::npos)
      << start->err();
  EXPECT_EQ(start->err().find("Quellane (process"), std::string::npos) << start->err();
  EXPECT_NE(start->err().find("Another program holds Quellane's name and does not answer."), std::string::npos)
      << start->err();
  EXPECT_EQ(start->err().find("Another Quellane"), std::string::npos) << start->err();
  holder.release();
  showsThePhotoAndEndsOnSigterm(*start);
}

// The working copy's lock still held by a Quellane that is finishing (here this test holds it) while the start
// takes the name: within seconds a window says so. Once the lock is let go the start opens with its photo; quit
// meanwhile, it ends and leaves the lock's file as it was.
TEST_F(AppProcessTest, AStartWaitingForTheWorkingCopySaysSoAndOpensOnceItIsFree) {
  for (const bool quit : {true, false}) {
    SCOPED_TRACE(quit ? "quit" : "lock let go");
    TearDown();
    SetUp();
    ASSERT_EQ(g_mkdir_with_parents((root + "/cache/quellane").c_str(), 0700), 0);
    const int held = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ASSERT_EQ(write(held, "running 1\n", 10), 10);
    const gint64 started = g_get_monotonic_time();
    auto start = launch({picture()}, quit ? "quit" : "let-go");
    ASSERT_TRUE(pollFor([&] { return darkPixelsOfDialogOf(start->pid()) > 100 || !start->running(); }, 60))
        << "the waiting start showed nothing: " << start->err();
    EXPECT_LT((g_get_monotonic_time() - started) / 1e6, 5 * testsupport::waitScale()) << "the window came late";
    ASSERT_TRUE(start->running()) << start->err();
    if (quit) {
      typeKeyInto(start->pid(), XK_Escape);
      ASSERT_TRUE(start->waitForEnd(30)) << "Escape did not quit the waiting start";
      EXPECT_EQ(start->exitCode(), 1) << start->err();
      EXPECT_EQ(testsupport::readFile(lockFile), "running 1\n");
      close(held);
      continue;
    }
    close(held);
    showsThePhotoAndEndsOnSigterm(*start);
  }
}

TEST_F(AppProcessTest, WithoutABusTheLockTurnsASecondStartAwayAtOnceAndLeavesTheWorkingCopyAlone) {
  const std::map<std::string, std::string> noBus{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root + "/no-bus"}};
  auto first = launchShown(noBus);
  const std::string before = testsupport::readFile(workingCopy);
  ASSERT_FALSE(before.empty());
  auto second = launch({picture()}, "second", noBus);
  // The refusal is written out once and the start ends by itself: no alert holds it with no window behind it.
  ASSERT_TRUE(second->waitForEnd(testsupport::kProgramSeconds)) << "the second start waits: " << second->err();
  EXPECT_EQ(second->exitCode(), 1);
  const std::string said = second->err();
  const size_t at = said.find("Another Quellane is running");
  ASSERT_NE(at, std::string::npos) << said;
  EXPECT_EQ(said.find("Another Quellane is running", at + 1), std::string::npos) << "said once: " << said;
  EXPECT_EQ(testsupport::readFile(workingCopy), before);
  EXPECT_TRUE(first->running());
}

TEST_F(AppProcessTest, WorkKilledMidWayIsOpenedAgainByTheNextStart) {
  auto first = launchShown();
  auto second = launch({picture()}, "second");
  ASSERT_TRUE(second->waitForEnd(testsupport::kProgramSeconds));
  // Killed as soon as the picture's rows reach the file.
  ASSERT_TRUE(pollFor([&] { return imageCells() > 0; }, 30));
  first->signal(SIGKILL);
  ASSERT_TRUE(first->waitForEnd(testsupport::kProgramSeconds));
  EXPECT_EQ(first->termSignal(), SIGKILL);
  EXPECT_NE(testsupport::readFile(lockFile), "clean\n");
  const long long killedWith = imageCells();

  // The plug-in takes the recovered picture up again when its rows reached the file, else it starts without
  // a photo: the file tells whether the work came back.
  auto again = launch({}, "again");
  const bool shown = pollFor(
      [] { return apptest::near(screenCentre(), kHintPanel, 4) || redOnTheLeftHalf().width > 0; }, testsupport::kProgramSeconds);
  if (!shown) saveScreen("quellane-recovery-failed.png");
  EXPECT_TRUE(shown) << "the program never showed; cells in the file: " << imageCells() << "\n" << again->err();
  again->signal(SIGTERM);
  ASSERT_TRUE(again->waitForEnd(testsupport::kProgramSeconds));
  EXPECT_EQ(again->exitCode(), 0) << again->err();
  EXPECT_EQ(integrity(workingCopy), "ok");
  EXPECT_GE(imageCells(), killedWith) << "the picture's cells were kept";
  EXPECT_GT(imageCells(), 0);
}

TEST_F(AppProcessTest, AScribbleKilledAsItsRowsReachTheFileIsKeptByTheNextStart) {
  auto first = launch({picture()}, "first");
  GdkRectangle photo{0, 0, 0, 0};
  const bool shown = pollFor([&] { return (photo = redOnTheLeftHalf()).width > 0 || !first->running(); }, testsupport::kProgramSeconds);
  if (!shown) saveScreen("quellane-scribble-photo-not-shown.png");
  ASSERT_TRUE(shown) << "the photo never showed\n" << first->err();
  ASSERT_TRUE(first->running()) << first->err();
  // The import presets a blur type a moment later: its line goes into the level layer and the marking layer is
  // made active again. Its rows in the file tell that it is done; marked before, the scribble could go to the
  // level layer. The scribble's rows are counted in the marks' layer alone.
  ASSERT_TRUE(pollFor([&] { return queryInt(workingCopy, apptest::kPaintLayerCells) > 0; }, testsupport::kProgramSeconds))
      << "the import's preset never reached the file\n" << first->err();
  // The user marks once the photo has its place in the window (it first shows while the window still takes its
  // size) and the marking tools show: the subject brush, red, in the tool bar left of the photo.
  apptest::SettledPlace place;
  ASSERT_TRUE(pollFor([&] {
    photo = redOnTheLeftHalf();
    return place.settled(photo) && redPixelsIn(GdkRectangle{0, photo.y, photo.x, photo.height}) > 50;
  }, testsupport::kProgramSeconds)) << "the photo and the marking tools never showed\n" << first->err();
  const char* const scribbleCells = apptest::kMarkLayerCells;
  const long long before = queryInt(workingCopy, scribbleCells);
  // A stroke across the middle of the photo with the plug-in's subject brush; killed as soon as its rows
  // reach the file.
  const int y = photo.y + photo.height / 2;
  dragOnScreen(photo.x + photo.width / 4, y, photo.x + photo.width * 3 / 4, y);
  const bool written = pollFor([&] { return queryInt(workingCopy, scribbleCells) > before; }, 30);
  if (!written) saveScreen("quellane-scribble-not-written.png");
  ASSERT_TRUE(written) << "the scribble's rows never reached the file";
  first->signal(SIGKILL);
  ASSERT_TRUE(first->waitForEnd(testsupport::kProgramSeconds));
  EXPECT_EQ(first->termSignal(), SIGKILL);
  const long long killedWith = queryInt(workingCopy, scribbleCells);

  // The plug-in shows the recovered photo again.
  auto again = launch({}, "again");
  EXPECT_TRUE(pollFor([] { return redOnTheLeftHalf().width > 0; }, testsupport::kProgramSeconds)) << again->err();
  again->signal(SIGTERM);
  ASSERT_TRUE(again->waitForEnd(testsupport::kProgramSeconds));
  EXPECT_EQ(again->exitCode(), 0) << again->err();
  EXPECT_EQ(integrity(workingCopy), "ok");
  EXPECT_GE(queryInt(workingCopy, scribbleCells), killedWith) << "the scribble's cells were kept";
}

TEST_F(AppProcessTest, WithoutTheBrushPackageTheProgramSaysSoAndEnds) {
  const std::string empty = root + "/no-resources";
  g_mkdir_with_parents(empty.c_str(), 0700);
  auto child = launch({}, "nobrushes", {{"QUELLANE_RESOURCES", empty}});
  ASSERT_TRUE(pollFor([&] { return child->err().find("brush.dat") != std::string::npos; }, 30)) << child->err();
  ASSERT_TRUE(pollFor([&] {
    typeKeyInto(child->pid(), XK_Escape);
    return child->waitForEnd(0.5);
  }, testsupport::kProgramSeconds)) << "the alert did not close";
  EXPECT_EQ(child->exitCode(), 1);
}

// The installed program finds its resources and the module of OpenCV's codecs, which a JPEG 2000 photo needs.
TEST_F(AppProcessTest, InstalledToAPrefixTheProgramRunsFromThereAndReadsAJpeg2000Photo) {
  const std::string photo = root + "/photo.jp2";
  ASSERT_TRUE(cv::imwrite(photo, cv::Mat(300, 400, CV_8UC3, cv::Scalar(kRed[2], kRed[1], kRed[0]))));
  const std::string prefix = root + "/prefix";
  const std::string cmd = std::string("'") + QUELLANE_CMAKE_COMMAND + "' --install '" + QUELLANE_BUILD_DIR +
                          "' --prefix '" + prefix + "' > /dev/null";
  ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
  auto child = std::make_unique<apptest::ChildProcess>();
  std::map<std::string, std::string> e = env;
  e["QUELLANE_RESOURCES"] = "";  // its own share/quellane, nothing else
  ASSERT_TRUE(child->start(prefix + "/bin/quellane", {photo}, e, root + "/installed"));
  EXPECT_TRUE(pollFor([] { return apptest::near(screenCentre(), kRed); }, testsupport::kProgramSeconds)) << child->err();
  child->signal(SIGTERM);
  ASSERT_TRUE(child->waitForEnd(testsupport::kProgramSeconds));
  EXPECT_EQ(child->exitCode(), 0) << child->err();
}

TEST_F(AppProcessTest, WithoutADisplayTheProgramSaysSoAndEnds) {
  auto child = launch({}, "nodisplay", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  ASSERT_TRUE(child->waitForEnd(testsupport::kProgramSeconds));
  EXPECT_EQ(child->exitCode(), 1);
  EXPECT_NE(child->err().find("display"), std::string::npos) << child->err();
}

}  // namespace
