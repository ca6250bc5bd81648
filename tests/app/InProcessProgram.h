#pragma once
// The program run in the test's own process through its real start-up (app::run): folders of its own with the
// tutorial turned off, a private session bus (the application name is never shared with a desktop's), and the
// test's user session begun from the program's main loop once it runs, not inside the start-up's own waits.

#include <glib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/Run.h"
#include "kits/appkit/Application.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ProgramFolders.h"
#include "tests/support/PrivateSessionBus.h"

namespace programtest {

class InProcessProgram {
 public:
  // The folders are made from pattern ("name-XXXXXX").
  explicit InProcessProgram(const char* pattern) : root_(apptest::makeProgramFolders(pattern)) {
    apptest::hideHelpWindowUnder(root_ + "/config");
    if (!bus_.address().empty()) setenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().c_str(), 1);
  }

  const std::string& root() const { return root_; }
  // Why the private bus did not start; empty when it runs.
  std::string busError() const { return bus_.address().empty() ? bus_.error() : std::string(); }

  // Runs the program with the files given on its command line; session.run() is called from its main loop.
  // The program's exit code.
  template <typename Session>
  int run(Session& session, const std::vector<std::string>& files = {}) {
    g_timeout_add(
        100,
        [](gpointer s) -> gboolean {
          if (!appkit::Application::shared().isRunning()) return G_SOURCE_CONTINUE;
          static_cast<Session*>(s)->run();
          return G_SOURCE_REMOVE;
        },
        &session);
    std::vector<std::string> args{"quellane"};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    return app::run(argc, argv.data());
  }

 private:
  std::string root_;
  testsupport::PrivateSessionBus bus_;
};

}  // namespace programtest
