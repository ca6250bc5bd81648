#include "kits/imageio/DecodeSupport.h"

namespace imageio {

namespace {
// Any picture up to this many pixels is accepted whatever its encoded size.
constexpr long long kPixelsAlwaysAccepted = 1LL << 24;
// Beyond it, at least one encoded byte per this many pixels. Real codecs stay far below (deflate at most
// about 8,300 one-bit pixels a byte, baseline JPEG about 500, LZW about 2,700).
constexpr long long kMaxPixelsPerEncodedByte = 1LL << 16;
}  // namespace

bool acceptImageSize(long long width, long long height, uint64_t encodedBytes, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "image has no pixels";
    return false;
  }
  if (width > kMaxImageSide || height > kMaxImageSide) {
    error = "image of " + std::to_string(width) + "x" + std::to_string(height) +
            " pixels exceeds the largest side of " + std::to_string(kMaxImageSide);
    return false;
  }
  if (width * height > kMaxImagePixels) {
    error = "image of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is too large to open";
    return false;
  }
  if (encodedBytes > 0 && width * height > kPixelsAlwaysAccepted &&
      uint64_t(width * height / kMaxPixelsPerEncodedByte) > encodedBytes) {
    error = "image claims " + std::to_string(width) + "x" + std::to_string(height) + " pixels from only " +
            std::to_string(encodedBytes) + " bytes";
    return false;
  }
  return true;
}

void finishBitmap(Bitmap& bitmap, AlphaMode alpha) {
  uint8_t* p = bitmap.rgba.data();
  const size_t n = bitmap.rgba.size();
  uint8_t minAlpha = 255;
  for (size_t i = 3; i < n; i += 4) minAlpha = p[i] < minAlpha ? p[i] : minAlpha;
  bitmap.hasAlpha = minAlpha != 255;
  bitmap.premultiplied = alpha == AlphaMode::Premultiplied;
  if (!bitmap.premultiplied || !bitmap.hasAlpha) return;
  for (size_t i = 0; i < n; i += 4) {
    const unsigned a = p[i + 3];
    if (a == 255) continue;
    p[i] = uint8_t((p[i] * a + 127) / 255);
    p[i + 1] = uint8_t((p[i + 1] * a + 127) / 255);
    p[i + 2] = uint8_t((p[i + 2] * a + 127) / 255);
  }
}

}  // namespace imageio
