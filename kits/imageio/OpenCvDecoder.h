#pragma once
// Decoding through OpenCV for the formats gdk-pixbuf has no loader for: JPEG 2000 (OpenJPEG) and OpenEXR.
// The size is read from the file's own header first, so a picture too large to hold, or whose decode would need
// more than kMaxDecodeBytes in all, is refused before OpenCV allocates anything. OpenEXR is read from a file in
// memory, never through the temporary folder.

#include "kits/imageio/ByteSource.h"
#include "kits/imageio/ImageDecoder.h"
#include "kits/imageio/ImageFormat.h"

#include <string>

namespace imageio {

// Straight-alpha RGBA into out (hasAlpha and premultiplication are left to the caller); out is written only on
// success. Deeper samples are brought to 8 bits; floating-point (HDR) values are shown as a photo viewer shows
// them: 0..1 spread over 0..255, brighter clipped to white.
bool decodeWithOpenCv(const uint8_t* data, size_t size, ImageFormat format, Bitmap& out, std::string& error);

// The picture size its header states, refused as the decode would refuse it; reads only the header.
bool openCvStoredSize(const ByteSource& src, ImageFormat format, int& width, int& height, std::string& error);

}  // namespace imageio
