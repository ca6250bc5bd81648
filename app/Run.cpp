#include "app/Run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/AppController.h"
#include "app/StartWait.h"
#include "brush/BrushEngine.h"
#include "editor/ManageFile.h"
#include "kits/appkit/Alert.h"
#include "kits/appkit/Application.h"
#include "kits/appkit/Folders.h"
#include "kits/appkit/TerminationSignals.h"
#include "kits/appkit/WorkingCopyLock.h"

namespace app {

namespace {

// How long a start waits for the lock of one that is quitting, and how often it looks.
constexpr double kQuitWaitSeconds = 30.0;
constexpr int kLockPollMs = 50;

// A start that cannot go on: said on standard error and, with a display, in an alert.
int Refuse(const std::string& message, const std::string& detail, bool withDisplay) {
  std::fprintf(stderr, "quellane: %s%s%s\n", message.c_str(), detail.empty() ? "" : " ", detail.c_str());
  if (withDisplay) {
    appkit::AlertOptions alert;
    alert.messageText = message;
    alert.informativeText = detail;
    alert.style = appkit::AlertStyle::Critical;
    appkit::runAlertModal(alert);
  }
  return 1;
}

// The brush package must be there and open before any document is made.
bool CheckBrushPackage(std::string* why) {
  const std::string package = ManageFile::getPathForResource("brush", "dat");
  if (package.empty()) {
    *why = "The brush package brush.dat is missing from the program's resources (" +
           appkit::resourcesDirectory() + ").";
    return false;
  }
  if (DW_Init(package.c_str()) != 0) {
    *why = "The brush package " + package + " cannot be opened (is brush.key beside it?).";
    return false;
  }
  DW_Exit();
  return true;
}

// The Caches folder must take the working copy.
bool CheckWorkingCopyPlace(std::string* why) {
  const std::string caches = ManageFile::getCachesPath();
  if (caches.empty() || access(caches.c_str(), W_OK | X_OK) != 0) {
    *why = "The folder for the working copy (" + caches + ") cannot be written.";
    return false;
  }
  char name[64];
  std::snprintf(name, sizeof name, "/%f.qvdb", 123123.0012);
  struct stat st {};
  const std::string copy = caches + name;
  if (lstat(copy.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    *why = "The working copy " + copy + " is not a regular file.";
    return false;
  }
  return true;
}

// The working-copy lock, waited for while a quitting start still holds it: quietly for a moment, then with a
// window that says so. *quit: the user quit this start meanwhile.
std::unique_ptr<appkit::WorkingCopyLock> WaitForWorkingCopyLock(std::string* error, bool* heldElsewhere, bool* quit) {
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::duration<double>(kQuitWaitSeconds);
  std::unique_ptr<appkit::WorkingCopyLock> lock;
  auto over = [&] {
    lock = appkit::WorkingCopyLock::acquire("", error, heldElsewhere);
    return lock || !*heldElsewhere || std::chrono::steady_clock::now() >= deadline;
  };
  while (std::chrono::steady_clock::now() < start + std::chrono::duration<double>(kQuietWaitSeconds)) {
    if (over()) return lock;
    std::this_thread::sleep_for(std::chrono::milliseconds(kLockPollMs));
  }
  StartWait wait;
  wait.message = "Another Quellane is still finishing.";
  wait.detail = [](int seconds) {
    const int left = std::max(1, static_cast<int>(std::ceil(kQuitWaitSeconds - kQuietWaitSeconds)) - seconds);
    return "It still uses the working copy in " + appkit::cachesDirectory() +
           " while it writes the last of its work. This start opens once it is done (it waits " +
           std::to_string(left) + (left == 1 ? " second" : " seconds") + " more), or you can quit it.";
  };
  wait.over = over;
  *quit = !waitShowingWindow(wait);
  return lock;
}

// The Quellane that holds the name does not answer (stopped, stuck, or busy for long): the user is told at once,
// in a window, and this start goes on when it answers (the files are handed over) or has ended (this start takes
// its place). False when the user quit meanwhile; else *instance is the registration's answer.
bool WaitForSilentHolder(appkit::Application& application, const std::vector<std::string>& files,
                         appkit::Application::Instance* instance, std::string* error) {
  const int pid = application.holderProcessId();
  const bool foreign = pid > 0 && !appkit::Application::runsThisProgram(pid);
  const std::string who = pid <= 0 ? "Quellane"
                          : (foreign ? "Another program" : "Quellane") + std::string(" (process ") +
                                std::to_string(pid) + ")";
  StartWait wait;
  // A program that is no Quellane holds the name: the headline says so, not that Quellane is silent.
  wait.message = foreign ? "Another program holds Quellane's name and does not answer."
                         : "Another Quellane does not answer.";
  std::fprintf(stderr, "quellane: %s %s is running but does not answer; this start waits for it.\n",
               wait.message.c_str(), who.c_str());
  std::string handed = "bring its window to the front";
  if (files.size() == 1) {
    handed = "hand \"" + std::filesystem::path(files.front()).filename().string() + "\" over to it";
  } else if (files.size() > 1) {
    handed = "hand its " + std::to_string(files.size()) + " files over to it";
  }
  wait.detail = [&](int seconds) {
    const int silent = seconds + static_cast<int>(std::lround(appkit::Application::kHolderAnswerSeconds));
    return who + " is already running and has not answered for " + std::to_string(silent) + " seconds. " +
           (pid > 0 && appkit::processIsStopped(pid) ? "It is stopped: continue it, or end it. "
                                                     : "It may be busy, or stuck: if it does not come back, end it. ") +
           "This start will " + handed + " as soon as it answers, or open in its place once it has ended, with "
           "the work it left. You can also quit this start.";
  };
  // One question at a time; an answer (or the name let go) lets the registration run again.
  struct Asking {
    bool pending = false, answered = false;
  };
  auto asking = std::make_shared<Asking>();
  wait.over = [&] {
    if (asking->pending) return false;
    if (asking->answered) {
      asking->answered = false;
      *instance = application.registerInstance(files, error);
      if (*instance != appkit::Application::Instance::HolderSilent) return true;
    }
    asking->pending = true;
    application.askHolder([asking](bool answered) {
      asking->pending = false;
      asking->answered = answered;
    });
    return false;
  };
  return waitShowingWindow(wait);
}

}  // namespace

int run(int argc, char** argv) {
  appkit::Application& application = appkit::Application::shared();
  if (!application.initialize(&argc, &argv)) {
    return Refuse("Quellane needs a graphical display.",
                  "No display could be opened (is DISPLAY or WAYLAND_DISPLAY set?).", false);
  }
  // The program has no options of its own: every argument is a file to open, named from the folder the
  // program was started in (as a second start names its files to the first).
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(argv[i], ec);
    files.emplace_back(ec ? std::string(argv[i]) : absolute.lexically_normal().string());
  }

  std::string error;
  appkit::Application::Instance instance = application.registerInstance(files, &error);
  if (instance == appkit::Application::Instance::HolderSilent &&
      !WaitForSilentHolder(application, files, &instance, &error)) {
    std::fprintf(stderr, "quellane: this start was quit while it waited for the Quellane that is running.\n");
    return 1;
  }
  switch (instance) {
    case appkit::Application::Instance::HandedOver:
      return 0;  // the running Quellane opens the files
    case appkit::Application::Instance::HolderSilent:
    case appkit::Application::Instance::Failed:
      return Refuse("Quellane cannot start.", error, true);
    case appkit::Application::Instance::Primary:
      break;
  }

  bool heldElsewhere = false;
  std::unique_ptr<appkit::WorkingCopyLock> lock = appkit::WorkingCopyLock::acquire("", &error, &heldElsewhere);
  // Holding the name, or refused an answer by its holder, this start follows one that is quitting: it lets the
  // name go when its main loop ends and the lock once its last writes are done.
  if (!lock && heldElsewhere && (application.isUnique() || application.handOverFailed())) {
    bool quit = false;
    lock = WaitForWorkingCopyLock(&error, &heldElsewhere, &quit);
    if (quit) {
      std::fprintf(stderr, "quellane: this start was quit while it waited for the working copy.\n");
      return 1;
    }
  }
  if (!lock && heldElsewhere && !application.isUnique() && !application.handOverFailed()) {
    // Without a session bus the running Quellane cannot be reached: this start ends at once, and says so
    // where it was started rather than in an alert that would hold it on screen with no window behind it.
    std::fprintf(stderr, "quellane: %s Without a D-Bus session bus this start cannot hand its files to it.\n",
                 error.c_str());
    return 1;
  }
  if (!lock) return Refuse("Quellane cannot start.", error, true);
  if (!CheckBrushPackage(&error) || !CheckWorkingCopyPlace(&error)) return Refuse("Quellane cannot start.", error, true);

  // Every start takes up the work the last one left in the working copy, after a quit as after a crash: a
  // quit asks nothing, so this is how work that was not saved is kept.
  auto controller = std::make_unique<AppController>();
  if (!controller->launch(WorkingCopyStart::Recover, &error)) {
    controller.reset();
    return Refuse("Quellane cannot start.", error, true);
  }
  if (DrawView* view = controller->drawView(); view && !view->damagedCopyPath().empty()) {
    appkit::AlertOptions alert;
    alert.messageText = "The work left by the last session could not be recovered.";
    alert.informativeText = "Its damaged file was kept as " + view->damagedCopyPath() + ".";
    appkit::showAlert(alert, controller->window()->gtkWindow());
  }

  controller->setTerminateHandler([&application] { application.terminate(); });
  appkit::onTerminationSignal([&application](int) { application.terminate(); });
  application.setActivateHandler([&controller] { controller->raiseWindow(); });
  // A later start shows the window, also one the user hid (without a window manager or a dock, the only way
  // back), and hands over its files.
  application.setOpenFilesHandler([&controller](const std::vector<std::string>& paths) {
    controller->raiseWindow();
    controller->openFiles(paths);
  });
  application.setLaunchFiles(files);
  application.run();
  application.releaseInstance();

  application.setOpenFilesHandler({});
  application.setActivateHandler({});
  appkit::onTerminationSignal({});
  const bool clean = controller->shutdown();
  const bool savedElsewhere = controller->unwrittenWorkSavedElsewhere();
  controller.reset();
  if (clean) lock->markCleanAndRelease();
  // Work that could not be written was lost (the user chose to quit so): the end is no success. Work saved
  // elsewhere first is not lost.
  return clean || savedElsewhere ? 0 : 1;
}

}  // namespace app
