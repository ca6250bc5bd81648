/*
 * Looks up the stored answer and, when there is none, shows a three-button alert whose callback
 * receives the button's index, so the label order and the tests on 0 and 1 must change together.
 */
#include "plugin/RatingPrompt.h"

#include "kits/appkit/Alert.h"
#include "kits/appkit/UserDefaults.h"

namespace plugin {

void askForRating(const RatingPrompt& prompt, GtkWindow* parent, std::function<void()> onRateNow) {
  if (appkit::UserDefaults::standard().boolForKey(prompt.answeredKey)) return;
  appkit::AlertOptions alert;
  alert.messageText = prompt.messageText;
  alert.informativeText = prompt.informativeText;
  alert.buttons = {"Rate it now", "No,thanks", "Remind me later"};
  alert.style = appkit::AlertStyle::Informational;
  // The key and the function are held by the callback itself, so it does not rely on prompt
  // outliving this call.
  appkit::showAlert(alert, parent, [key = prompt.answeredKey, onRateNow = std::move(onRateNow)](int answer) {
    if (answer != 0 && answer != 1) return;  // "Remind me later": asked again next time
    appkit::UserDefaults::standard().setBool(key, true);  // written to disk at once
    if (answer == 0 && onRateNow) onRateNow();
  });
}

}  // namespace plugin
