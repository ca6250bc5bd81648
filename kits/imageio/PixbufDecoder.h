#pragma once
// Decoding through gdk-pixbuf (PNG, JPEG, BMP, TIFF, GIF, PNM), with the embedded orientation applied.

#include "kits/imageio/ByteSource.h"
#include "kits/imageio/DecodeSupport.h"
#include "kits/imageio/ImageDecoder.h"
#include "kits/imageio/ImageFormat.h"

#include <string>

namespace imageio {

// Straight-alpha RGBA into out (hasAlpha and premultiplication are left to the caller). out is written only
// on success.
bool decodeWithPixbuf(const uint8_t* data, size_t size, ImageFormat format, Bitmap& out, std::string& error,
                      const DecodeTarget& target = DecodeTarget());

// Scales a straight-alpha bitmap to width x height in place.
bool scaleBitmap(Bitmap& bitmap, int width, int height, std::string& error);

// The stored size as the loader reports it, before orientation; reads only as much of src as the loader needs.
bool pixbufStoredSize(const ByteSource& src, ImageFormat format, int& width, int& height, std::string& error);

}  // namespace imageio
