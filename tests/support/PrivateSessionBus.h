#pragma once
// A D-Bus session bus of the test's own (dbus-daemon --session), so an application name is never shared with
// a desktop or another test.

#include <glib.h>
#include <signal.h>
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
    if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                  nullptr, &pid_, nullptr, &out, nullptr, &err)) {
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
