#pragma once
// The "rate it" question that the plug-in and the shell each ask: asked until the user answers "Rate it now" or
// "No,thanks" once, then never again for the user default that records the answer.

#include <functional>
#include <string>

typedef struct _GtkWindow GtkWindow;

namespace plugin {

struct RatingPrompt {
  std::string messageText;      // the headline
  std::string informativeText;  // the text below it
  std::string answeredKey;      // the user default (a bool) set once the question is answered for good
};

// Shows the question over parent unless answeredKey is set. "Rate it now" and "No,thanks" set answeredKey;
// "Remind me later" (or closing the alert) leaves it, so the question comes again next time. onRateNow runs
// after "Rate it now", once the answer is stored.
void askForRating(const RatingPrompt& prompt, GtkWindow* parent, std::function<void()> onRateNow = {});

}  // namespace plugin
