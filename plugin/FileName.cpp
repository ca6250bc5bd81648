/*
 * Cuts a path after its last slash; "/a/" gives "".
 */
#include "plugin/FileName.h"

namespace plugin {

std::string fileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace plugin
