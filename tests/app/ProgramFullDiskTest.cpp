// The real program as child processes with its cache folder (the working copy, the driver's shader cache) on a
// disk without room, worked with the mouse and the keyboard on the X server: it never dies, the first write the
// disk refuses is told at once, a Quit with work not written asks first, and the work kept in memory meanwhile
// reaches the working copy once room is made.
#include <gtest/gtest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kits/appkit/UserDefaults.h"
#include "tests/app/ChildProcess.h"
#include "tests/app/ProgramOnScreen.h"
#include "tests/app/ProgramProcessTest.h"
#include "tests/app/TwoColourPhoto.h"
#include "tests/support/FullDisk.h"

namespace {

using apptest::chord;
using apptest::kMarkLayerCells;
using apptest::kPaintLayerCells;
using apptest::pollFor;
using apptest::queryInt;
using apptest::shownDialogOf;

constexpr const char* kAllCells = "SELECT count(*) FROM StrokesDataInfo";

// How many times text occurs in s.
int occurrences(const std::string& s, const std::string& text) {
  int n = 0;
  for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
  return n;
}

// The largest shown window of the process, on the root: the main window.
GdkRectangle mainWindowBox(pid_t pid) {
  GdkRectangle best{0, 0, 0, 0};
  for (Window w : apptest::shownWindowsOf(pid)) {
    XWindowAttributes a;
    Window child;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(apptest::xDisplay(), w, &a) ||
        !XTranslateCoordinates(apptest::xDisplay(), w, DefaultRootWindow(apptest::xDisplay()), 0, 0, &x, &y, &child))
      continue;
    if (a.width * a.height > best.width * best.height) best = GdkRectangle{x, y, a.width, a.height};
  }
  return best;
}

// The processes whose parent is pid, by their command names.
std::vector<std::pair<pid_t, std::string>> childrenOf(pid_t pid) {
  std::vector<std::pair<pid_t, std::string>> children;
  DIR* proc = opendir("/proc");
  if (!proc) return children;
  while (const dirent* entry = readdir(proc)) {
    const pid_t child = static_cast<pid_t>(std::atoi(entry->d_name));
    if (child <= 0) continue;
    // "pid (comm) state ppid ...": the name may hold spaces and brackets, the last ')' ends it.
    const std::string stat = testsupport::readFile("/proc/" + std::to_string(child) + "/stat");
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
    if (std::atoi(stat.c_str() + close + 4) == pid) children.emplace_back(child, stat.substr(open + 1, close - open - 1));
  }
  closedir(proc);
  return children;
}

// The variables the program sets for itself, that a process it starts must not see.
const char* const kProgramsOwnVariables[] = {"GDK_GL", "MESA_SHADER_CACHE_DISABLE", "OPENCV_IO_ENABLE_OPENEXR",
                                             "GLIBC_TUNABLES", "QUELLANE_STARTED_AGAIN"};

// The program's own variables found in an environment ("NAME=value" entries split by separator).
std::string programsOwnIn(const std::string& environment, char separator) {
  std::string found;
  std::stringstream entries(environment);
  for (std::string entry; std::getline(entries, entry, separator);) {
    for (const char* name : kProgramsOwnVariables) {
      if (entry.rfind(std::string(name) + "=", 0) == 0) found += entry + " ";
    }
  }
  return found;
}

class ProgramFullDiskTest : public apptest::ProgramProcessTest {
 protected:
  // A new program root with the photo, its cache folder ready to be mounted over. The driver's shader cache is
  // on, as a user has it.
  void makeRoot() {
    makeProgramRoot("program-full-disk-XXXXXX");
    env["MESA_SHADER_CACHE_DISABLE"] = "";
    photo = root + "/two.png";
    ASSERT_TRUE(programtest::writeTwoColourPhoto(photo, imageio::EncodeFormat::Png));
    ASSERT_EQ(0, mkdir((root + "/cache").c_str(), 0700));
  }
  void TearDown() override { endRoot(); }
  void endRoot() {
    for (auto& c : children)
      if (c->running()) {
        c->signal(SIGKILL);
        c->waitForEnd(testsupport::kProgramSeconds);
      }
    children.clear();
    disk.reset();  // unmounted before its folder goes
    if (!root.empty()) testsupport::removeTree(root);
    root.clear();
  }

  // The program with args; under `ulimit -f` blocks when fileSizeBlocks is not 0.
  apptest::ChildProcess& launch(const std::vector<std::string>& args, const std::string& tag, int fileSizeBlocks = 0) {
    children.push_back(std::make_unique<apptest::ChildProcess>());
    std::vector<std::string> shellArgs{"-c", "ulimit -f " + std::to_string(fileSizeBlocks) + " && exec \"$0\" \"$@\"",
                                       QUELLANE_PROGRAM};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    EXPECT_TRUE(fileSizeBlocks ? children.back()->start("/bin/sh", shellArgs, env, root + "/" + tag)
                               : children.back()->start(QUELLANE_PROGRAM, args, env, root + "/" + tag));
    return *children.back();
  }

  // A subject mark across the middle of the window, at a height of its own.
  static void mark(pid_t pid, int row) {
    const GdkRectangle w = mainWindowBox(pid);
    const int y = w.y + w.height / 2 + (row % 5 - 2) * w.height / 12;
    apptest::dragOnScreen(w.x + w.width * 2 / 5, y, w.x + w.width * 3 / 5, y);
  }

  // Return on the program's top-most window (the default button of a dialog), once a dialog shows.
  static bool answerDialog(apptest::ChildProcess& p) {
    if (!pollFor([&] { return shownDialogOf(p.pid()) || !p.running(); }, testsupport::kProgramSeconds) || !p.running())
      return false;
    apptest::focusWindowOf(p.pid());
    chord({}, XK_Return);
    return pollFor([&] { return !shownDialogOf(p.pid()) || !p.running(); }, testsupport::kProgramSeconds);
  }

  // Quit while the disk refuses the work: a question, not an end.
  void expectQuitToAsk(apptest::ChildProcess& p) {
    apptest::focusWindowOf(p.pid());
    chord({XK_Control_L}, XK_q);
    EXPECT_TRUE(pollFor([&] { return occurrences(p.err(), "Quit anyway?") >= 1 || !p.running(); },
                        testsupport::kProgramSeconds))
        << "a Quit with work not written asked nothing\n" << p.err();
    EXPECT_TRUE(pollFor([&] { return shownDialogOf(p.pid()) || !p.running(); }, testsupport::kProgramSeconds));
    EXPECT_TRUE(p.running()) << "the Quit ended the program; exit code " << p.exitCode();
  }

  std::string photo;
  std::unique_ptr<testsupport::FullDisk> disk;
  std::vector<std::unique_ptr<apptest::ChildProcess>> children;
};

TEST_F(ProgramFullDiskTest, MarksTheDiskRefusesAreToldAtOnceKeptAndAQuitAsksFirst) {
  makeRoot();
  disk = std::make_unique<testsupport::FullDisk>(root + "/cache", testsupport::FullDisk::Kind::Tmpfs, 24u << 20);
  if (!disk->ok()) GTEST_SKIP() << disk->why();
  apptest::ChildProcess& p = launch({photo}, "first");
  ASSERT_TRUE(pollFor([&] { return queryInt(workingCopy, kPaintLayerCells) > 0 || !p.running(); }, 180) &&
              p.running())
      << "the photo never reached the working copy\n" << p.err();
  // The window takes its size and the marking tools show a moment after the photo: a mark drawn before finds
  // none, and is drawn again.
  bool marked = false;
  for (int attempt = 0; attempt < 20 && !marked && p.running(); ++attempt) {
    mark(p.pid(), 0);
    marked = pollFor([&] { return queryInt(workingCopy, kMarkLayerCells) > 0; }, 3);
  }
  ASSERT_TRUE(marked) << p.err();
  const long long kept = queryInt(workingCopy, kMarkLayerCells);
  EXPECT_FALSE(shownDialogOf(p.pid()));

  disk->leaveFree(0);
  ASSERT_TRUE(disk->ok()) << disk->why();
  mark(p.pid(), 3);
  // Told at once, in the window: a dialog the moment the write fails.
  EXPECT_TRUE(pollFor([&] { return shownDialogOf(p.pid()) || !p.running(); }, 20)) << "nothing told\n" << p.err();
  EXPECT_NE(p.err().find("The disk is full"), std::string::npos) << p.err();
  EXPECT_TRUE(answerDialog(p));

  expectQuitToAsk(p);
  // Try Again while the disk is still full: the question comes back, the program stays.
  ASSERT_TRUE(answerDialog(p));
  EXPECT_TRUE(pollFor([&] { return occurrences(p.err(), "Quit anyway?") >= 2 || !p.running(); },
                      testsupport::kProgramSeconds));
  EXPECT_TRUE(p.running());

  // With room, Try Again writes the work kept in memory and ends the program.
  disk->makeRoom();
  EXPECT_TRUE(answerDialog(p));
  ASSERT_TRUE(p.waitForEnd(testsupport::kProgramSeconds)) << p.err();
  EXPECT_EQ(0, p.exitCode()) << p.err();
  EXPECT_GT(queryInt(workingCopy, kMarkLayerCells), kept) << "the mark the disk refused was lost";
}

// A start with a photo that the cache folder's disk cannot keep: the program lives, says the disk is full, and a
// Quit asks first. The driver's own cache on that disk must not kill it; nor may the signal of a file size limit.
TEST_F(ProgramFullDiskTest, AStartWhoseWorkTheDiskCannotKeepSaysSoAndLives) {
  struct Way {
    const char* name;
    bool tmpfs;
    int fileSizeBlocks;  // for `ulimit -f`
    const char* says;    // what the user is told
  };
  // No mark is made: what is not kept is the photo. A file size limit is no full disk: room does not help.
  const Way ways[] = {{"the cache folder's disk with 144 KiB free", true, 0, "is full"},
                      {"a file size limit (SIGXFSZ)", false, 192, "file size limit"}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    makeRoot();
    if (way.tmpfs) {
      disk = std::make_unique<testsupport::FullDisk>(root + "/cache", testsupport::FullDisk::Kind::Tmpfs, 144u << 10);
      if (!disk->ok()) {
        std::printf("[  SKIPPED ] %s: %s\n", way.name, disk->why().c_str());
        endRoot();
        continue;
      }
    }
    apptest::ChildProcess& p = launch({photo}, "start", way.fileSizeBlocks);
    EXPECT_TRUE(pollFor([&] { return shownDialogOf(p.pid()) || !p.running(); }, 180)) << p.err();
    ASSERT_TRUE(p.running()) << "exit code " << p.exitCode() << ", signal " << p.termSignal() << "\n" << p.err();
    EXPECT_NE(p.err().find(way.says), std::string::npos) << p.err();
    EXPECT_EQ(p.err().find("marks are not kept"), std::string::npos) << "no mark was made\n" << p.err();
    if (!way.tmpfs) {
      EXPECT_EQ(p.err().find("free some space"), std::string::npos) << p.err();
    }
    // The photo's layers are made while the disk refuses their writes: that is no failure of their reads.
    EXPECT_EQ(p.err().find("could not be read"), std::string::npos) << p.err();
    EXPECT_TRUE(answerDialog(p));
    expectQuitToAsk(p);
    if (disk) {
      // Room made, Try Again: the photo is in the working copy for the next start.
      disk->makeRoom();
      EXPECT_TRUE(answerDialog(p));
      ASSERT_TRUE(p.waitForEnd(testsupport::kProgramSeconds)) << p.err();
      EXPECT_EQ(0, p.exitCode()) << p.err();
      EXPECT_GT(queryInt(workingCopy, kAllCells), 0) << "the photo was not kept";
    } else {
      // The limit stays for this process: it ends as a session does, by a signal, never by the limit's.
      p.signal(SIGTERM);
      ASSERT_TRUE(p.waitForEnd(testsupport::kProgramSeconds)) << p.err();
      EXPECT_EQ(0, p.termSignal()) << p.err();
    }
    endRoot();
  }
}

// Where the driver's cache lacks room, every GL screen the program makes has it off, the tutorial's web view's
// too (the program maps no index of the cache); and what the program sets for itself reaches no process it
// starts: not the web view's, nor a session bus its launcher would start (a stand-in dbus-launch on the PATH,
// with no bus running, writes down the environment it is given). Each threshold of room on its own.
TEST_F(ProgramFullDiskTest, EveryGLScreenKeepsTheDriversCacheOffWithoutRoomAndNoChildSeesTheProgramsSettings) {
  struct Room {
    const char* name;
    testsupport::FullDisk::Shape shape;
    unsigned long long freeBytes;  // ~0: the whole disk
    bool cacheOn;
  };
  const Room rooms[] = {
      {"a disk with room", {128ull << 20, 65536}, ~0ull, true},
      {"144 KiB free of 4 MiB, inodes to spare", {4ull << 20, 65536}, 144ull << 10, false},
      {"96 MiB free, 200 inodes", {96ull << 20, 200}, ~0ull, false},
  };
  for (const Room& room : rooms) {
    SCOPED_TRACE(room.name);
    makeRoot();
    disk = std::make_unique<testsupport::FullDisk>(root + "/cache", testsupport::FullDisk::Kind::Tmpfs,
                                                   room.freeBytes, room.shape);
    if (!disk->ok()) {
      std::printf("[  SKIPPED ] %s: %s\n", room.name, disk->why().c_str());
      endRoot();
      continue;
    }
    // The tutorial shows at start, as at a user's first.
    {
      appkit::UserDefaults defaults(root + "/config/quellane/defaults.ini");
      defaults.setBool("hideHelpWindow", false);
      defaults.synchronize();
    }
    const std::string bin = root + "/bin";
    ASSERT_EQ(0, mkdir(bin.c_str(), 0700));
    {
      std::ofstream launcher(bin + "/dbus-launch");
      launcher << "#!/bin/sh\nenv > \"" << root << "/bus-launcher.$$\"\nexit 1\n";
    }
    ASSERT_EQ(0, chmod((bin + "/dbus-launch").c_str(), 0700));
    const char* path = std::getenv("PATH");
    env["PATH"] = bin + ":" + (path ? path : "/usr/bin:/bin");
    // As in a user's session: the accessibility bridge on, which asks for the bus while the toolkit starts.
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "NO_AT_BRIDGE"}) env[name] = "";
    for (const char* name : kProgramsOwnVariables) env[name] = "";

    apptest::ChildProcess& p = launch({photo}, "start");
    const auto webProcess = [&] {
      for (const auto& [child, name] : childrenOf(p.pid()))
        if (name.rfind("WebKitWebProc", 0) == 0) return child;
      return pid_t(0);
    };
    // Watched all along: a screen that WebKit makes for a moment (its probe of the GPU) maps the index for
    // half a second or so.
    bool indexMapped = false;
    const std::string maps = "/proc/" + std::to_string(p.pid()) + "/maps";
    const gint64 end = g_get_monotonic_time() + static_cast<gint64>(180 * testsupport::waitScale() * 1e6);
    while (webProcess() == 0 && p.running() && g_get_monotonic_time() < end) {
      indexMapped = indexMapped || testsupport::readFile(maps).find("mesa_shader_cache/index") != std::string::npos;
      g_usleep(10000);
    }
    ASSERT_TRUE(webProcess() != 0 && p.running())
        << "no web process for the tutorial; exit code " << p.exitCode() << ", signal " << p.termSignal() << "\n"
        << p.err();
    indexMapped = indexMapped || testsupport::readFile(maps).find("mesa_shader_cache/index") != std::string::npos;
    EXPECT_EQ(room.cacheOn, indexMapped)
        << "the driver's cache index " << (room.cacheOn ? "was never" : "was") << " mapped";
    int children = 0;
    for (const auto& [child, name] : childrenOf(p.pid())) {
      const std::string environment = testsupport::readFile("/proc/" + std::to_string(child) + "/environ");
      if (environment.empty()) continue;  // it ended meanwhile
      ++children;
      EXPECT_EQ("", programsOwnIn(environment, '\0')) << name;
    }
    EXPECT_GE(children, 1);
    int launches = 0;
    DIR* folder = opendir(root.c_str());
    while (const dirent* entry = folder ? readdir(folder) : nullptr) {
      const std::string file = entry->d_name;
      if (file.rfind("bus-launcher.", 0) != 0) continue;
      ++launches;
      EXPECT_EQ("", programsOwnIn(testsupport::readFile(root + "/" + file), '\n')) << "the bus launcher's";
    }
    if (folder) closedir(folder);
    EXPECT_GE(launches, 1) << "no bus launcher was asked for";
    EXPECT_TRUE(p.running()) << "exit code " << p.exitCode() << ", signal " << p.termSignal() << "\n" << p.err();
    endRoot();
  }
}

}  // namespace
