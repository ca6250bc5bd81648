#pragma once
// The bounds of every wait in the tests, and the factor that stretches them all. Kept apart from WaitFor.h so
// that tests without a main loop (threads, alarms, child processes) wait as long as the window tests do.

#include <chrono>
#include <cstdlib>

namespace testsupport {

constexpr double kWaitSeconds = 30.0;
// What a whole program does (its start, a photo's import, a matting chain, its end) takes, under a sanitizer and
// with several window tests and a busy machine beside it, many times what it takes alone: its waits get more.
constexpr double kProgramSeconds = 120.0;

// The factor QUELLANE_WAIT_SCALE gives every bound (1 when unset or not a positive number).
inline double waitScale() {
  const char* s = std::getenv("QUELLANE_WAIT_SCALE");
  if (!s || !*s) return 1.0;
  const double f = std::strtod(s, nullptr);
  return f > 0 ? f : 1.0;
}

// A wait's bound of `seconds` times waitScale(), for a deadline or a condition variable's wait_for.
inline std::chrono::steady_clock::duration scaledWait(double seconds = kWaitSeconds) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds * waitScale()));
}

}  // namespace testsupport
