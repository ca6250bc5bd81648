#pragma once
// The application object: starts the toolkit once on the main thread and runs the main loop (GLib's default
// main context). Everything that needs no display (timers, the main-thread queue, notifications, defaults)
// works before or without initialize().

#include <functional>
#include <string>
#include <vector>

struct _GMainLoop;
struct _GApplication;

namespace appkit {

class Window;

class Application {
 public:
  static Application& shared();

  // Starts GTK on the calling thread, which becomes the main thread. GDK starts with the GDK_GL the user set,
  // or else with chooseGdkGL's for the renderer the GL views will have (GLRenderer.h); that one is not left in the
  // environment, so processes started later do not inherit it. Returns true when a display is available;
  // without one the program still runs its main loop (log instead of dialogs, no windows).
  bool initialize(int* argc = nullptr, char*** argv = nullptr);
  bool isInitialized() const { return initialized_; }
  // The GDK_GL that GDK started with.
  const std::string& gdkGL() const { return gdkGL_; }
  // True when initialize found that GL renders in software here (asked only when the user set no GDK_GL).
  bool rendersGLInSoftware() const { return softwareGL_; }
  bool hasDisplay() const { return hasDisplay_; }

  // Runs the main loop until terminate(). Files given on the command line are handed to the open-files
  // handler once the loop runs, as a desktop delivers "open files" to the application.
  void run();
  void terminate();
  bool isRunning() const { return running_; }

  // Runs pending main-loop work until done() holds or the timeout passes; for tests and modal waits.
  // Returns done()'s last answer.
  bool runUntil(const std::function<bool()>& done, double timeoutSeconds);
  // Runs the loop for the given time.
  void runFor(double seconds);
  // Runs the main loop, asleep while nothing is ready, until done() holds; done() is looked at after each event.
  void waitUntil(const std::function<bool()>& done);

  // Runs a nested main loop with the window shown modal above the main window, until stopModal; timers and
  // tasks queued for the main thread keep running meanwhile. Returns the code given to stopModal.
  // With showNow false the window is not put on screen yet: it is shown by showModalWindow once what it shows
  // is ready to be seen. Until then it already holds the input of the program's other windows, as it will when
  // shown, and keys reach it (Escape can close it before it ever shows).
  int runModalForWindow(Window& window, bool showNow = true);
  void showModalWindow(Window& window);
  void stopModal(int code = 0);
  bool isRunningModal() const { return !modalLoops_.empty(); }

  void setOpenFilesHandler(std::function<void(const std::vector<std::string>&)> handler);
  void setLaunchFiles(std::vector<std::string> files) { launchFiles_ = std::move(files); }

  // Single instance (ApplicationInstance.cpp). registerInstance claims kApplicationId on the D-Bus user bus
  // (a GtkApplication when there is a display). When another process already holds it, files go to that
  // process ("open", or "activate" when there are none) and the answer is HandedOver: this process should
  // exit 0. Without a user bus the program runs non-unique (Primary). The holder is asked first, and the
  // answer is HolderSilent, with nothing handed over, when it does not answer within kHolderAnswerSeconds (it
  // is stopped, stuck, or busy for longer): the caller says so and calls again once askHolder hears an answer.
  // Main thread, after initialize().
  enum class Instance { Primary, HandedOver, HolderSilent, Failed };
  static constexpr const char* kApplicationId = "org.quellane.Quellane";
  static constexpr double kHolderAnswerSeconds = 1.5;
  Instance registerInstance(const std::vector<std::string>& files, std::string* error = nullptr);
  // Asks the name's holder as registerInstance does, without waiting: done(false) on the main thread when it
  // did not answer within kHolderAnswerSeconds, done(true) when it answered, refused, or no one holds the name.
  void askHolder(std::function<void(bool answered)> done);
  // The process id of the name's holder, 0 when no one holds it or the bus does not say.
  int holderProcessId();
  // Whether process pid runs this program: an executable of the same name (this build or another one). True
  // when that cannot be told (the process is gone or not ours to look at): the name's holder is then taken
  // for the program, as it nearly always is.
  static bool runsThisProgram(int pid);
  // Called when a later start of the program is run without files: the window should come to the front.
  void setActivateHandler(std::function<void()> handler) { activate_ = std::move(handler); }
  // When the name's holder does not answer (a start that is quitting), registerInstance asks once more and then
  // runs this process non-unique: handOverFailed() is then true.
  bool handOverFailed() const { return handOverFailed_; }
  // Lets the name go, for the program's end: a start made meanwhile takes it rather than asking this process.
  void releaseInstance();
  // True when the registration holds the name on a user bus (false when non-unique, released or not
  // registered).
  bool isUnique() const;
  ::_GApplication* gApplication() const { return gapp_; }

 private:
  Application() = default;
  bool initialized_ = false;
  bool hasDisplay_ = false;
  std::string gdkGL_;
  bool softwareGL_ = false;
  bool running_ = false;
  // Set by terminate() while the main loop runs: a modal run the loop's current work starts afterwards (the
  // tutorial made right after a termination signal) must not keep the program alive.
  bool terminating_ = false;
  ::_GMainLoop* loop_ = nullptr;
  std::function<void(const std::vector<std::string>&)> openFiles_;
  std::vector<std::string> launchFiles_;
  // *holderSilent: the name's holder did not answer in time.
  bool registerOnBus(int flags, std::string* error, bool* holderSilent = nullptr);
  ::_GApplication* gapp_ = nullptr;
  bool handOverFailed_ = false;
  bool released_ = false;
  std::vector<::_GMainLoop*> modalLoops_;
  int modalCode_ = 0;
  std::function<void()> activate_;
};

// GDK_GL: "legacy", for the compatibility-profile context a GL area needs, and for a software renderer also
// "software-draw-surface", so a GL area's pixels are read back rather than drawn as a texture.
std::string chooseGdkGL(bool softwareRenderer);

// True when the process is stopped (by a signal or a debugger): it will not answer until it is continued.
bool processIsStopped(int pid);

// True on the thread that runs (or will run) the main loop: the thread that loaded the program, or the one
// that called Application::initialize.
bool isMainThread();

}  // namespace appkit
