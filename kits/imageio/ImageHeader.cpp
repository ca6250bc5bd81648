#include "kits/imageio/ImageHeader.h"

#include <cstring>

namespace imageio {
namespace {

constexpr uint16_t kTagImageWidth = 0x0100;
constexpr uint16_t kTagImageLength = 0x0101;
constexpr uint16_t kTagOrientation = 0x0112;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
// A directory of more entries than this is damage, not an image.
constexpr unsigned kMaxDirectoryEntries = 4096;

// A window of the source holding one TIFF structure, with its byte order.
class TiffReader {
 public:
  TiffReader(const ByteSource& src, uint64_t base, uint64_t length) : src_(src), base_(base), length_(length) {}

  bool begin(uint32_t& firstDirectory) {
    uint8_t head[8];
    if (!bytes(0, head, 8)) return false;
    if (head[0] == 'I' && head[1] == 'I') {
      little_ = true;
    } else if (head[0] == 'M' && head[1] == 'M') {
      little_ = false;
    } else {
      return false;
    }
    if (u16(head + 2) != 42) return false;
    firstDirectory = u32(head + 4);
    return true;
  }

  bool bytes(uint64_t offset, uint8_t* dst, size_t n) const {
    if (offset > length_ || n > length_ - offset) return false;
    return src_.read(base_ + offset, dst, n);
  }
  uint16_t u16(const uint8_t* p) const {
    return little_ ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[0] << 8 | p[1]);
  }
  uint32_t u32(const uint8_t* p) const {
    return little_ ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                   : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
  }

 private:
  const ByteSource& src_;
  uint64_t base_;
  uint64_t length_;
  bool little_ = true;
};

}  // namespace

bool readTiffHeader(const ByteSource& src, uint64_t base, uint64_t length, TiffHeader& out) {
  TiffReader reader(src, base, length);
  uint32_t directory = 0;
  if (!reader.begin(directory)) return false;
  uint8_t countBytes[2];
  if (!reader.bytes(directory, countBytes, 2)) return false;
  unsigned count = reader.u16(countBytes);
  if (count > kMaxDirectoryEntries) return false;
  TiffHeader header;
  uint32_t width = 0, height = 0;
  for (unsigned i = 0; i < count; ++i) {
    uint8_t entry[12];
    if (!reader.bytes(uint64_t(directory) + 2 + uint64_t(i) * 12, entry, 12)) return false;
    uint16_t tag = reader.u16(entry);
    uint16_t type = reader.u16(entry + 2);
    uint32_t n = reader.u32(entry + 4);
    if (n != 1 || (type != kTypeShort && type != kTypeLong)) continue;
    // A single value sits left-justified in the entry's value field.
    uint32_t value = type == kTypeShort ? reader.u16(entry + 8) : reader.u32(entry + 8);
    if (tag == kTagImageWidth) width = value;
    if (tag == kTagImageLength) height = value;
    if (tag == kTagOrientation && value >= 1 && value <= 8) header.orientation = int(value);
  }
  if (width > 0x7fffffffu || height > 0x7fffffffu) return false;
  header.width = int(width);
  header.height = int(height);
  out = header;
  return true;
}

bool plausibleBmpHeader(const ByteSource& src) {
  uint8_t head[18];
  if (!src.read(0, head, sizeof head)) return false;
  auto u32 = [](const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  };
  const uint32_t pixelsAt = u32(head + 10);
  const uint32_t infoSize = u32(head + 14);
  // From the 12-byte core header to the 124-byte fifth version; the pixels start inside the file.
  return infoSize >= 12 && infoSize <= 124 && pixelsAt >= 14 + infoSize && pixelsAt <= src.size();
}

int jpegExifOrientation(const ByteSource& src) {
  uint8_t soi[2];
  if (!src.read(0, soi, 2) || soi[0] != 0xFF || soi[1] != 0xD8) return 1;
  uint64_t pos = 2;
  for (;;) {
    uint8_t marker[2];
    if (!src.read(pos, marker, 2) || marker[0] != 0xFF) return 1;
    if (marker[1] == 0xFF) {  // fill byte before a marker
      ++pos;
      continue;
    }
    pos += 2;
    uint8_t code = marker[1];
    if (code == 0xDA || code == 0xD9) return 1;  // scan data or end: no EXIF came before it
    if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;  // markers without a length
    uint8_t lengthBytes[2];
    if (!src.read(pos, lengthBytes, 2)) return 1;
    uint64_t length = uint64_t(lengthBytes[0]) << 8 | lengthBytes[1];
    if (length < 2) return 1;
    if (code == 0xE1 && length >= 2 + 6 + 8) {
      uint8_t ident[6];
      if (src.read(pos + 2, ident, 6) && std::memcmp(ident, "Exif\0\0", 6) == 0) {
        TiffHeader header;
        // The EXIF block has no image size of its own; only the orientation is wanted here.
        if (readTiffHeader(src, pos + 8, length - 8, header)) return header.orientation;
        return 1;
      }
    }
    pos += length;
  }
}

}  // namespace imageio
