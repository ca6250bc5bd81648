#pragma once
// The GL driver's own disk cache of compiled shaders (Mesa's, in <cache folder>/mesa_shader_cache). On a disk
// without room the driver maps its index file and the first shader it compiles faults there (SIGBUS): the
// process dies before any window shows, with nothing said. Where that disk lacks room, the cache is kept off for
// this process. Mesa reads its switch when a GL screen is made (the first context of a display), so the switch
// is set before GL starts and taken back, for the processes the program starts, once this process's GL screens
// exist.

#include <string>

namespace appkit {

// The folder the driver keeps its cache in, as it finds it from the environment.
std::string driverShaderCacheFolder();

// True when the disk of that folder has too little room (bytes or inodes) for the driver's cache.
bool driverShaderCacheLacksRoom(const std::string& folder);

// Before any GL: turns the cache off for this process when its disk lacks room and the user set no switch of
// their own. True when it did.
bool keepDriverShaderCacheOffWhenNoRoom();

// Once this process's GL screens exist (the window's context made): the switch set above leaves the
// environment, so that the processes the program starts see the user's. Makes the process's headless GL display
// first when the switch was set, so that it is made with the cache off too.
void restoreDriverShaderCacheSwitch();

}  // namespace appkit
