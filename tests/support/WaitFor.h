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
// The condition is checked before the first pass of the loop, then after each slice of the loop (about 10 ms,
// or sooner when the loop has work: a frame, a timer, an event). A condition that holds already returns at
// once, so wait for the new state, not one that was true before the action. The bound is 10 s by default;
// QUELLANE_WAIT_SCALE (a factor, e.g. 3) stretches every bound for slow machines (sanitizers under load).
// Fixed waits stay only where a test shows that something does NOT happen.

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <type_traits>

namespace testsupport {

constexpr double kWaitSeconds = 10.0;

// The factor QUELLANE_WAIT_SCALE gives every bound (1 when unset or not a positive number).
inline double waitScale() {
  const char* s = std::getenv("QUELLANE_WAIT_SCALE");
  if (!s || !*s) return 1.0;
  const double f = std::strtod(s, nullptr);
  return f > 0 ? f : 1.0;
}

// Runs the default main context for about `ms` milliseconds: everything ready is dispatched, and the loop
// sleeps in its own poll between, so a busy machine is not made busier.
inline void pumpMainLoop(unsigned ms) {
  GMainContext* ctx = g_main_context_default();
  bool sliceOver = false;
  GSource* tick = g_timeout_source_new(ms);
  g_source_set_callback(
      tick,
      [](gpointer over) -> gboolean {
        *static_cast<bool*>(over) = true;
        return G_SOURCE_REMOVE;
      },
      &sliceOver, nullptr);
  g_source_attach(tick, ctx);
  while (!sliceOver) g_main_context_iteration(ctx, TRUE);
  g_source_destroy(tick);
  g_source_unref(tick);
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
    if constexpr (std::is_invocable_v<Condition&, std::string&>) {
      seen.clear();
      holds = condition(seen);
    } else {
      holds = condition();
    }
    if (holds) return ::testing::AssertionSuccess();
    if (Clock::now() >= deadline) break;
    pumpMainLoop(10);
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
