#pragma once
// Camera raw photos through LibRaw: the exposure, white balance and orientation as the camera took them, in
// sRGB at 8 bits. LibRaw is loaded the first time a raw photo is read, so a start with any other picture never
// loads it. Any thread: each call works on a LibRaw object of its own.

#include <cstddef>
#include <cstdint>
#include <string>

#include "kits/imageio/ImageDecoder.h"

namespace imageio {

// How a raw read ended: NotRaw when LibRaw reads no camera's photo in the file (another decoder may), Failed
// for a raw photo that cannot be read (damaged, too large, no LibRaw).
enum class CameraRawAnswer { Done, NotRaw, Failed };

// The upright size the decoder gives, from the header of the whole raw file held in memory, read exactly as
// decodeCameraRaw reads it; nothing is decoded. Refused, with the cause, as the decode would refuse it: the
// picture's size, and the memory its decode would need (kMaxDecodeBytes).
CameraRawAnswer cameraRawSize(const uint8_t* data, size_t size, int& width, int& height, std::string& error);

// Decodes a whole raw file held in memory into opaque RGBA. A file whose data ends early is a failure, and so
// is one whose decode would need more than kMaxDecodeBytes, refused before any of its pixels are allocated.
CameraRawAnswer decodeCameraRaw(const uint8_t* data, size_t size, Bitmap& out, std::string& error);

}  // namespace imageio
