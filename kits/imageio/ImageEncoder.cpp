/*
 * Turns an 8-bit RGBA bitmap into the bytes of an image file held in memory. Both public encode
 * calls end in encodeImageWithPngCompression, which checks the bitmap's size first; the pixel loop
 * and the encoders rely on that check. The pixels are then copied into the layout the encoder
 * takes and go to gdk-pixbuf, or to encodeGif for GIF. A single table of formats serves both the
 * extension lookup and the choice of encoding for a path.
 */
#include "kits/imageio/ImageEncoder.h"

#include "kits/imageio/GifEncoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cctype>
#include <new>

namespace imageio {
namespace {

bool fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

// Adding half the divisor rounds to nearest: colour 64 at alpha 128 gives (16320 + 64) / 128 =
// 128. A colour above its alpha would pass 255 and is clamped: 200 at alpha 100 gives 510, stored
// as 255. Alpha 0 returns early because it would divide by zero.
uint8_t unpremultiplied(uint8_t colour, uint8_t alpha) {
  if (alpha == 0) return 0;
  const unsigned v = (unsigned(colour) * 255u + alpha / 2u) / alpha;
  return uint8_t(v > 255u ? 255u : v);
}

// Adding 127 rounds to nearest: 255 at alpha 128 gives 32767 / 255 = 128.
uint8_t premultiplied(uint8_t colour, uint8_t alpha) { return uint8_t((unsigned(colour) * alpha + 127u) / 255u); }

// The pixels an encoder is fed: straight alpha with four channels, or colour over black with three.
bool encoderPixels(const Bitmap& bitmap, bool keepAlpha, std::vector<uint8_t>& pixels) {
  const size_t count = size_t(bitmap.width) * size_t(bitmap.height);
  try {
    pixels.resize(count * (keepAlpha ? 4 : 3));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const uint8_t* src = bitmap.rgba.data();
  uint8_t* dst = pixels.data();
  for (size_t i = 0; i < count; ++i, src += 4) {
    const uint8_t a = src[3];
    for (int c = 0; c < 3; ++c) {
      if (keepAlpha) {
        dst[c] = bitmap.premultiplied ? unpremultiplied(src[c], a) : src[c];
      } else {
        // Colour over black is colour times alpha, so premultiplied data is already the answer and
        // only straight data is multiplied.
        dst[c] = bitmap.premultiplied ? src[c] : premultiplied(src[c], a);
      }
    }
    if (keepAlpha) dst[3] = a;
    dst += keepAlpha ? 4 : 3;
  }
  return true;
}

// pngCompression: the zlib level, or -1 for the library's default.
bool encodeWithPixbuf(const Bitmap& bitmap, EncodeFormat format, int pngCompression, std::vector<uint8_t>& out,
                      std::string* error) {
  const bool keepAlpha = format == EncodeFormat::Png || format == EncodeFormat::Tiff;
  std::vector<uint8_t> pixels;
  if (!encoderPixels(bitmap, keepAlpha, pixels)) return fail(error, "not enough memory to encode the image");
  const int channels = keepAlpha ? 4 : 3;
  // The pixbuf borrows the pixels and has no destroy function, so the vector must outlive it. The
  // stride has no padding, as encoderPixels writes none.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, keepAlpha, 8, bitmap.width,
                                               bitmap.height, bitmap.width * channels, nullptr, nullptr);
  if (pixbuf == nullptr) return fail(error, "not enough memory to encode the image");

  const char* type = "png";
  // gdk-pixbuf reads these lists up to a null key, so the second slot stays null and a format
  // without options passes an empty list.
  char* keys[2] = {nullptr, nullptr};
  char* values[2] = {nullptr, nullptr};
  // Declared outside the switch because values points into these strings until the save call
  // returns.
  std::string quality = std::to_string(kJpegQuality);
  char qualityKey[] = "quality";
  std::string compression = std::to_string(pngCompression);
  char compressionKey[] = "compression";
  switch (format) {
    case EncodeFormat::Png:
      if (pngCompression >= 0) {
        keys[0] = compressionKey;
        values[0] = compression.data();
      }
      break;
    case EncodeFormat::Jpeg:
      type = "jpeg";
      keys[0] = qualityKey;
      values[0] = quality.data();
      break;
    case EncodeFormat::Bmp: type = "bmp"; break;
    case EncodeFormat::Tiff: type = "tiff"; break;
    default: break;
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* err = nullptr;
  const bool ok = gdk_pixbuf_save_to_bufferv(pixbuf, &buffer, &size, type, keys, values, &err);
  g_object_unref(pixbuf);
  if (!ok) {
    // The message is copied before the GError that owns it is freed.
    const std::string why = std::string("cannot encode the image: ") + (err != nullptr ? err->message : "unknown");
    if (err != nullptr) g_error_free(err);
    g_free(buffer);
    return fail(error, why);
  }
  try {
    out.assign(reinterpret_cast<const uint8_t*>(buffer), reinterpret_cast<const uint8_t*>(buffer) + size);
  } catch (const std::bad_alloc&) {
    g_free(buffer);
    return fail(error, "not enough memory to encode the image");
  }
  g_free(buffer);
  return true;
}

}  // namespace

const std::vector<SaveFormat>& saveFormats() {
  // Built once on the first call and never changed, so the pointers saveFormatForExtension hands
  // out stay valid.
  static const std::vector<SaveFormat> formats{{"png", {"png"}, EncodeFormat::Png},
                                               {"jpg", {"jpg", "jpeg", "jpe"}, EncodeFormat::Jpeg},
                                               {"bmp", {"bmp"}, EncodeFormat::Bmp},
                                               {"tiff", {"tiff", "tif"}, EncodeFormat::Tiff},
                                               {"gif", {"gif"}, EncodeFormat::Gif}};
  return formats;
}

const SaveFormat* saveFormatForExtension(const std::string& extension) {
  std::string lower = extension;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const SaveFormat& f : saveFormats()) {
    if (std::find(f.spellings.begin(), f.spellings.end(), lower) != f.spellings.end()) return &f;
  }
  return nullptr;
}

EncodeFormat encodeFormatForPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: "/a.b/photo" has no extension and becomes
  // PNG.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return EncodeFormat::Png;
  const SaveFormat* format = saveFormatForExtension(path.substr(dot + 1));
  return format != nullptr ? format->encoding : EncodeFormat::Png;
}

bool encodeImage(const Bitmap& bitmap, EncodeFormat format, std::vector<uint8_t>& out, std::string* error) {
  return encodeImageWithPngCompression(bitmap, format, -1, out, error);
}

bool encodeImageWithPngCompression(const Bitmap& bitmap, EncodeFormat format, int pngCompression,
                                   std::vector<uint8_t>& out, std::string* error) {
  // Only the upper end is clamped; a negative level passes through and leaves the compression
  // option unset.
  if (pngCompression > 9) pngCompression = 9;
  if (bitmap.width <= 0 || bitmap.height <= 0 ||
      bitmap.rgba.size() != size_t(bitmap.width) * size_t(bitmap.height) * 4) {
    return fail(error, "no image to encode");
  }
  if (format != EncodeFormat::Gif) return encodeWithPixbuf(bitmap, format, pngCompression, out, error);
  std::vector<uint8_t> straight;
  if (!encoderPixels(bitmap, true, straight)) return fail(error, "not enough memory to encode the image");
  // A local string, since encodeGif needs one to write to even when the caller passed no error.
  std::string why;
  if (!encodeGif(straight.data(), bitmap.width, bitmap.height, out, why)) return fail(error, why);
  return true;
}

}  // namespace imageio
