#include "kits/appkit/DriverShaderCache.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "kits/fileio/FreeRoom.h"
#include "kits/gl/Renderer.h"

namespace appkit {

namespace {

constexpr const char* kSwitch = "MESA_SHADER_CACHE_DISABLE";
// Mesa's index alone is 1.3 MB, made at once, and the cache grows up to a gigabyte; below this the disk is the
// user's work's, not the driver's.
constexpr unsigned long long kLeastBytes = 64ull << 20;
constexpr unsigned long long kLeastInodes = 1024;

bool g_switchSet = false;

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : "";
}

}  // namespace

std::string driverShaderCacheFolder() {
  for (const char* name : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR"}) {
    const std::string folder = Variable(name);
    if (!folder.empty()) return folder;
  }
  const std::string cache = Variable("XDG_CACHE_HOME");
  if (!cache.empty()) return cache + "/mesa_shader_cache";
  std::string home = Variable("HOME");
  if (home.empty()) {
    const struct passwd* user = getpwuid(getuid());
    if (user && user->pw_dir) home = user->pw_dir;
  }
  return home.empty() ? std::string() : home + "/.cache/mesa_shader_cache";
}

bool driverShaderCacheLacksRoom(const std::string& folder) {
  if (folder.empty()) return false;
  const fileio::FreeRoom room = fileio::freeRoomAt(folder);
  return room.known && (room.bytes < kLeastBytes || (room.inodesLimited && room.inodes < kLeastInodes));
}

bool keepDriverShaderCacheOffWhenNoRoom() {
  if (g_switchSet || std::getenv(kSwitch) || std::getenv("MESA_GLSL_CACHE_DISABLE")) return false;
  if (!driverShaderCacheLacksRoom(driverShaderCacheFolder())) return false;
  g_switchSet = setenv(kSwitch, "true", 1) == 0;
  return g_switchSet;
}

void restoreDriverShaderCacheSwitch() {
  if (!g_switchSet) return;
  // The worker threads' contexts share one headless display, made on first use: made now, it has the cache off.
  glkit::probeHeadlessRenderer();
  unsetenv(kSwitch);
  g_switchSet = false;
}

}  // namespace appkit
