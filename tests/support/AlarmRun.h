#pragma once
// Runs a call under an alarm: an open or a read that blocks is interrupted (the handler asks for no restart),
// so a test of "never waits" ends either way and tells which.
#include <signal.h>
#include <unistd.h>

#include <cmath>

#include "tests/support/WaitScale.h"

namespace testsupport {

namespace alarmrun {
inline volatile sig_atomic_t rang = 0;
inline void onAlarm(int) { rang = 1; }
}  // namespace alarmrun

// True when run() ended before the alarm rang after `seconds` (times waitScale()). A call that blocks never
// ends on its own, so the bound need only be far above what the call takes on a busy machine under a sanitizer.
template <class Run>
bool finishedBeforeTheAlarm(double seconds, Run&& run) {
  struct sigaction action {}, previous {};
  action.sa_handler = alarmrun::onAlarm;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGALRM, &action, &previous);
  alarmrun::rang = 0;
  alarm(static_cast<unsigned>(std::ceil(seconds * waitScale())));
  run();
  alarm(0);
  sigaction(SIGALRM, &previous, nullptr);
  return alarmrun::rang == 0;
}

}  // namespace testsupport
