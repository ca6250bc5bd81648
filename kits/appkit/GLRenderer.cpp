#include "kits/appkit/GLRenderer.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>

#include "kits/gl/Renderer.h"

namespace appkit {

namespace {

// True when DISPLAY names an X server that answers and offers neither DRI3 nor DRI2.
bool xServerLacksDirectRendering() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  Display* display = XOpenDisplay(name);
  if (!display) return false;
  int opcode = 0, event = 0, error = 0;
  const bool direct = XQueryExtension(display, "DRI3", &opcode, &event, &error) ||
                      XQueryExtension(display, "DRI2", &opcode, &event, &error);
  XCloseDisplay(display);
  return !direct;
}

}  // namespace

bool glRendersInSoftware() {
  const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (forced && *forced && std::strcmp(forced, "0") != 0 && std::strcmp(forced, "false") != 0) return true;
  if (xServerLacksDirectRendering()) return true;
  return glkit::namesSoftwareRenderer(glkit::probeHeadlessRenderer());
}

}  // namespace appkit
