#pragma once
// One decoder and one orientation policy for the whole program: every reader of a photo (the engine's images,
// the document's image reader, the matting code, the plug-in) goes through here, so all agree on its size.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace imageio {

enum class AlphaMode { Straight, Premultiplied };

// 8-bit RGBA, four bytes a pixel, rows top first, no padding (stride = width * 4).
struct Bitmap {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;  // false: every alpha byte is 255
  bool premultiplied = false;
  std::vector<uint8_t> rgba;
};

// Largest side accepted; larger images are refused rather than allocated.
constexpr int kMaxImageSide = 65535;
// Largest pixel count accepted (1 GiB of RGBA), so a small file that claims a huge picture is refused before
// anything that size is allocated.
constexpr long long kMaxImagePixels = 1LL << 28;
// The most memory one decode may need in all: the file's bytes, the decoder's own buffers, the picture it hands
// back (16 bytes a pixel for OpenEXR's floats), the 8-bit copy and the RGBA result. A picture within the size
// limits that would need more, or a file that leaves no room for its picture, is refused, its error holding
// kNeedsTooMuchMemory.
constexpr unsigned long long kMaxDecodeBytes = 2ULL << 30;
inline constexpr char kNeedsTooMuchMemory[] = "the picture needs more than 2 GiB of memory to open";
// True for the error of a picture refused for the memory its decode would need (an alert names that cause).
bool needsTooMuchMemory(const std::string& error);

// Decodes PNG, JPEG, BMP, TIFF, GIF (first frame), PNM, WebP, JPEG 2000, OpenEXR (HDR values clipped to
// 0..1) or a camera's raw photo (DNG, Sony's ARW, Panasonic's RAW), with the EXIF orientation applied. The format is told by the leading bytes, not the name. A picture cut short (rows missing) is a failure, not a partly
// blank image. Safe to call from any thread.
// On failure returns false, leaves out untouched and puts the cause into error (when given).
bool decodeFile(const std::string& path, Bitmap& out, AlphaMode alpha, std::string* error = nullptr);
bool decodeMemory(const uint8_t* data, size_t size, Bitmap& out, AlphaMode alpha, std::string* error = nullptr);

// Decodes the file scaled to width x height (upright), scaling while decoding where the format allows (a
// JPEG is decoded at a fraction of its size), so a large photo is never held at full size. Fails like
// decodeFile, and for a size below 1 x 1.
bool decodeFileToSize(const std::string& path, int width, int height, Bitmap& out, AlphaMode alpha,
                      std::string* error = nullptr);

// The size decodeFile would give (orientation applied), read from the header without decoding the pixels; a
// file whose pixel data is damaged may still answer here and then fail to decode.
bool readImageSize(const std::string& path, int& width, int& height, std::string* error = nullptr);

}  // namespace imageio
