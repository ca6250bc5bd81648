/*
 * Shows a window with a Quit button and keeps the main loop running while a repeating timer asks
 * the caller's over() and updates the seconds in the text, until the wait ends or the user quits.
 */
#include "app/StartWait.h"

#include <chrono>
#include <memory>

#include "kits/appkit/Alert.h"
#include "kits/appkit/Application.h"
#include "kits/appkit/Timer.h"

namespace app {

bool waitShowingWindow(const StartWait& wait) {
  const auto start = std::chrono::steady_clock::now();
  bool quit = false, over = false;
  int secondsShown = 0;
  appkit::AlertOptions alert;
  alert.messageText = wait.message;
  alert.informativeText = wait.detail(0);
  alert.buttons = {"Quit"};
  appkit::AlertWindow window(alert, [&quit](int) { quit = true; });
  std::shared_ptr<appkit::Timer> look = appkit::Timer::schedule(kLookSeconds, true, [&](appkit::Timer&) {
    // Not asked again once true, since over() may act, as by taking a lock.
    if (!over && !quit) over = wait.over();
    const int seconds =
        static_cast<int>(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!over && seconds != secondsShown) {
      secondsShown = seconds;
      window.setInformativeText(wait.detail(seconds));
    }
  });
  // The main loop runs the window, the looks and the answers they wait for; it sleeps between them.
  appkit::Application::shared().waitUntil([&] { return quit || over; });
  // The timer's callback uses this function's locals by reference, so it must stop before they go.
  look->invalidate();
  return over;
}

}  // namespace app
