#include "plugin/PhotoFileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kits/imageio/ImageDecoder.h"
#include "plugin/PhotoImport.h"

namespace plugin {

namespace {

std::string fileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string megapixels(long long pixels) { return std::to_string(pixels / 1000000) + " megapixels"; }

// The decoder's own refusals of a size (its side and pixel limits), as it words them.
bool sizeRefused(const std::string& why) {
  return why.find("too large") != std::string::npos || why.find("exceeds the largest side") != std::string::npos;
}

}  // namespace

std::optional<PhotoRefusal> checkFileToOpen(const std::string& path) {
  const std::string headline = "\"" + fileNameOf(path) + "\" cannot be opened.";
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return PhotoRefusal{headline, "There is no such file."};
    if (errno == EACCES) return PhotoRefusal{headline, "You do not have permission to reach it."};
    return PhotoRefusal{headline, std::string("It cannot be reached: ") + std::strerror(errno) + "."};
  }
  if (S_ISDIR(st.st_mode)) return PhotoRefusal{headline, "It is a folder, not a photo."};
  // Opening a pipe or a device could wait for ever or read without end.
  if (!S_ISREG(st.st_mode)) return PhotoRefusal{headline, "It is not a photo file."};
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM)
      return PhotoRefusal{headline, "You do not have permission to read it."};
    return PhotoRefusal{headline, std::string("It cannot be read: ") + std::strerror(errno) + "."};
  }
  close(fd);
  return std::nullopt;
}

std::optional<PhotoRefusal> checkPhotoHeader(const std::string& path) {
  int width = 0, height = 0;
  std::string why;
  if (!imageio::readImageSize(path, width, height, &why)) {
    if (sizeRefused(why))
      return PhotoRefusal{"\"" + fileNameOf(path) + "\" is too large to open.",
                          "Photos of up to " + megapixels(kMaxImportPixels) + " can be opened."};
    if (imageio::needsTooMuchMemory(why))
      return PhotoRefusal{"\"" + fileNameOf(path) + "\" is too large to open.",
                          "Opening it would need more than 2 GiB of memory."};
    return PhotoRefusal{"Attention", "The picture is likely to be damaged, please import the correct picture."};
  }
  if (static_cast<long long>(width) * height > kMaxImportPixels)
    return PhotoRefusal{"\"" + fileNameOf(path) + "\" is too large to open.",
                        "It has " + std::to_string(width) + " × " + std::to_string(height) + " pixels; photos of up to " +
                            megapixels(kMaxImportPixels) + " can be opened."};
  return std::nullopt;
}

}  // namespace plugin
