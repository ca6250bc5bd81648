#pragma once
// Decoding of WebP through libwebp (gdk-pixbuf has no WebP loader here). The first frame of an animation is
// not extracted: animated files are refused.

#include "kits/imageio/ByteSource.h"
#include "kits/imageio/ImageDecoder.h"

#include <string>

namespace imageio {

// Straight-alpha RGBA into out, written only on success.
bool decodeWebp(const uint8_t* data, size_t size, Bitmap& out, std::string& error);

bool webpSize(const ByteSource& src, int& width, int& height, std::string& error);

}  // namespace imageio
