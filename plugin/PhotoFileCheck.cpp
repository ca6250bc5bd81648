/*
 * Puts the outcome of opening a picture file into the words of an alert, or returns nullopt when
 * there is nothing to refuse. fileRefusal translates the result of the open; headerRefusal asks
 * the same opened file for its size and sorts a failure by the decoder's wording, with
 * damagedPictureRefusal as the fallback.
 */
#include "plugin/PhotoFileCheck.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "kits/imageio/ImageDecoder.h"
#include "plugin/FileName.h"
#include "plugin/PhotoImport.h"

namespace plugin {

namespace {

// Whole millions, rounded down: 100000000 reads "100 megapixels".
std::string megapixels(long long pixels) { return std::to_string(pixels / 1000000) + " megapixels"; }

// The decoder's own refusals of a size (its side and pixel limits), as it words them.
bool sizeRefused(const std::string& why) {
  // This matches the decoder's message text, so if that wording changes, an oversized picture is
  // reported as damaged instead.
  return why.find("too large") != std::string::npos || why.find("exceeds the largest side") != std::string::npos;
}

std::string tooLarge(const std::string& path) { return "\"" + fileNameOf(path) + "\" is too large to open."; }

}  // namespace

PhotoRefusal damagedPictureRefusal(const std::string& path, const std::string& cause) {
  std::string why = cause;
  const std::string prefix = path + ": ";
  // The alert shows the bare file name, so a leading path is dropped: for "/a/b.png", the cause
  // "/a/b.png: bad header" becomes "bad header".
  if (!path.empty() && why.compare(0, prefix.size(), prefix) == 0) why.erase(0, prefix.size());
  std::string info = "The picture is likely to be damaged, please import the correct picture.\n\"" +
                     fileNameOf(path) + "\"";
  // A full stop is added only where the cause lacks one; an empty cause gets a general phrase,
  // which also keeps back() off an empty string.
  info += why.empty() ? " could not be imported." : ": " + why + (why.back() == '.' ? "" : ".");
  return PhotoRefusal{"Attention", info};
}

std::optional<PhotoRefusal> PhotoToOpen::fileRefusal() const {
  const std::string& path = file_->path();
  const std::string headline = "\"" + fileNameOf(path) + "\" cannot be opened.";
  switch (file_->refusal()) {
    case imageio::PictureFile::Refusal::None:
      return std::nullopt;
    case imageio::PictureFile::Refusal::Missing:
      return PhotoRefusal{headline, "There is no such file."};
    case imageio::PictureFile::Refusal::Denied: {
      // The open was refused: a folder on the way that may not be searched, or the file that may not be read.
      // Looking the path up opens nothing.
      struct stat st {};
      // stat needs search permission on the folders but no read permission on the file. Its
      // success therefore puts the refusal down to the file, and EACCES to a folder on the way;
      // another error counts as reached.
      const bool reached = ::stat(path.c_str(), &st) == 0 || errno != EACCES;
      return PhotoRefusal{headline, reached ? "You do not have permission to read it."
                                            : "You do not have permission to reach it."};
    }
    case imageio::PictureFile::Refusal::Folder:
      return PhotoRefusal{headline, "It is a folder, not a photo."};
    // A pipe or a device could wait for ever or read without end.
    case imageio::PictureFile::Refusal::NotRegular:
      return PhotoRefusal{headline, "It is not a photo file."};
    case imageio::PictureFile::Refusal::Unreadable:
      break;
  }
  // Only Unreadable gets here, and the system's text for the open's error code gives the reason.
  return PhotoRefusal{headline, std::string("It cannot be read: ") + std::strerror(file_->openErrno()) + "."};
}

std::optional<PhotoRefusal> PhotoToOpen::headerRefusal() const {
  const std::string& path = file_->path();
  int width = 0, height = 0;
  std::string why;
  if (!file_->readSize(width, height, &why)) {
    if (sizeRefused(why)) return PhotoRefusal{tooLarge(path), "Photos of up to " + megapixels(kMaxImportPixels) + " can be opened."};
    if (imageio::needsTooMuchMemory(why)) return PhotoRefusal{tooLarge(path), "Opening it would need more than 2 GiB of memory."};
    return damagedPictureRefusal(path, why);
  }
  // Widened before multiplying, as 50000 × 50000 = 2500000000 does not fit an int. Exactly
  // kMaxImportPixels still passes, for example 10000 × 10000.
  if (static_cast<long long>(width) * height > kMaxImportPixels)
    return PhotoRefusal{tooLarge(path), "It has " + std::to_string(width) + " × " + std::to_string(height) +
                                            " pixels; photos of up to " + megapixels(kMaxImportPixels) +
                                            " can be opened."};
  return std::nullopt;
}

}  // namespace plugin
