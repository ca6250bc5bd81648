#pragma once
// The header of an OpenEXR file read by OpenEXR's own rules, for the size check before OpenCV decodes it. Only
// a header whose every bearing on the decode's size and memory can be judged is accepted: a repeated
// attribute (OpenEXR keeps the last, a plain reader the first), a multi-part or deep file, a data window,
// channel list, compression or tile description of another type or size is refused.

#include "kits/imageio/ByteSource.h"

#include <cstdint>
#include <string>

namespace imageio {

struct ExrHeader {
  long long width = 0;   // the data window
  long long height = 0;
  uint64_t bytesPerPixel = 0;  // of all channels as stored, before subsampling
  // The pixels OpenEXR decodes at once: a block of scan lines as the compression groups them, or a row of tiles.
  uint64_t blockPixels = 0;
};

// False with the cause in error when the header cannot be read or judged.
bool readExrHeader(const ByteSource& src, ExrHeader& out, std::string& error);

}  // namespace imageio
