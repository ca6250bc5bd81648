#pragma once
// Small encoded images built in memory for the decoder tests, so no binary fixture has to be kept.

#include <cstdint>
#include <string>
#include <vector>

namespace imageio_test {

using Bytes = std::vector<uint8_t>;

// An RGBA picture of w x h pixels, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* at(int x, int y) const { return rgba.data() + (size_t(y) * width + x) * 4; }
};

// 3x2: red, green, blue / white, black, grey-ish with alpha 128 (alpha only used where the format has it).
Picture samplePicture(bool withAlpha);
// w x h, left half red, right half blue, opaque: survives lossy coding and shows a turn or a mirror.
Picture halvesPicture(int width, int height);

// type is a gdk-pixbuf saver name: "png", "jpeg", "bmp", "tiff".
Bytes encodeWithPixbuf(const char* type, const Picture& picture, bool withAlpha);
Bytes encodeWebpLossless(const Picture& picture);
Bytes encodeGif(const Picture& picture);  // colours must be few; alpha 0 pixels become transparent
Bytes encodePnm(const Picture& picture);  // P6
// Uncompressed RGB TIFF with the given orientation tag (0 leaves the tag out).
Bytes encodeTiff(const Picture& picture, int orientation);
// Uncompressed TIFF as scanners and cameras write it: the first directory names the maker (Make) and lists a
// reduced copy of the picture under it with SubIFDs (tag 330), or under the tag given instead. RGB, or grey
// (the red channel), of 8 or 16 bits a sample.
Bytes encodeTiffWithMakeAndReducedCopy(const Picture& picture, uint16_t subDirectoriesTag = 330,
                                       const std::string& make = "Quellane", int bits = 8, bool grey = false);
// RGBA TIFF whose alpha is associated (colour stored premultiplied) or unassociated (straight).
Bytes encodeTiffWithAlpha(const Picture& picture, bool associated);
// Inserts an EXIF segment carrying the orientation right after the start marker.
Bytes withExifOrientation(const Bytes& jpeg, int orientation);

// Headers that claim a picture of the given size with almost no pixel data behind them.
Bytes pngHeaderClaiming(uint32_t width, uint32_t height);
Bytes bmpHeaderClaiming(int32_t width, int32_t height);
Bytes pnmHeaderClaiming(uint32_t width, uint32_t height);
Bytes gifHeaderClaiming(uint16_t width, uint16_t height);
Bytes tiffHeaderClaiming(uint32_t width, uint32_t height);
Bytes webpHeaderClaiming(uint32_t width, uint32_t height);
Bytes jpegClaiming(uint16_t width, uint16_t height);

// OpenEXR headers made by hand: attributes (name, type, value) in order, then the header's end and `padding`
// zero bytes where pixels would be. version is 2 with any flags (0x200 tiled, 0x400 long names, 0x800 deep,
// 0x1000 multi-part).
struct ExrAttribute {
  std::string name, type;
  Bytes value;
};
Bytes exrFile(uint32_t version, const std::vector<ExrAttribute>& attributes, size_t padding);
// A box2i attribute (dataWindow, displayWindow) from x0, y0 to x1, y1 inclusive.
ExrAttribute exrBox(const char* name, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// What OpenEXR requires of a scan-line picture of width x height: float channels of the names in `channels`
// (one letter each), no compression, data and display windows and the rest.
std::vector<ExrAttribute> exrAttributes(int32_t width, int32_t height, const std::string& channels = "ABGR");

// A file in a fresh temporary folder that disappears with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::string write(const std::string& name, const Bytes& bytes) const;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace imageio_test
