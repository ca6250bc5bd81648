#pragma once
// The GL driver's own disk cache of compiled shaders (Mesa's, in <cache folder>/mesa_shader_cache). On a disk
// without room the driver maps its index file and the first shader it compiles faults there (SIGBUS): the
// process dies before any window shows, with nothing said. Where that disk lacks room, the cache is kept off for
// this process. Mesa reads its switch from the environment when a GL screen takes its cache (the first context
// made on a display), and every process the program starts copies the environment: the switch is therefore in
// the environment only while this process makes its GL screens, never while anything can start a process.

#include <functional>
#include <string>

namespace appkit {

// The folder the driver keeps its cache in, as it finds it from the environment.
std::string driverShaderCacheFolder();

// True when the disk of that folder has too little room (bytes or inodes) for the driver's cache.
bool driverShaderCacheLacksRoom(const std::string& folder);

// Before any GL: decides, once, whether this process keeps the cache off (its disk lacks room and the user set
// no switch of their own). True when it does.
bool keepDriverShaderCacheOffWhenNoRoom();
bool driverShaderCacheKeptOff();

// Runs makeScreens, with the switch in the environment when the cache is kept off; it leaves the environment
// before this returns. makeScreens makes GL screens (displays and their first contexts) and starts no process.
// Main thread.
void withDriverShaderCacheOff(const std::function<void()>& makeScreens);

}  // namespace appkit
