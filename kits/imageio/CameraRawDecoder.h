#pragma once
// Camera raw photos through LibRaw: white balance as shot, sRGB, 8 bits, the camera's orientation applied.
// LibRaw is loaded the first time a raw photo is read, so a start with any other picture never loads it. Any
// thread: each call works on a LibRaw object of its own.

#include <cstddef>
#include <cstdint>
#include <string>

#include "kits/imageio/ImageDecoder.h"

namespace imageio {

// The upright size the decoder gives, from the file's header (nothing is decoded). False with the cause when
// LibRaw cannot be loaded or does not read the file, or the size is refused.
bool cameraRawSize(const std::string& path, uint64_t fileBytes, int& width, int& height, std::string& error);

// Decodes a whole raw file held in memory into opaque RGBA. A file whose data ends early is a failure.
bool decodeCameraRaw(const uint8_t* data, size_t size, Bitmap& out, std::string& error);

}  // namespace imageio
