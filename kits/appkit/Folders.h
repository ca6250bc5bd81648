#pragma once
// The user's folders and the program's resources (the stand-ins for NSSearchPathForDirectoriesInDomains and
// the main bundle).

#include <string>

namespace appkit {

// $XDG_CACHE_HOME/quellane (or ~/.cache/quellane), created when missing. No trailing slash.
std::string cachesDirectory();
// $XDG_CONFIG_HOME/quellane (or ~/.config/quellane), created when missing.
std::string configDirectory();
// The XDG documents directory, or ~/Documents; created when missing.
std::string documentsDirectory();
// The system's temporary folder.
std::string temporaryDirectory();
// The running program's own path ("" when unknown).
std::string executablePath();

// The resources folder: $QUELLANE_RESOURCES when set; otherwise share/quellane beside (or above) the
// program's folder, or the build tree's resources/ found by walking up from the program. "" when none.
std::string resourcesDirectory();
// Like the main bundle's pathForResource:ofType:inDirectory:. name may carry its extension (type empty) or
// not; directory is relative to the resources folder (may be empty). Returns the full path of an existing
// regular file, or "".
std::string resourcePath(const std::string& name, const std::string& type = "", const std::string& directory = "");

// Creates the directory and its parents when missing; true when it exists afterwards.
bool ensureDirectory(const std::string& path);

}  // namespace appkit
