/*
 * Tells an image's format from its leading bytes and maps a format to the gdk-pixbuf loader name
 * for it. Signatures are tried in turn and the first match wins; the length is checked before the
 * bytes are read, so data too short for a signature just fails that test.
 */
#include "kits/imageio/ImageFormat.h"

#include <cstring>

namespace imageio {

ImageFormat sniffImageFormat(const uint8_t* data, size_t size) {
  if (data == nullptr) return ImageFormat::Unknown;
  // The length is given by hand because some signatures contain NUL bytes, where strlen would stop
  // short.
  auto startsWith = [&](const char* magic, size_t n) { return size >= n && std::memcmp(data, magic, n) == 0; };
  if (startsWith("\x89PNG\r\n\x1a\n", 8)) return ImageFormat::Png;
  if (startsWith("\xff\xd8\xff", 3)) return ImageFormat::Jpeg;
  if (startsWith("GIF87a", 6) || startsWith("GIF89a", 6)) return ImageFormat::Gif;
  if (startsWith("II*\0", 4) || startsWith("MM\0*", 4)) return ImageFormat::Tiff;
  // RIFF also wraps other kinds of file, so the tag at byte 8 decides; bytes 4 to 7 hold a size
  // and are skipped.
  if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0) {
    return ImageFormat::Webp;
  }
  if (startsWith("\0\0\0\x0cjP  \r\n\x87\n", 12) || startsWith("\xff\x4f\xff\x51", 4)) return ImageFormat::Jp2;
  if (startsWith("\x76\x2f\x31\x01", 4)) return ImageFormat::Exr;
  if (startsWith("IIU\0", 4)) return ImageFormat::CameraRaw;  // Panasonic's and Leica's RAW and RW2
  if (startsWith("BM", 2)) return ImageFormat::Bmp;
  if (size >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '6') return ImageFormat::Pnm;
  return ImageFormat::Unknown;
}

const char* pixbufLoaderName(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png: return "png";
    case ImageFormat::Jpeg: return "jpeg";
    case ImageFormat::Bmp: return "bmp";
    case ImageFormat::Tiff: return "tiff";
    case ImageFormat::Gif: return "gif";
    case ImageFormat::Pnm: return "pnm";
    case ImageFormat::Webp:
    case ImageFormat::Jp2:
    case ImageFormat::Exr:
    case ImageFormat::CameraRaw:
    case ImageFormat::Unknown: return nullptr;
  }
  return nullptr;
}

}  // namespace imageio
