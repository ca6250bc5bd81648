/*
 * Opens the WebKitGTK shared library at run time and fills a table of function pointers from it,
 * all or nothing. The first request does the loading; its outcome, good or bad, stays in a
 * function-local static, so later requests only read it and a failure is not tried again.
 */
#include "kits/appkit/WebKitLibrary.h"

#include <dlfcn.h>

#include <cstdio>

namespace appkit {

namespace {

struct Loaded {
  WebKitLibrary calls;
  bool ok = false;
  std::string error;
};

template <typename F>
bool Resolve(void* library, const char* name, F& function, std::string& error) {
  // dlsym gives an untyped address: nothing checks that F, taken from the field in WebKitLibrary,
  // matches the library's real signature.
  function = reinterpret_cast<F>(dlsym(library, name));
  // The first lookup to fail sets the message; later failures leave it.
  if (!function && error.empty()) error = std::string("it has no ") + name;
  return function != nullptr;
}

Loaded Load() {
  Loaded l;
  // Kept loaded: the library registers types with GObject that outlive any view.
  void* library = dlopen(QUELLANE_WEBKIT_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!library) {
    const char* why = dlerror();
    l.error = why ? why : "it cannot be loaded";
  } else {
    WebKitLibrary& c = l.calls;
    // A plain & does not short-circuit: each name is looked up even after a miss, and one miss
    // leaves ok false.
    l.ok = Resolve(library, "webkit_web_context_new_ephemeral", c.webContextNewEphemeral, l.error) &
           Resolve(library, "webkit_web_view_new_with_context", c.webViewNewWithContext, l.error) &
           Resolve(library, "webkit_web_view_set_background_color", c.setBackgroundColor, l.error) &
           Resolve(library, "webkit_web_view_load_uri", c.loadUri, l.error) &
           Resolve(library, "webkit_web_view_stop_loading", c.stopLoading, l.error) &
           Resolve(library, "webkit_web_view_is_loading", c.isLoading, l.error) &
           Resolve(library, "webkit_web_view_get_title", c.getTitle, l.error) &
           Resolve(library, "webkit_web_view_get_uri", c.getUri, l.error) &
           Resolve(library, "webkit_web_view_load_html", c.loadHtml, l.error) &
           Resolve(library, "webkit_web_view_get_settings", c.getSettings, l.error) &
           Resolve(library, "webkit_settings_set_hardware_acceleration_policy", c.setHardwareAccelerationPolicy,
                   l.error);
  }
  if (!l.ok) std::fprintf(stderr, "quellane: web pages cannot be shown: %s: %s\n", QUELLANE_WEBKIT_LIBRARY, l.error.c_str());
  return l;
}

}  // namespace

const WebKitLibrary* webKitLibrary(std::string* error) {
  static const Loaded loaded = Load();
  // Written on each failing call, untouched on success.
  if (!loaded.ok && error) *error = loaded.error;
  return loaded.ok ? &loaded.calls : nullptr;
}

}  // namespace appkit
