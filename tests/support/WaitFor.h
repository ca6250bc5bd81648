#pragma once
// Waiting in window tests for what they check: run the main loop until a condition holds, up to a generous
// bound, and on timeout say what was last seen. A loaded machine draws late; a test that reads the window
// after a fixed time fails on it, a test that waits for the frame it checks does not.
//
//   ASSERT_TRUE(testsupport::waitFor("the frame around the layer", [&] { return frameAt(corner); }));
//
//   // With a description of what the condition looked at, shown when the wait runs out:
//   EXPECT_TRUE(testsupport::waitFor("the title names the file", [&](std::string& seen) {
//     seen = window.title();
//     return seen == "a.png";
//   }));
//
// The condition is checked before the first pass of the loop, then after each slice of the loop (10 ms, or as
// long as the last look took, whichever is longer). A condition that holds already returns at once, so wait
// for the new state, not one that was true before the action. The bound is 30 s by default: a wait ends as soon
// as its condition holds, so only a failing test pays for it, and on a busy machine one pass of a sanitized
// program's main loop can take seconds. QUELLANE_WAIT_SCALE (a factor, e.g. 3) stretches every bound further.
// Fixed waits stay only where a test shows that something does NOT happen.

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <type_traits>

#include "tests/support/WaitScale.h"

namespace testsupport {

// Runs the default main context for about `ms` milliseconds, as Application::runFor does: pass after pass
// without blocking, a short sleep when nothing was ready. A pass dispatches only the most urgent ready sources,
// so the slice must go on for its whole time: ended at the first chance, a frame timer that is always due
// would leave the toolkit's painting (a lower priority) no pass at all.
inline void pumpMainLoop(unsigned ms) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  GMainContext* ctx = g_main_context_default();
  do {
    if (!g_main_context_iteration(ctx, FALSE)) g_usleep(1000);
  } while (Clock::now() < end);
}

// Runs the main loop until `condition` holds; a failure naming `what`, the time waited and what the condition
// last saw when `seconds` (times waitScale()) ran out. `condition` is bool() or bool(std::string& seen).
template <typename Condition>
::testing::AssertionResult waitFor(const std::string& what, Condition&& condition, double seconds = kWaitSeconds) {
  using Clock = std::chrono::steady_clock;
  const double bound = seconds * waitScale();
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bound));
  std::string seen;
  int looks = 0;
  for (;;) {
    bool holds;
    ++looks;
    const auto lookStart = Clock::now();
    if constexpr (std::is_invocable_v<Condition&, std::string&>) {
      seen.clear();
      holds = condition(seen);
    } else {
      holds = condition();
    }
    if (holds) return ::testing::AssertionSuccess();
    const auto now = Clock::now();
    if (now >= deadline) break;
    // The program runs at least as long as the look took (a screenshot under a sanitizer is slow).
    const auto look = std::chrono::duration_cast<std::chrono::milliseconds>(now - lookStart).count();
    pumpMainLoop(static_cast<unsigned>(std::max<long long>(10, look)));
  }
  std::ostringstream out;
  out << "waited " << bound << " s (" << looks << " looks) for " << what << "; ";
  if (seen.empty())
    out << "it never held";
  else
    out << "last saw: " << seen;
  return ::testing::AssertionFailure() << out.str();
}

}  // namespace testsupport
