/*
 * Writes log lines to standard output and shows alerts over the shared GL view's window. Null text
 * becomes an empty string in all three public functions, and an alert gets a null parent while
 * there is no view or window.
 */
#include "engine/platform/CCCommon.h"

#include <cstdarg>
#include <cstdio>

#include "engine/platform/EAGLView.h"
#include "kits/appkit/Alert.h"
#include "kits/appkit/Window.h"

namespace stage2d {

namespace {
constexpr int kMaxLogLength = 16 * 1024;

// The window of the shared GL view, when there is one.
GtkWindow* messageBoxParent() {
  EAGLView* view = EAGLView::sharedEGLView();
  appkit::Window* window = view ? view->window() : nullptr;
  return window ? window->gtkWindow() : nullptr;
}
}

void CCLog(const char* format, ...) {
  char buf[kMaxLogLength];
  va_list args;
  va_start(args, format);
  vsnprintf(buf, sizeof buf, format ? format : "", args);
  va_end(args);
  printf("Stage2d: ");
  // The finished text goes through "%s" so that a percent sign in it is not read as a format
  // again.
  printf("%s", buf);
  printf("\n");
  fflush(stdout);
}

void CCLuaLog(const char* text) { puts(text ? text : ""); }

void CCMessageBox(const char* message, const char* title) {
  appkit::AlertOptions alert;
  alert.messageText = message ? message : "";
  alert.informativeText = title ? title : "";
  alert.buttons = {"OK"};
  alert.style = appkit::AlertStyle::Warning;
  appkit::showAlert(alert, messageBoxParent());
}

}  // namespace stage2d
