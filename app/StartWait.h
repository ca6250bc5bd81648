#pragma once
// A start that has to wait for another Quellane says so at once, in a window of its own, goes on by itself
// when the wait is over, and lets the user quit it meanwhile.

#include <functional>
#include <string>

namespace app {

struct StartWait {
  std::string message;                             // the headline
  std::function<std::string(int seconds)> detail;  // what goes on and what the user can do, after seconds waited
  std::function<bool()> over;                      // looked at every kLookSeconds while the window shows
};

// Shows the wait's window and runs the main loop until over() holds (true) or the user quits (false).
bool waitShowingWindow(const StartWait& wait);

// How often a wait looks whether it is over, and how long a start waits before it shows its window.
constexpr double kLookSeconds = 0.05;
constexpr double kQuietWaitSeconds = 1.0;

}  // namespace app
