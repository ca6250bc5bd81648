#pragma once
// The last component of a path, as the plug-in's alerts and copies name a file.

#include <string>

namespace plugin {

// "b.png" for "/a/b.png"; the path itself when it has no folder.
std::string fileNameOf(const std::string& path);

}  // namespace plugin
