#pragma once
// Why a file given to open is no photo to import, told before anything is asked or changed: a name that is
// no file, a folder, a file the program may not read, a picture larger than it takes, a header that names
// no picture. The file is opened once, without blocking, and both judgements read that one descriptor. The
// pixels are not decoded: a file that passes may still fail to import.

#include <memory>
#include <optional>
#include <string>

#include "kits/imageio/PictureFile.h"

namespace plugin {

struct PhotoRefusal {
  std::string message;  // the alert's headline
  std::string info;     // its informative text
};

class PhotoToOpen {
 public:
  explicit PhotoToOpen(const std::string& path) : file_(std::make_shared<const imageio::PictureFile>(path)) {}

  // The file itself: it exists, is a file and may be read.
  std::optional<PhotoRefusal> fileRefusal() const;
  // Its header: a picture the decoder knows, of a size the plug-in takes.
  std::optional<PhotoRefusal> headerRefusal() const;
  // The file judged, for the import to read: the path is not opened again.
  const std::shared_ptr<const imageio::PictureFile>& file() const { return file_; }

 private:
  std::shared_ptr<const imageio::PictureFile> file_;
};

// The alert for a picture that cannot be imported: the Part's words, then the file's name and the cause
// (the decoder's words, with or without the path in front).
PhotoRefusal damagedPictureRefusal(const std::string& path, const std::string& cause);

}  // namespace plugin
