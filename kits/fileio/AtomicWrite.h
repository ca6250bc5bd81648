#pragma once
// Writing a whole file so that readers only ever see the old contents or the complete new ones: the data goes
// into a temporary file beside the target, is flushed to the disk and then renamed over the target. A failure
// at any step leaves the old file as it was and no temporary file behind.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fileio {

// False with the cause in error (when given) on failure. A new file gets the usual permissions (0666 less the
// umask); an existing file keeps its permission bits.
bool writeFileAtomically(const std::string& path, const uint8_t* data, size_t size, std::string* error = nullptr);

}  // namespace fileio
