#pragma once
// Encoding a picture into a file format in memory, for saving and the clipboard. Writing the bytes to disk is
// the caller's (see kits/fileio/AtomicWrite.h), so a failed encode never touches an existing file.

#include "kits/imageio/ImageDecoder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace imageio {

enum class EncodeFormat { Png, Jpeg, Bmp, Tiff, Gif };

// Quality of the JPEG encoder (0-100).
constexpr int kJpegQuality = 90;

// The formats a picture is saved in, in the order a save offers them: the extension a name is given, every
// spelling of it that a name may carry (compared in any case), and the encoding. The one table of them.
struct SaveFormat {
  std::string extension;
  std::vector<std::string> spellings;
  EncodeFormat encoding;
};
const std::vector<SaveFormat>& saveFormats();

// The format an extension (without its dot) spells, in any case ("JPEG", "Tif"); null when it spells none.
const SaveFormat* saveFormatForExtension(const std::string& extension);

// The format a save picks from the file name's extension, as saveFormatForExtension reads it; a name without
// one of those extensions is PNG.
EncodeFormat encodeFormatForPath(const std::string& path);

// Encodes bitmap (premultiplied or not, as it says) into out. PNG, TIFF and GIF keep transparency (GIF as
// fully transparent where alpha is below 128, in at most 256 colours); JPEG and BMP have no alpha and get the
// picture over black. On failure returns false, leaves out untouched and puts the cause into error.
bool encodeImage(const Bitmap& bitmap, EncodeFormat format, std::vector<uint8_t>& out, std::string* error = nullptr);

// The zlib level of a PNG that is written to be read back soon rather than kept small: the same pixels, a
// larger file, several times faster than the default level.
constexpr int kPngFastCompression = 1;

// As encodeImage, with PNG compressed at the zlib level given (0-9); other formats are as above.
bool encodeImageWithPngCompression(const Bitmap& bitmap, EncodeFormat format, int pngCompression,
                                   std::vector<uint8_t>& out, std::string* error = nullptr);

}  // namespace imageio
