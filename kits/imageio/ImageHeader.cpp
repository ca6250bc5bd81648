#include "kits/imageio/ImageHeader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <vector>

namespace imageio {
namespace {

constexpr uint16_t kTagImageWidth = 0x0100;
constexpr uint16_t kTagImageLength = 0x0101;
constexpr uint16_t kTagOrientation = 0x0112;
constexpr uint16_t kTypeByte = 1;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTypeSByte = 6;
constexpr uint16_t kTypeSShort = 8;
constexpr uint16_t kTypeSLong = 9;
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
  // The single value of a 12-byte directory entry of one of the six integer types, sign kept; false for a
  // count other than one or any other type. A single value sits left-justified in the value field.
  bool integer(const uint8_t* entry, int64_t& value) const {
    if (u32(entry + 4) != 1) return false;
    const uint8_t* v = entry + 8;
    switch (u16(entry + 2)) {
      case kTypeByte:
        value = v[0];
        return true;
      case kTypeSByte:
        value = int8_t(v[0]);
        return true;
      case kTypeShort:
        value = u16(v);
        return true;
      case kTypeSShort:
        value = int16_t(u16(v));
        return true;
      case kTypeLong:
        value = u32(v);
        return true;
      case kTypeSLong:
        value = int32_t(u32(v));
        return true;
      default:
        return false;
    }
  }

 private:
  const ByteSource& src_;
  uint64_t base_;
  uint64_t length_;
  bool little_ = true;
};

}  // namespace

bool readTiffHeader(const ByteSource& src, uint64_t base, uint64_t length, TiffHeader& out) {
  // The rules of the TIFF decoder (libtiff), so that the size told here is the size decoded: the first of
  // duplicated tags counts; width and length are single integers of any of the six integer types and must be
  // positive; an orientation that is not a single integer from 1 to 8 is no orientation.
  TiffReader reader(src, base, length);
  uint32_t directory = 0;
  if (!reader.begin(directory)) return false;
  uint8_t countBytes[2];
  if (!reader.bytes(directory, countBytes, 2)) return false;
  unsigned count = reader.u16(countBytes);
  if (count > kMaxDirectoryEntries) return false;
  bool widthSeen = false, heightSeen = false, orientationSeen = false;
  int64_t width = 0, height = 0;
  TiffHeader header;
  for (unsigned i = 0; i < count; ++i) {
    uint8_t entry[12];
    if (!reader.bytes(uint64_t(directory) + 2 + uint64_t(i) * 12, entry, 12)) return false;
    const uint16_t tag = reader.u16(entry);
    int64_t value = 0;
    if (tag == kTagImageWidth && !widthSeen) {
      widthSeen = true;
      if (!reader.integer(entry, value)) return false;
      width = value;
    } else if (tag == kTagImageLength && !heightSeen) {
      heightSeen = true;
      if (!reader.integer(entry, value)) return false;
      height = value;
    } else if (tag == kTagOrientation && !orientationSeen) {
      orientationSeen = true;
      if (reader.integer(entry, value) && value >= 1 && value <= 8) header.orientation = int(value);
    }
  }
  if (width <= 0 || height <= 0 || width > 0x7fffffff || height > 0x7fffffff) return false;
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

namespace {
// The orientation an "Exif" block sets by the JPEG decoder's rules (gdk-pixbuf): every orientation entry of
// the first directory that is a single SHORT or SLONG counts, the last one wins, and a value above 8 clears
// it (0). Entries are read until the block ends; `orientation` keeps its value when the block sets none.
void exifBlockOrientation(const ByteSource& src, uint64_t base, uint64_t length, int& orientation) {
  TiffReader reader(src, base, length);
  uint32_t directory = 0;
  if (!reader.begin(directory)) return;
  uint8_t countBytes[2];
  if (!reader.bytes(directory, countBytes, 2)) return;
  const unsigned count = std::min(unsigned(reader.u16(countBytes)), kMaxDirectoryEntries);
  for (unsigned i = 0; i < count; ++i) {
    uint8_t entry[12];
    if (!reader.bytes(uint64_t(directory) + 2 + uint64_t(i) * 12, entry, 12)) return;
    const uint16_t type = reader.u16(entry + 2);
    if (reader.u16(entry) != kTagOrientation || reader.u32(entry + 4) != 1) continue;
    uint32_t value = 0;
    if (type == kTypeShort) {
      value = reader.u16(entry + 8);
    } else if (type == kTypeSLong) {
      value = reader.u32(entry + 8);
    } else {
      continue;
    }
    orientation = value <= 8 ? int(value) : 0;
  }
}
}  // namespace

int jpegExifOrientation(const ByteSource& src) {
  uint8_t soi[2];
  if (!src.read(0, soi, 2) || soi[0] != 0xFF || soi[1] != 0xD8) return 1;
  // Every "Exif" segment before the scan data counts, the last setting one winning.
  int orientation = 0;
  uint64_t pos = 2;
  for (;;) {
    uint8_t marker[2];
    if (!src.read(pos, marker, 2) || marker[0] != 0xFF) break;
    if (marker[1] == 0xFF) {  // fill byte before a marker
      ++pos;
      continue;
    }
    pos += 2;
    uint8_t code = marker[1];
    if (code == 0xDA || code == 0xD9) break;                       // scan data or end
    if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;  // markers without a length
    uint8_t lengthBytes[2];
    if (!src.read(pos, lengthBytes, 2)) break;
    uint64_t length = uint64_t(lengthBytes[0]) << 8 | lengthBytes[1];
    if (length < 2) break;
    if (code == 0xE1 && length >= 2 + 6 + 8) {
      uint8_t ident[6];
      if (src.read(pos + 2, ident, 6) && std::memcmp(ident, "Exif\0\0", 6) == 0) {
        exifBlockOrientation(src, pos + 8, length - 8, orientation);
      }
    }
    pos += length;
  }
  return orientation >= 1 ? orientation : 1;
}

bool jpegHasEndOfImage(const ByteSource& src) {
  // Walk the segments to the first scan; in scan data a 0xFF byte is always followed by 0x00 or a restart
  // marker, so an end-of-image marker after it can only be the real end.
  uint64_t pos = 2;
  for (;;) {
    uint8_t marker[2];
    if (!src.read(pos, marker, 2) || marker[0] != 0xFF) return false;
    if (marker[1] == 0xFF) {
      ++pos;
      continue;
    }
    pos += 2;
    if (marker[1] == 0xD9) return false;  // ends before any picture
    if (marker[1] == 0xDA) break;
    if (marker[1] == 0x01 || (marker[1] >= 0xD0 && marker[1] <= 0xD7)) continue;
    uint8_t lengthBytes[2];
    if (!src.read(pos, lengthBytes, 2)) return false;
    pos += uint64_t(lengthBytes[0]) << 8 | lengthBytes[1];
  }
  uint8_t chunk[4096];
  bool previousFF = false;
  for (uint64_t at = pos; at < src.size();) {
    const size_t n = size_t(std::min<uint64_t>(sizeof chunk, src.size() - at));
    if (!src.read(at, chunk, n)) return false;
    for (size_t i = 0; i < n; ++i) {
      if (previousFF && chunk[i] == 0xD9) return true;
      previousFF = chunk[i] == 0xFF;
    }
    at += n;
  }
  return false;
}

namespace {

// The bytes of a source one at a time, read in chunks.
class ByteCursor {
 public:
  explicit ByteCursor(const ByteSource& src) : src_(src) {}
  // The next byte, or -1 at the end.
  int peek() {
    if (at_ >= bufferStart_ + filled_) {
      bufferStart_ = at_;
      filled_ = size_t(std::min<uint64_t>(sizeof buffer_, src_.size() - std::min(at_, src_.size())));
      if (filled_ == 0 || !src_.read(at_, buffer_, filled_)) {
        filled_ = 0;
        return -1;
      }
    }
    return buffer_[at_ - bufferStart_];
  }
  void next() { ++at_; }

 private:
  const ByteSource& src_;
  uint64_t at_ = 0;
  uint64_t bufferStart_ = 0;
  size_t filled_ = 0;
  uint8_t buffer_[4096];
};

// The PNM decoder's (gdk-pixbuf's) white space between its numbers: not the vertical tab, which is read only as
// part of a number (see readPnmHeader).
bool pnmSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

}  // namespace

bool readPnmHeader(const ByteSource& src, int& width, int& height) {
  // By the decoder's rules, so that the size query answers where the decode succeeds and refuses where it
  // fails: white space and comments ('#' to the end of the line, however long) may stand before each number
  // and a comment right after one; the largest sample value, where the format has one, is 1 to 65535; and in
  // the raw formats (P4, P5, P6) the last number is followed by exactly one white space byte, then the pixels.
  // The decoder takes each number as the text up to the next white space or comment and reads it as C's
  // strtol does, all of it up to a NUL: vertical tabs may lead it (the only white space strtol skips that can
  // be inside such a text), then a plus sign, then the digits.
  ByteCursor in(src);
  if (in.peek() != 'P') return false;
  in.next();
  const int kind = in.peek() - '0';
  if (kind < 1 || kind > 6) return false;
  in.next();
  const int count = kind == 1 || kind == 4 ? 2 : 3;
  const bool raw = kind >= 4;
  long long values[3] = {0, 0, 0};
  for (int k = 0; k < count; ++k) {
    for (int c = in.peek(); pnmSpace(c) || c == '#'; c = in.peek()) {
      if (c == '#') {
        while (in.peek() >= 0 && in.peek() != '\n') in.next();
      } else {
        in.next();
      }
    }
    long long v = 0;
    // A NUL ends the text the decoder reads as a string: at the start it reads 0, after the digits it reads
    // them; whatever follows up to the white space or comment is not read.
    if (in.peek() != 0) {
      while (in.peek() == '\v') in.next();
      if (in.peek() == '+') in.next();
      if (!std::isdigit(in.peek())) return false;
      for (int c = in.peek(); std::isdigit(c); c = in.peek()) {
        v = v * 10 + (c - '0');
        if (v > std::numeric_limits<int>::max()) return false;
        in.next();
      }
    }
    if (in.peek() == 0) {
      for (int c = in.peek(); c >= 0 && !pnmSpace(c) && c != '#'; c = in.peek()) in.next();
    }
    const int after = in.peek();
    const bool last = k == count - 1;
    if (!(pnmSpace(after) || (after == '#' && !(raw && last)))) return false;
    values[k] = v;
  }
  if (count == 3 && (values[2] < 1 || values[2] > 65535)) return false;
  width = int(values[0]);
  height = int(values[1]);
  return width > 0 && height > 0;
}

}  // namespace imageio

namespace imageio {

namespace {

// The integers of a directory entry of SHORT or LONG values, at most `most` of them; false for another type,
// more values, or values outside the file.
bool integers(const TiffReader& reader, const uint8_t* entry, size_t most, std::vector<uint32_t>& out) {
  const uint16_t type = reader.u16(entry + 2);
  const uint32_t count = reader.u32(entry + 4);
  if ((type != kTypeShort && type != kTypeLong) || count == 0 || count > most) return false;
  const size_t width = type == kTypeShort ? 2 : 4;
  std::vector<uint8_t> bytes(size_t(count) * width);
  if (bytes.size() <= 4) {
    std::memcpy(bytes.data(), entry + 8, bytes.size());
  } else if (!reader.bytes(reader.u32(entry + 8), bytes.data(), bytes.size())) {
    return false;
  }
  out.resize(count);
  for (size_t i = 0; i < count; ++i) out[i] = width == 2 ? reader.u16(&bytes[i * 2]) : reader.u32(&bytes[i * 4]);
  return true;
}

// What a first directory shows of its picture.
struct FirstImage {
  int64_t width = 0, height = 0;
  int64_t photometric = -1, compression = 1, samples = 1, subfileType = 0, rowsPerStrip = -1;
  std::vector<uint32_t> bits{1}, offsets, byteCounts;
  bool tiled = false, unreadable = false;
};

// An ordinary complete picture, as any TIFF reader shows it: full resolution, white- or black-is-zero grey,
// RGB or a palette, of 1 to 16 bits a sample, stored without compression or by one of the TIFF decoder's
// own, every strip or tile inside the file and, stored plainly, all its rows there. A camera's raw data is
// none of these: sensor samples of 10 to 14 bits, a maker's own compression, or a small preview first.
bool ordinaryPicture(const FirstImage& f, uint64_t fileBytes) {
  if (f.unreadable || f.width <= 0 || f.height <= 0 || (f.subfileType & 1) != 0) return false;
  const bool rgb = f.photometric == 2;
  if (f.photometric < 0 || f.photometric > 3) return false;
  if (f.samples < (rgb ? 3 : 1) || f.samples > (rgb ? 4 : 2)) return false;
  if (f.bits.size() != size_t(f.samples) && f.bits.size() != 1) return false;
  for (uint32_t b : f.bits) {
    if (b != f.bits[0] || (b != 1 && b != 2 && b != 4 && b != 8 && b != 16)) return false;
  }
  switch (f.compression) {
    case 1: case 5: case 7: case 8: case 32773: case 32946: break;
    default: return false;
  }
  if (f.offsets.empty() || f.offsets.size() != f.byteCounts.size()) return false;
  uint64_t stored = 0;
  for (size_t i = 0; i < f.offsets.size(); ++i) {
    if (uint64_t(f.offsets[i]) + f.byteCounts[i] > fileBytes) return false;
    stored += f.byteCounts[i];
  }
  if (f.compression != 1 || f.tiled) return true;
  const uint64_t rowBytes = (uint64_t(f.width) * uint64_t(f.samples) * f.bits[0] + 7) / 8;
  return stored >= rowBytes * uint64_t(f.height);
}

}  // namespace

bool tiffCutShort(const ByteSource& src) {
  constexpr uint16_t kTagStripOffsets = 0x0111, kTagStripByteCounts = 0x0117;
  constexpr uint16_t kTagTileOffsets = 0x0144, kTagTileByteCounts = 0x0145;
  constexpr size_t kMostParts = 1 << 20;
  const uint64_t fileBytes = src.size();
  TiffReader reader(src, 0, fileBytes);
  uint32_t directory = 0;
  if (!reader.begin(directory)) return false;
  uint8_t countBytes[2];
  if (!reader.bytes(directory, countBytes, 2)) return true;
  const unsigned count = reader.u16(countBytes);
  if (count > kMaxDirectoryEntries) return false;
  if (uint64_t(directory) + 2 + uint64_t(count) * 12 > fileBytes) return true;
  std::vector<uint32_t> offsets, byteCounts;
  for (unsigned i = 0; i < count; ++i) {
    uint8_t entry[12];
    if (!reader.bytes(uint64_t(directory) + 2 + uint64_t(i) * 12, entry, 12)) return false;
    const uint16_t tag = reader.u16(entry);
    std::vector<uint32_t>* values = tag == kTagStripOffsets || tag == kTagTileOffsets        ? &offsets
                                    : tag == kTagStripByteCounts || tag == kTagTileByteCounts ? &byteCounts
                                                                                              : nullptr;
    if (values == nullptr) continue;
    // SHORT or LONG values, stored after the entry when they do not fit in it.
    const uint64_t bytes = uint64_t(reader.u16(entry + 2) == kTypeShort ? 2 : 4) * reader.u32(entry + 4);
    if (bytes > 4 && uint64_t(reader.u32(entry + 8)) + bytes > fileBytes) return true;
    integers(reader, entry, kMostParts, *values);
  }
  for (size_t i = 0; i < std::min(offsets.size(), byteCounts.size()); ++i) {
    if (byteCounts[i] > 0 && uint64_t(offsets[i]) + byteCounts[i] > fileBytes) return true;
  }
  return false;
}

TiffContent tiffContent(const ByteSource& src) {
  constexpr uint16_t kTagSubfileType = 0x00fe, kTagCompression = 0x0103, kTagPhotometric = 0x0106;
  constexpr uint16_t kTagMake = 0x010f, kTagStripOffsets = 0x0111, kTagSamples = 0x0115, kTagBits = 0x0102;
  constexpr uint16_t kTagStripByteCounts = 0x0117, kTagTileOffsets = 0x0144, kTagTileByteCounts = 0x0145;
  constexpr uint16_t kTagSubDirectories = 0x014a, kTagDngVersion = 0xc612, kTagDngPrivateData = 0xc634;
  constexpr int64_t kColourFilterArray = 32803, kLinearRaw = 34892;
  // Past this many strips or tiles a first picture is not judged: the camera raw decoder is asked first.
  constexpr size_t kMostParts = 1 << 16;
  TiffReader reader(src, 0, src.size());
  uint32_t directory = 0;
  uint8_t countBytes[2];
  if (!reader.begin(directory) || !reader.bytes(directory, countBytes, 2)) return TiffContent::Picture;
  const unsigned count = reader.u16(countBytes);
  if (count > kMaxDirectoryEntries) return TiffContent::Picture;
  bool make = false, subDirectories = false;
  FirstImage first;
  for (unsigned i = 0; i < count; ++i) {
    uint8_t entry[12];
    if (!reader.bytes(uint64_t(directory) + 2 + uint64_t(i) * 12, entry, 12)) return TiffContent::Picture;
    const uint16_t tag = reader.u16(entry);
    int64_t value = 0;
    // A DNG says so; Sony keeps its raw data's keys in the DNG private-data tag; raw sensor data in the first
    // directory is raw whoever wrote it.
    if (tag == kTagDngVersion || tag == kTagDngPrivateData) return TiffContent::CameraRaw;
    if (tag == kTagPhotometric && reader.integer(entry, value) &&
        (value == kColourFilterArray || value == kLinearRaw)) {
      return TiffContent::CameraRaw;
    }
    make = make || tag == kTagMake;
    subDirectories = subDirectories || tag == kTagSubDirectories;
    int64_t* single = tag == kTagImageWidth    ? &first.width
                      : tag == kTagImageLength ? &first.height
                      : tag == kTagPhotometric ? &first.photometric
                      : tag == kTagCompression ? &first.compression
                      : tag == kTagSamples     ? &first.samples
                      : tag == kTagSubfileType ? &first.subfileType
                                               : nullptr;
    if (single != nullptr) {
      if (!reader.integer(entry, *single)) first.unreadable = true;
    } else if (tag == kTagBits) {
      first.unreadable |= !integers(reader, entry, 4, first.bits);
    } else if (tag == kTagStripOffsets || tag == kTagTileOffsets) {
      first.unreadable |= !integers(reader, entry, kMostParts, first.offsets);
      first.tiled = tag == kTagTileOffsets;
    } else if (tag == kTagStripByteCounts || tag == kTagTileByteCounts) {
      first.unreadable |= !integers(reader, entry, kMostParts, first.byteCounts);
    }
  }
  // A maker's name with further images under the first is how raw files are written, and also ordinary
  // TIFFs from scanners and cameras: a first image that is a whole picture of its own is one of the latter.
  if (!make || !subDirectories || ordinaryPicture(first, src.size())) return TiffContent::Picture;
  return TiffContent::PerhapsCameraRaw;
}

}  // namespace imageio
