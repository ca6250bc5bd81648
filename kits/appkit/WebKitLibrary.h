#pragma once
// WebKitGTK, loaded the first time a web view is made. The library and the hundred-odd libraries behind it
// cost a start a large share of its time, and only the help page and the tutorial show web pages: a start
// that shows neither never loads them.

#include <gtk/gtk.h>

#include <string>

namespace appkit {

// The WebKitGTK calls the web view makes; all set, or the library could not be loaded.
struct WebKitLibrary {
  void* (*webContextNewEphemeral)() = nullptr;
  GtkWidget* (*webViewNewWithContext)(void* context) = nullptr;
  void (*setBackgroundColor)(void* view, const GdkRGBA* colour) = nullptr;
  void (*loadUri)(void* view, const char* uri) = nullptr;
  void (*stopLoading)(void* view) = nullptr;
  gboolean (*isLoading)(void* view) = nullptr;
  const gchar* (*getTitle)(void* view) = nullptr;
  const gchar* (*getUri)(void* view) = nullptr;
  void (*loadHtml)(void* view, const char* html, const char* baseUri) = nullptr;
  void* (*getSettings)(void* view) = nullptr;
  void (*setHardwareAccelerationPolicy)(void* settings, int policy) = nullptr;
};

// Loads the library on the first call (main thread) and keeps it to the end of the process. Null when it
// cannot be loaded, with the reason in *error; the reason is said once on standard error.
const WebKitLibrary* webKitLibrary(std::string* error = nullptr);

}  // namespace appkit
