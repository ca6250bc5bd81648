/*
 * Works out where the driver's shader cache lies, measures the free room there, and remembers one
 * decision for the process. keepDriverShaderCacheOffWhenNoRoom() has to run before
 * withDriverShaderCacheOff(), which only reads the decision: while it is undecided, the screens
 * are made with the environment untouched.
 */
#include "kits/appkit/DriverShaderCache.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "kits/fileio/FreeRoom.h"

namespace appkit {

namespace {

constexpr const char* kSwitch = "MESA_SHADER_CACHE_DISABLE";
// Mesa's index alone is 1.3 MB, made at once, and the cache grows up to a gigabyte; below this the disk is the
// user's work's, not the driver's.
constexpr unsigned long long kLeastBytes = 64ull << 20;
constexpr unsigned long long kLeastInodes = 1024;

enum class Decision { Undecided, On, Off };
Decision g_decision = Decision::Undecided;

// An unset variable and an empty one both give an empty string, so the folder search moves on to
// its next source.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : "";
}

}  // namespace

// The driver's own variables win and are returned as they stand. With only HOME set, to /h, the
// result is /h/.cache/mesa_shader_cache.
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
  // Unknown room counts as enough. Exactly 64 MiB passes, while plenty of bytes with 1000 inodes
  // left fails where inodes are limited.
  return room.known && (room.bytes < kLeastBytes || (room.inodesLimited && room.inodes < kLeastInodes));
}

bool keepDriverShaderCacheOffWhenNoRoom() {
  if (g_decision == Decision::Undecided) {
    // Here a variable that is set but empty still counts as the user's choice, unlike in
    // Variable().
    const bool userSwitch = std::getenv(kSwitch) || std::getenv("MESA_GLSL_CACHE_DISABLE");
    g_decision = !userSwitch && driverShaderCacheLacksRoom(driverShaderCacheFolder()) ? Decision::Off : Decision::On;
  }
  return g_decision == Decision::Off;
}

bool driverShaderCacheKeptOff() { return g_decision == Decision::Off; }

void withDriverShaderCacheOff(const std::function<void()>& makeScreens) {
  const bool set = driverShaderCacheKeptOff() && setenv(kSwitch, "true", 1) == 0;
  makeScreens();
  // Removing the switch cannot lose a value of the user's: the decision is Off only when none was
  // set.
  if (set) unsetenv(kSwitch);
}

}  // namespace appkit
