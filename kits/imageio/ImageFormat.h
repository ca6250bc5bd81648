#pragma once
// Recognises the encoded formats the program reads, by their leading bytes only (never by file name), so a
// misnamed file still opens and an unknown one is refused before any parser sees it.

#include <cstddef>
#include <cstdint>

namespace imageio {

// Jp2 is JPEG 2000, as a JP2 file or a bare codestream; Exr is OpenEXR. CameraRaw is a camera's raw photo:
// the leading bytes tell only Panasonic's and Leica's; the TIFF-based ones (DNG, Sony's ARW) are sniffed as
// Tiff and told apart by their first directory (tiffContent).
enum class ImageFormat { Unknown, Png, Jpeg, Bmp, Tiff, Gif, Pnm, Webp, Jp2, Exr, CameraRaw };

ImageFormat sniffImageFormat(const uint8_t* data, size_t size);

// The gdk-pixbuf loader name for the format, or nullptr for formats it does not decode here (WebP, JPEG 2000, OpenEXR,
// camera raw, Unknown).
const char* pixbufLoaderName(ImageFormat format);

}  // namespace imageio
