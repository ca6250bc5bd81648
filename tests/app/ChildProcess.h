#pragma once
// A program run as a child process for tests: its own environment entries, standard output and error into
// files, signals, and its end waited for with a deadline.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tests/support/WaitFor.h"

extern char** environ;

namespace apptest {

class ChildProcess {
 public:
  // env entries replace or add variables; an empty value removes the variable. The child runs in folder when
  // one is given, else in the test's own.
  bool start(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env, const std::string& outputPrefix,
             const std::string& folder = "") {
    outPath_ = outputPrefix + ".out";
    errPath_ = outputPrefix + ".err";
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
      std::string s = *e;
      const size_t eq = s.find('=');
      if (eq != std::string::npos) vars[s.substr(0, eq)] = s.substr(eq + 1);
    }
    for (const auto& [k, v] : env) {
      if (v.empty()) {
        vars.erase(k);
      } else {
        vars[k] = v;
      }
    }
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : vars) envStrings.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    started_ = std::chrono::steady_clock::now();
    return rc == 0;
  }

  ~ChildProcess() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  void signal(int signum) {
    if (pid_ > 0 && !ended_) kill(pid_, signum);
  }

  // True once the child ended within the time (from now), stretched as the test support's bounds are
  // (QUELLANE_WAIT_SCALE).
  bool waitForEnd(double seconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * testsupport::waitScale());
    while (!ended_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        status_ = status;
        elapsed_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ended_;
  }

  bool running() { return !waitForEnd(0); }
  pid_t pid() const { return pid_; }
  // The exit status, or -1 when it has not ended or ended by a signal.
  int exitCode() const { return ended_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
  int termSignal() const { return ended_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }
  double secondsToEnd() const { return elapsed_; }
  std::string out() const { return testsupport::readFile(outPath_); }
  std::string err() const { return testsupport::readFile(errPath_); }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
  double elapsed_ = 0;
  std::chrono::steady_clock::time_point started_;
  std::string outPath_, errPath_;
};

}  // namespace apptest
