#include "kits/imageio/OpenCvDecoder.h"

#include "kits/imageio/DecodeSupport.h"
#include "kits/imageio/OpenCvCodecs.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>  // the flags only: the codecs are loaded on first use
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <cstring>
#include <new>

namespace imageio {
namespace {

// OpenCV reads EXR only when asked to through its environment, and reads the setting once, at its first EXR
// file. Set before main, while the process has one thread; a value the user set is kept (0 turns EXR off).
struct EnableOpenExr {
  EnableOpenExr() { setenv("OPENCV_IO_ENABLE_OPENEXR", "1", 0); }
} enableOpenExr;

uint32_t bigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
int32_t littleEndian32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// A raw JPEG 2000 codestream: the image size from its SIZ segment, which must follow the start marker.
bool codestreamSize(const ByteSource& src, uint64_t at, long long& width, long long& height) {
  uint8_t siz[4 + 4 + 4 + 16];
  if (!src.read(at, siz, sizeof siz)) return false;
  if (siz[0] != 0xff || siz[1] != 0x4f || siz[2] != 0xff || siz[3] != 0x51) return false;
  // Lsiz, Rsiz, then Xsiz, Ysiz, XOsiz, YOsiz.
  const uint8_t* p = siz + 8;
  width = (long long)bigEndian32(p) - bigEndian32(p + 8);
  height = (long long)bigEndian32(p + 4) - bigEndian32(p + 12);
  return true;
}

// The JP2 file format: the image header box inside the header superbox.
bool jp2Size(const ByteSource& src, long long& width, long long& height) {
  uint64_t at = 0, end = src.size();
  bool inHeader = false;
  while (at + 8 <= end) {
    uint8_t box[16];
    if (!src.read(at, box, 8)) return false;
    uint64_t length = bigEndian32(box);
    uint64_t headerLength = 8;
    if (length == 1) {
      if (!src.read(at + 8, box + 8, 8)) return false;
      length = uint64_t(bigEndian32(box + 8)) << 32 | bigEndian32(box + 12);
      headerLength = 16;
    } else if (length == 0) {
      length = end - at;
    }
    if (length < headerLength || length > end - at) return false;
    if (std::memcmp(box + 4, "jp2h", 4) == 0 && !inHeader) {
      inHeader = true;
      end = at + length;
      at += headerLength;
      continue;
    }
    if (inHeader && std::memcmp(box + 4, "ihdr", 4) == 0) {
      uint8_t ihdr[8];
      if (length < headerLength + 8 || !src.read(at + headerLength, ihdr, sizeof ihdr)) return false;
      height = bigEndian32(ihdr);
      width = bigEndian32(ihdr + 4);
      return true;
    }
    at += length;
  }
  return false;
}

// OpenEXR: the data window among the header's attributes (name, type, size, value; an empty name ends them).
bool exrSize(const ByteSource& src, long long& width, long long& height) {
  constexpr size_t kMaxText = 256;
  uint64_t at = 8;  // magic number and version
  auto readText = [&](std::string& text) {
    text.clear();
    char c = 0;
    while (src.read(at++, &c, 1)) {
      if (c == '\0') return true;
      if (text.size() == kMaxText) return false;
      text.push_back(c);
    }
    return false;
  };
  std::string name, type;
  for (;;) {
    if (!readText(name)) return false;
    if (name.empty()) return false;  // the header ended without a data window
    if (!readText(type)) return false;
    uint8_t sizeBytes[4];
    if (!src.read(at, sizeBytes, 4)) return false;
    at += 4;
    const int32_t size = littleEndian32(sizeBytes);
    if (size < 0) return false;
    if (name == "dataWindow") {
      uint8_t box[16];
      if (type != "box2i" || size != 16 || !src.read(at, box, sizeof box)) return false;
      width = (long long)littleEndian32(box + 8) - littleEndian32(box) + 1;
      height = (long long)littleEndian32(box + 12) - littleEndian32(box + 4) + 1;
      return true;
    }
    at += uint64_t(size);
  }
}

bool headerSize(const ByteSource& src, ImageFormat format, long long& width, long long& height) {
  switch (format) {
    case ImageFormat::Jp2: return jp2Size(src, width, height) || codestreamSize(src, 0, width, height);
    case ImageFormat::Exr: return exrSize(src, width, height);
    default: return false;
  }
}

// Any sample depth OpenCV hands back, brought to 8 bits.
bool toEightBits(const cv::Mat& decoded, cv::Mat& eight) {
  switch (decoded.depth()) {
    case CV_8U: eight = decoded; return true;
    case CV_16U: decoded.convertTo(eight, CV_8U, 1.0 / 257.0); return true;
    // Scene values: 1.0 is white; brighter clips, negative and not-a-number values are black.
    case CV_32F:
    case CV_64F: decoded.convertTo(eight, CV_8U, 255.0); return true;
    default: return false;
  }
}

}  // namespace

bool openCvStoredSize(const ByteSource& src, ImageFormat format, int& width, int& height, std::string& error) {
  long long w = 0, h = 0;
  if (!headerSize(src, format, w, h)) {
    error = "damaged image header";
    return false;
  }
  if (!acceptImageSize(w, h, src.size(), error)) return false;
  width = int(w);
  height = int(h);
  return true;
}

bool decodeWithOpenCv(const uint8_t* data, size_t size, ImageFormat format, Bitmap& out, std::string& error) {
  int width = 0, height = 0;
  if (!openCvStoredSize(MemoryByteSource(data, size), format, width, height, error)) return false;
  try {
    const cv::Mat encoded(1, int(size), CV_8U, const_cast<uint8_t*>(data));
    cv::Mat decoded;
    std::string why;
    if (!openCvDecode(encoded, cv::IMREAD_UNCHANGED, decoded, why)) {
      error = "cannot decode the image: " + why;
      return false;
    }
    if (decoded.empty()) {
      error = "damaged image data";
      return false;
    }
    if (decoded.cols != width || decoded.rows != height) {
      error = "image data does not match its header";
      return false;
    }
    cv::Mat eight;
    if (!toEightBits(decoded, eight)) {
      error = "unsupported sample type";
      return false;
    }
    Bitmap bitmap;
    bitmap.rgba.resize(size_t(width) * size_t(height) * 4);
    cv::Mat rgba(height, width, CV_8UC4, bitmap.rgba.data());
    switch (eight.channels()) {
      case 1: cv::cvtColor(eight, rgba, cv::COLOR_GRAY2RGBA); break;
      case 3: cv::cvtColor(eight, rgba, cv::COLOR_BGR2RGBA); break;
      case 4: cv::cvtColor(eight, rgba, cv::COLOR_BGRA2RGBA); break;
      default:
        error = "unsupported number of colour channels";
        return false;
    }
    if (rgba.data != bitmap.rgba.data()) {
      error = "decoder produced an unexpected pixel layout";
      return false;
    }
    bitmap.width = width;
    bitmap.height = height;
    out = std::move(bitmap);
    return true;
  } catch (const cv::Exception& e) {
    error = std::string("cannot decode the image: ") + e.err;
  } catch (const std::bad_alloc&) {
    error = "not enough memory for the image";
  }
  return false;
}

}  // namespace imageio
