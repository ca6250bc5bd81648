#include "kits/appkit/GLRenderer.h"

#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <cstdlib>
#include <cstring>

#include "kits/gl/Renderer.h"

namespace appkit {

namespace {

// True when display is an X server's that offers neither DRI3 nor DRI2. Asked on GDK's connection: a second
// one, closed before GDK opened its own, left an X server that had no other client resetting itself (as Xvfb
// does when its last client goes), and a busy machine's GDK then found no display to open.
bool xServerLacksDirectRendering(GdkDisplay* display) {
  if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* x = gdk_x11_display_get_xdisplay(display);
  int opcode = 0, event = 0, error = 0;
  const bool direct = XQueryExtension(x, "DRI3", &opcode, &event, &error) ||
                      XQueryExtension(x, "DRI2", &opcode, &event, &error);
  return !direct;
}

}  // namespace

bool glRendersInSoftware(GdkDisplay* display) {
  const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (forced && *forced && std::strcmp(forced, "0") != 0 && std::strcmp(forced, "false") != 0) return true;
  if (xServerLacksDirectRendering(display)) return true;
  return glkit::namesSoftwareRenderer(glkit::probeHeadlessRenderer());
}

}  // namespace appkit
