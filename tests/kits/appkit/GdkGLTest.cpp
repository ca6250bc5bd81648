#include <gtest/gtest.h>
#include <glib.h>

#include <string>
#include <vector>

#include "kits/appkit/Application.h"

namespace {

// The probe starts the toolkit with the test's environment (and `extra`) and reports what it sees.
std::string runProbe(const std::vector<std::string>& extra) {
  gchar** env = g_get_environ();
  env = g_environ_unsetenv(env, "GDK_GL");
  for (const std::string& e : extra) {
    const size_t eq = e.find('=');
    env = g_environ_setenv(env, e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), TRUE);
  }
  const gchar* argv[] = {QUELLANE_GDK_GL_PROBE, nullptr};
  gchar* out = nullptr;
  gint status = -1;
  GError* error = nullptr;
  const bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), env, G_SPAWN_DEFAULT, nullptr, nullptr, &out,
                                nullptr, &status, &error);
  g_strfreev(env);
  std::string result = ran && g_spawn_check_wait_status(status, nullptr) ? (out ? out : "") : "probe failed";
  if (error) result += std::string(": ") + error->message, g_error_free(error);
  g_free(out);
  return result;
}

TEST(GdkGLTest, TheUsersValueIsKeptAndOursReachesNoChildProcess) {
  // The test's X server (Xvfb) has no direct rendering: Mesa renders in software.
  EXPECT_EQ(runProbe({}), "started=legacy,software-draw-surface own=unset child=unset\n");
  EXPECT_EQ(runProbe({"GDK_GL=legacy"}), "started=legacy own=legacy child=legacy\n");
  // Not forced into software: the X server itself is asked, on GDK's own connection.
  EXPECT_EQ(runProbe({"LIBGL_ALWAYS_SOFTWARE=0"}), "started=legacy,software-draw-surface own=unset child=unset\n");
}

}  // namespace
