#pragma once
// A D-Bus session bus of the test's own (dbus-daemon --session), so an application name is never shared with
// a desktop or another test.

#include <glib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace testsupport {

class PrivateSessionBus {
 public:
  PrivateSessionBus() {
    const gchar* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
    gint out = -1;
    GError* err = nullptr;
    // The bus ends with the test even when the test dies, and neither it nor the services it starts hold the
    // test's error stream: the test's runner reads that stream to its end.
    // A child of this process itself (no intermediate one), so that the death signal follows this process.
    const auto flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL);
    if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr, flags,
                                  [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); }, nullptr, &pid_, nullptr, &out,
                                  nullptr, &err)) {
      error_ = err ? err->message : "spawn failed";
      if (err) g_error_free(err);
      return;
    }
    std::string line;
    char c;
    while (read(out, &c, 1) == 1 && c != '\n') line += c;
    close(out);
    address_ = line;
  }
  ~PrivateSessionBus() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  const std::string& address() const { return address_; }
  const std::string& error() const { return error_; }

 private:
  GPid pid_ = 0;
  std::string address_, error_;
};

}  // namespace testsupport
