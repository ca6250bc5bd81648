#pragma once
// Alerts (the stand-in for NSAlert): a GTK message dialog, or a log line when there is no display.

#include <functional>
#include <string>
#include <vector>

typedef struct _GtkWindow GtkWindow;

namespace appkit {

enum class AlertStyle { Warning, Informational, Critical };

struct AlertOptions {
  std::string messageText;      // the headline
  std::string informativeText;  // the smaller text below it
  std::vector<std::string> buttons{"OK"};
  AlertStyle style = AlertStyle::Warning;
};

// Shows the alert over parent (free-standing when null) and returns at once. onEnd, when given, receives the
// index of the pressed button, or -1 when the alert was closed another way. Main thread only. Without a
// display the alert is written to standard error and onEnd is not called.
void showAlert(const AlertOptions& alert, GtkWindow* parent = nullptr, std::function<void(int)> onEnd = {});

// Shows the alert and waits for the answer (button index, -1 when closed; 0 without a display).
int runAlertModal(const AlertOptions& alert, GtkWindow* parent = nullptr);

// An alert the program keeps on screen while something goes on, free-standing and centred: its informative text
// may change meanwhile, and it goes when the object does. onEnd as for showAlert, called at most once (not when
// the program closes it). Without a display it is written to standard error once. Main thread only.
class AlertWindow {
 public:
  AlertWindow(const AlertOptions& alert, std::function<void(int)> onEnd);
  ~AlertWindow();
  AlertWindow(const AlertWindow&) = delete;
  AlertWindow& operator=(const AlertWindow&) = delete;
  void setInformativeText(const std::string& text);

 private:
  struct Shown;
  Shown* shown_ = nullptr;
};

}  // namespace appkit
