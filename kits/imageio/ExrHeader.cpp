#include "kits/imageio/ExrHeader.h"

#include "kits/imageio/ImageDecoder.h"

#include <algorithm>
#include <set>

namespace imageio {
namespace {

constexpr uint32_t kMagic = 20000630;
constexpr uint32_t kTiledFlag = 0x200;
constexpr uint32_t kLongNamesFlag = 0x400;
constexpr uint32_t kNonImageFlag = 0x800;  // deep data
constexpr uint32_t kMultiPartFlag = 0x1000;
// OpenEXR's limits on names: attribute names of 31 bytes (255 with long names), type and channel names of 255.
constexpr size_t kShortName = 31;
constexpr size_t kLongName = 255;
// A header of more attributes or channels than this is damage, not a picture.
constexpr int kMaxAttributes = 1024;
constexpr int kMaxChannels = 1024;

uint32_t little32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Scan lines a block of each compression holds (none, RLE, ZIPS, ZIP, PIZ, PXR24, B44, B44A, DWAA, DWAB).
constexpr int kLinesPerBlock[] = {1, 1, 1, 16, 32, 16, 32, 32, 32, 256};

class Reader {
 public:
  explicit Reader(const ByteSource& src) : src_(src) {}
  uint64_t at = 0;

  bool text(size_t longest, std::string& out) {
    out.clear();
    char c = 0;
    while (src_.read(at, &c, 1)) {
      ++at;
      if (c == '\0') return true;
      if (out.size() == longest) return false;
      out.push_back(c);
    }
    return false;
  }
  bool bytes(void* dst, size_t n) {
    if (!src_.read(at, dst, n)) return false;
    at += n;
    return true;
  }
  bool u32(uint32_t& v) {
    uint8_t b[4];
    if (!bytes(b, 4)) return false;
    v = little32(b);
    return true;
  }

 private:
  const ByteSource& src_;
};

bool refuse(std::string& error, const std::string& why) {
  error = why;
  return false;
}

// The channel list: name, pixel type (0 unsigned int, 1 half, 2 float), linear flag, three reserved bytes, x and
// y sampling; an empty name ends it. Adds the bytes a pixel of all channels takes.
bool readChannels(const ByteSource& src, uint64_t from, uint64_t size, uint64_t& bytesPerPixel) {
  Reader r(src);
  r.at = from;
  std::set<std::string> names;
  std::string name;
  bytesPerPixel = 0;
  for (int n = 0;; ++n) {
    if (n > kMaxChannels || !r.text(kLongName, name)) return false;
    if (name.empty()) break;
    uint8_t rest[16];
    if (!r.bytes(rest, sizeof rest) || !names.insert(name).second) return false;
    const uint32_t type = little32(rest);
    const int32_t xSampling = int32_t(little32(rest + 8));
    const int32_t ySampling = int32_t(little32(rest + 12));
    if (type > 2 || xSampling < 1 || ySampling < 1) return false;
    bytesPerPixel += type == 1 ? 2 : 4;
  }
  return r.at == from + size && !names.empty();
}

}  // namespace

bool readExrHeader(const ByteSource& src, ExrHeader& out, std::string& error) {
  const std::string damaged = "damaged image header";
  Reader r(src);
  uint32_t magic = 0, version = 0;
  if (!r.u32(magic) || magic != kMagic || !r.u32(version)) return refuse(error, damaged);
  const uint32_t flags = version & ~0xffu;
  if ((version & 0xff) != 2 || (flags & ~(kTiledFlag | kLongNamesFlag | kNonImageFlag | kMultiPartFlag)) != 0) {
    return refuse(error, "OpenEXR file of an unknown version");
  }
  if (flags & (kNonImageFlag | kMultiPartFlag)) {
    return refuse(error, "multi-part or deep OpenEXR files cannot be opened");
  }
  const bool tiled = (flags & kTiledFlag) != 0;
  const size_t longestName = (flags & kLongNamesFlag) ? kLongName : kShortName;

  std::set<std::string> seen;
  bool haveWindow = false, haveChannels = false, haveCompression = false, haveTiles = false;
  long long width = 0, height = 0;
  uint64_t bytesPerPixel = 0;
  int linesPerBlock = 0;
  uint64_t tileWidth = 0, tileHeight = 0;
  std::string name, type;
  for (int n = 0;; ++n) {
    if (n > kMaxAttributes || !r.text(longestName, name)) return refuse(error, damaged);
    if (name.empty()) break;
    uint32_t size = 0;
    if (!r.text(kLongName, type) || !r.u32(size) || int32_t(size) < 0) return refuse(error, damaged);
    // OpenEXR lets a later copy of an attribute replace an earlier one: which one a reader takes is not certain.
    if (!seen.insert(name).second) return refuse(error, "OpenEXR header repeats its \"" + name + "\" attribute");
    const uint64_t value = r.at;
    if (name == "dataWindow") {
      uint8_t box[16];
      if (type != "box2i" || size != 16 || !r.bytes(box, sizeof box)) return refuse(error, damaged);
      width = (long long)int32_t(little32(box + 8)) - int32_t(little32(box)) + 1;
      height = (long long)int32_t(little32(box + 12)) - int32_t(little32(box + 4)) + 1;
      haveWindow = true;
    } else if (name == "channels") {
      if (type != "chlist" || !readChannels(src, value, size, bytesPerPixel)) return refuse(error, damaged);
      haveChannels = true;
    } else if (name == "compression") {
      uint8_t method = 0;
      if (type != "compression" || size != 1 || !r.bytes(&method, 1) || method >= std::size(kLinesPerBlock)) {
        return refuse(error, damaged);
      }
      linesPerBlock = kLinesPerBlock[method];
      haveCompression = true;
    } else if (name == "tiles") {
      uint8_t desc[9];
      if (type != "tiledesc" || size != 9 || !r.bytes(desc, sizeof desc)) return refuse(error, damaged);
      tileWidth = little32(desc);
      tileHeight = little32(desc + 4);
      // Levels: one, mipmap or ripmap; rounding down or up.
      if (tileWidth == 0 || tileHeight == 0 || tileWidth > uint64_t(kMaxImageSide) ||
          tileHeight > uint64_t(kMaxImageSide) || (desc[8] & 0x0f) > 2 || (desc[8] >> 4) > 1) {
        return refuse(error, damaged);
      }
      haveTiles = true;
    } else if (name == "type") {
      // The kinds are short words: a longer one is not read into memory.
      if (type != "string" || size > 32) return refuse(error, "OpenEXR file of an unknown kind");
      std::string kind(size, '\0');
      if (!r.bytes(kind.data(), size)) return refuse(error, damaged);
      if (kind != (tiled ? "tiledimage" : "scanlineimage")) return refuse(error, "OpenEXR file of an unknown kind");
    }
    r.at = value + size;
  }
  if (!haveWindow || !haveChannels || !haveCompression || tiled != haveTiles) return refuse(error, damaged);
  out.width = width;
  out.height = height;
  out.bytesPerPixel = bytesPerPixel;
  const uint64_t rowPixels = uint64_t(std::max(width, 1LL));
  out.blockPixels = tiled ? std::max(tileWidth, rowPixels) * tileHeight : rowPixels * uint64_t(linesPerBlock);
  return true;
}

}  // namespace imageio
