// Starts the toolkit as the program does and says which GDK_GL it started with, what its own environment
// holds afterwards and what a process it starts sees: "started=<value> own=<value> child=<value>", "unset"
// for none. Exit 1 without a display.

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kits/appkit/Application.h"

int main(int argc, char** argv) {
  appkit::Application& app = appkit::Application::shared();
  if (!app.initialize(&argc, &argv)) return 1;
  const char* own = std::getenv("GDK_GL");
  gchar* child = nullptr;
  const gchar* command[] = {"/bin/sh", "-c", "printf %s \"${GDK_GL-unset}\"", nullptr};
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(command), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &child,
                    nullptr, nullptr, nullptr)) {
    return 1;
  }
  std::printf("started=%s own=%s child=%s\n", app.gdkGL().c_str(), own ? own : "unset", child);
  g_free(child);
  return 0;
}
