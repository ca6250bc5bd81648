#pragma once
// Why a file given to open is no photo to import, told before anything is asked or changed: a name that is
// no file, a folder, a file the program may not read, a picture larger than it takes, a header that names
// no picture. The pixels are not decoded: a file that passes may still fail to import.

#include <optional>
#include <string>

namespace plugin {

struct PhotoRefusal {
  std::string message;  // the alert's headline
  std::string info;     // its informative text
};

// The file itself: it exists, is a file and may be read.
std::optional<PhotoRefusal> checkFileToOpen(const std::string& path);
// Its header: a picture the decoder knows, of a size the plug-in takes.
std::optional<PhotoRefusal> checkPhotoHeader(const std::string& path);

}  // namespace plugin
