// Single instance of the program on the user's D-Bus: the GApplication side of appkit::Application.

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "kits/appkit/Application.h"

namespace appkit {

namespace {

constexpr int kReleaseTimeoutMs = 1000;
constexpr int kHolderAnswerMs = static_cast<int>(Application::kHolderAnswerSeconds * 1000);
// The registration asks the holder what it offers, once more: a holder that just answered answers again at once,
// and one that does not is not waited for longer than this.
constexpr std::chrono::milliseconds kRegisterAnswerWait{3000};
// Where GApplication exports the application: the id with its dots as slashes.
constexpr const char* kObjectPath = "/org/quellane/Quellane";

// Cancels a call made on this thread once it has waited too long: GLib's synchronous calls wait 25 s for an
// answer and take no other bound.
class CancelAfter {
 public:
  CancelAfter(GCancellable* cancellable, std::chrono::milliseconds after)
      : watch_([this, cancellable, after] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!ended_.wait_for(lock, after, [this] { return done_; })) g_cancellable_cancel(cancellable);
        }) {}
  ~CancelAfter() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
    watch_.join();
  }
  CancelAfter(const CancelAfter&) = delete;
  CancelAfter& operator=(const CancelAfter&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread watch_;  // last: it starts once the rest is made
};

// The call GApplication makes of the name's holder before anything is handed over: answered only once the
// holder's main loop runs. `call` is GDBus's call or its synchronous twin; `rest` what follows their common
// arguments.
template <typename Call, typename... Rest>
auto askForActions(Call call, GDBusConnection* bus, Rest... rest) {
  return call(bus, Application::kApplicationId, kObjectPath, "org.gtk.Actions", "DescribeAll", nullptr, nullptr,
              G_DBUS_CALL_FLAGS_NO_AUTO_START, kHolderAnswerMs, nullptr, rest...);
}

bool timedOut(const GError* error) { return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT); }

// True when the name has a holder that did not answer in time. No bus, no holder, or any answer (an error
// included: a holder that is no Quellane, one that is quitting) is for the registration to sort out.
bool holderIsSilent() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  GError* error = nullptr;
  GVariant* answer = askForActions(g_dbus_connection_call_sync, bus, &error);
  const bool silent = !answer && timedOut(error);
  if (answer) g_variant_unref(answer);
  if (error) g_error_free(error);
  g_object_unref(bus);
  return silent;
}

// The file name of the executable a process runs, "" when it cannot be read. A file replaced since the
// process started (a new build) still names the program.
std::string executableName(const std::string& process) {
  char target[4096];
  const ssize_t n = ::readlink(("/proc/" + process + "/exe").c_str(), target, sizeof target - 1);
  if (n <= 0) return "";
  std::string path(target, size_t(n));
  const std::string replaced = " (deleted)";
  if (path.size() > replaced.size() && path.compare(path.size() - replaced.size(), replaced.size(), replaced) == 0) {
    path.erase(path.size() - replaced.size());
  }
  return path.substr(path.rfind('/') + 1);
}

}  // namespace

bool Application::registerOnBus(int flags, std::string* error, bool* holderSilent) {
  if (holderSilent) *holderSilent = false;
  // GtkApplication's start-up opens the display itself and ends the process when there is none.
  const auto gflags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_OPEN | flags);
  if (hasDisplay_) {
    gapp_ = G_APPLICATION(gtk_application_new(kApplicationId, gflags));
  } else {
    gapp_ = g_application_new(kApplicationId, gflags);
  }
  g_signal_connect(gapp_, "open", G_CALLBACK(+[](GApplication*, GFile** gfiles, gint n, gchar*, gpointer data) {
                     auto* self = static_cast<Application*>(data);
                     std::vector<std::string> paths;
                     for (gint i = 0; i < n; ++i) {
                       // Only local files can be opened; other locations are left out.
                       if (gchar* p = g_file_get_path(gfiles[i])) {
                         paths.emplace_back(p);
                         g_free(p);
                       }
                     }
                     if (paths.empty()) return;
                     if (self->openFiles_) {
                       self->openFiles_(paths);
                     } else {
                       self->launchFiles_.insert(self->launchFiles_.end(), paths.begin(), paths.end());
                     }
                   }),
                   this);
  g_signal_connect(gapp_, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                     auto* self = static_cast<Application*>(data);
                     if (self->activate_) self->activate_();
                   }),
                   this);

  // Without a user bus GLib registers locally and the program runs non-unique.
  GError* err = nullptr;
  GCancellable* cancellable = g_cancellable_new();
  bool registered;
  {
    CancelAfter bound(cancellable, kRegisterAnswerWait);
    registered = g_application_register(gapp_, cancellable, &err);
  }
  g_object_unref(cancellable);
  if (registered) return true;
  if (holderSilent) *holderSilent = timedOut(err) || g_error_matches(err, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error) *error = std::string("Cannot register the application: ") + (err ? err->message : "unknown error");
  if (err) g_error_free(err);
  g_object_unref(gapp_);
  gapp_ = nullptr;
  return false;
}

Application::Instance Application::registerInstance(const std::vector<std::string>& files, std::string* error) {
  if (gapp_) return g_application_get_is_remote(gapp_) ? Instance::HandedOver : Instance::Primary;
  // A holder that does not answer (stopped, stuck) would hold this start in GLib's calls for 25 s each, with
  // nothing on screen: it is asked first, briefly, and the caller tells the user.
  if (holderIsSilent()) return Instance::HolderSilent;
  // The name's holder answered with a refusal: it was quitting (it lets the name go as its main loop ends, but
  // one busy ending can be asked before that) and has gone, or is about to. Asked again, the name is free or
  // held by a start that answers; failing that, this start runs on its own rather than not at all.
  std::string why;
  bool silent = false;
  if (!registerOnBus(G_APPLICATION_DEFAULT_FLAGS, &why, &silent) &&
      (silent || !registerOnBus(G_APPLICATION_DEFAULT_FLAGS, &why, &silent))) {
    if (silent) return Instance::HolderSilent;
    std::fprintf(stderr, "quellane: %s; this start runs on its own.\n", why.c_str());
    handOverFailed_ = true;
    if (!registerOnBus(G_APPLICATION_NON_UNIQUE, error)) return Instance::Failed;
  }
  if (!g_application_get_is_remote(gapp_)) {
    // The process ends by terminate(), not when GApplication's use count drops.
    g_application_hold(gapp_);
    return Instance::Primary;
  }

  if (files.empty()) {
    g_application_activate(gapp_);
  } else {
    std::vector<GFile*> gfiles;
    for (const std::string& f : files) gfiles.push_back(g_file_new_for_commandline_arg(f.c_str()));
    g_application_open(gapp_, gfiles.data(), static_cast<gint>(gfiles.size()), "");
    for (GFile* g : gfiles) g_object_unref(g);
  }
  // The calls above are only queued; this process is about to exit.
  GDBusConnection* bus = g_application_get_dbus_connection(gapp_);
  if (bus) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  } else if ((bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr))) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
  }
  return Instance::HandedOver;
}

void Application::askHolder(std::function<void(bool answered)> done) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) {
    if (done) done(true);
    return;
  }
  askForActions(g_dbus_connection_call, bus, +[](GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::function<void(bool)>> done(static_cast<std::function<void(bool)>*>(data));
    GError* error = nullptr;
    GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    const bool answered = answer || !timedOut(error);
    if (answer) g_variant_unref(answer);
    if (error) g_error_free(error);
    if (*done) (*done)(answered);
  }, static_cast<gpointer>(new std::function<void(bool)>(std::move(done))));
  g_object_unref(bus);
}

bool processIsStopped(int pid) {
  std::string stat;
  std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), stat);
  // The state follows the command's name, which is in parentheses and may hold any character.
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && (stat[close + 2] == 'T' || stat[close + 2] == 't');
}

int Application::holderProcessId() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return 0;
  // The bus itself answers this, at once.
  GVariant* answer = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                 g_variant_new("(s)", kApplicationId), G_VARIANT_TYPE("(u)"),
                                                 G_DBUS_CALL_FLAGS_NONE, kReleaseTimeoutMs, nullptr, nullptr);
  guint32 pid = 0;
  if (answer) {
    g_variant_get(answer, "(u)", &pid);
    g_variant_unref(answer);
  }
  g_object_unref(bus);
  return static_cast<int>(pid);
}

bool Application::runsThisProgram(int pid) {
  const std::string theirs = executableName(std::to_string(pid)), ours = executableName("self");
  return theirs.empty() || ours.empty() || theirs == ours;
}

void Application::releaseInstance() {
  if (!isUnique()) return;
  // GApplication keeps the name until the process ends; a later start must find it free at once.
  GDBusConnection* bus = g_application_get_dbus_connection(gapp_);
  GVariant* answer = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "ReleaseName",
                                                 g_variant_new("(s)", kApplicationId), G_VARIANT_TYPE("(u)"),
                                                 G_DBUS_CALL_FLAGS_NONE, kReleaseTimeoutMs, nullptr, nullptr);
  if (answer) g_variant_unref(answer);
  released_ = true;
}

bool Application::isUnique() const {
  return gapp_ && !released_ && !g_application_get_is_remote(gapp_) &&
         !(g_application_get_flags(gapp_) & G_APPLICATION_NON_UNIQUE) && g_application_get_dbus_connection(gapp_) != nullptr;
}

}  // namespace appkit
