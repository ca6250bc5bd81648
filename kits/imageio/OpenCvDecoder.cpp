#include "kits/imageio/OpenCvDecoder.h"

#include "kits/imageio/DecodeSupport.h"
#include "kits/imageio/ExrHeader.h"
#include "kits/imageio/OpenCvCodecs.h"

#include <sys/mman.h>
#include <unistd.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>  // the flags only: the codecs are loaded on first use
#include <opencv2/imgproc.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace imageio {
namespace {

uint32_t bigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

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

// What a decode through OpenCV will take: the picture's size and the memory the decode needs in all.
struct OpenCvPlan {
  long long width = 0, height = 0;
  unsigned long long bytes = 0;
};

// JPEG 2000: OpenJPEG's 32-bit samples, OpenCV's picture of up to 16-bit samples, the 8-bit copy and the RGBA
// result, for up to four components; and the encoded bytes.
constexpr unsigned long long kJp2BytesPerPixel = 16 + 8 + 4 + 4;
// OpenEXR: OpenCV's float picture of up to four channels, the 8-bit copy and the RGBA result; OpenEXR's own
// block of stored pixels, its decompressed copy and the compressor's buffer; and the encoded bytes twice (read
// in, and the file OpenCV reads them from).
constexpr unsigned long long kExrBytesPerPixel = 16 + 4 + 4;
constexpr unsigned long long kExrBlockCopies = 3;

bool planOpenCvDecode(const ByteSource& src, ImageFormat format, OpenCvPlan& plan, std::string& error) {
  long long w = 0, h = 0;
  unsigned long long bytes = 0;
  if (format == ImageFormat::Exr) {
    ExrHeader header;
    if (!readExrHeader(src, header, error)) return false;
    w = header.width;
    h = header.height;
    if (!acceptImageSize(w, h, src.size(), error)) return false;
    bytes = (unsigned long long)(w * h) * kExrBytesPerPixel +
            kExrBlockCopies * header.blockPixels * header.bytesPerPixel + 2 * src.size();
  } else if (format == ImageFormat::Jp2) {
    if (!jp2Size(src, w, h) && !codestreamSize(src, 0, w, h)) {
      error = "damaged image header";
      return false;
    }
    if (!acceptImageSize(w, h, src.size(), error)) return false;
    bytes = (unsigned long long)(w * h) * kJp2BytesPerPixel + src.size();
  } else {
    error = "not a format read through OpenCV";
    return false;
  }
  if (bytes > kMaxDecodeBytes) {
    error = std::string(kNeedsTooMuchMemory) + " (" + std::to_string(w) + "x" + std::to_string(h) + " pixels)";
    return false;
  }
  plan = {w, h, bytes};
  return true;
}

// OpenCV reads OpenEXR only from a file: given bytes it writes them to the temporary folder first, where a
// crash leaves a copy of the photo and an unwritable folder fails the decode. A file in memory, gone with the
// process, stands in for it.
bool readExrFromMemory(const uint8_t* data, size_t size, cv::Mat& decoded, std::string& error) {
  const int fd = memfd_create("quellane-openexr", MFD_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot hold the picture for decoding: ") + std::strerror(errno);
    return false;
  }
  bool ok = true;
  for (size_t done = 0; ok && done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = std::string("cannot hold the picture for decoding: ") + std::strerror(errno);
      ok = false;
    } else {
      done += size_t(n);
    }
  }
  if (ok) ok = openCvRead("/proc/self/fd/" + std::to_string(fd), cv::IMREAD_UNCHANGED, decoded, error);
  ::close(fd);
  return ok;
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

bool needsTooMuchMemory(const std::string& error) { return error.find(kNeedsTooMuchMemory) != std::string::npos; }

bool openCvStoredSize(const ByteSource& src, ImageFormat format, int& width, int& height, std::string& error) {
  OpenCvPlan plan;
  if (!planOpenCvDecode(src, format, plan, error)) return false;
  width = int(plan.width);
  height = int(plan.height);
  return true;
}

bool decodeWithOpenCv(const uint8_t* data, size_t size, ImageFormat format, Bitmap& out, std::string& error) {
  OpenCvPlan plan;
  if (!planOpenCvDecode(MemoryByteSource(data, size), format, plan, error)) return false;
  const int width = int(plan.width), height = int(plan.height);
  try {
    cv::Mat decoded;
    std::string why;
    const bool read = format == ImageFormat::Exr
                          ? readExrFromMemory(data, size, decoded, why)
                          : openCvDecode(cv::Mat(1, int(size), CV_8U, const_cast<uint8_t*>(data)), cv::IMREAD_UNCHANGED,
                                         decoded, why);
    if (!read) {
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
    decoded.release();  // the deep picture is not needed beside the RGBA one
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
