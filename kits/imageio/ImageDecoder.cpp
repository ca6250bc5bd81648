#include "kits/imageio/ImageDecoder.h"

#include "kits/imageio/ByteSource.h"
#include "kits/imageio/CameraRawDecoder.h"
#include "kits/imageio/DecodeSupport.h"
#include "kits/imageio/ImageFormat.h"
#include "kits/imageio/ImageHeader.h"
#include "kits/imageio/OpenCvDecoder.h"
#include "kits/imageio/PictureFile.h"
#include "kits/imageio/PixbufDecoder.h"
#include "kits/imageio/WebpDecoder.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace imageio {
namespace {

// Enough leading bytes to tell every supported format apart.
constexpr size_t kSniffBytes = 16;

// A file cut short, said alike by the size query and the decode of every format.
constexpr const char* kIncomplete = "image data is incomplete";

bool fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

// The format told by the leading bytes and, for a TIFF, its first directory. orTiff: a camera's TIFF that the
// camera raw decoder may read; when it reads no raw photo in it, it is an ordinary TIFF.
struct Sniffed {
  ImageFormat format = ImageFormat::Unknown;
  bool orTiff = false;
};

Sniffed sniff(const ByteSource& src) {
  uint8_t head[kSniffBytes];
  size_t n = size_t(std::min<uint64_t>(src.size(), kSniffBytes));
  if (!src.read(0, head, n)) return {};
  const ImageFormat format = sniffImageFormat(head, n);
  if (format != ImageFormat::Tiff) return {format, false};
  switch (tiffContent(src)) {
    case TiffContent::CameraRaw: return {ImageFormat::CameraRaw, false};
    case TiffContent::PerhapsCameraRaw: return {ImageFormat::CameraRaw, true};
    case TiffContent::Picture: break;
  }
  return {ImageFormat::Tiff, false};
}

bool decodeAs(ImageFormat format, const uint8_t* data, size_t size, Bitmap& decoded, int width, int height,
              std::string& why) {
  const MemoryByteSource src(data, size);
  if (format == ImageFormat::Bmp && !plausibleBmpHeader(src)) {
    why = "damaged BMP header";
    return false;
  }
  // The JPEG decoder fills the rows of a file cut short with grey and calls it a success.
  if (format == ImageFormat::Jpeg && !jpegHasEndOfImage(src)) {
    why = kIncomplete;
    return false;
  }
  DecodeTarget target;
  target.width = width;
  target.height = height;
  if (width > 0 && format == ImageFormat::Jpeg) target.turned = orientationSwapsSides(jpegExifOrientation(src));
  if (width > 0 && format == ImageFormat::Tiff) {
    TiffHeader header;
    target.turned = readTiffHeader(src, 0, src.size(), header) && orientationSwapsSides(header.orientation);
  }
  if (format == ImageFormat::Webp) return decodeWebp(data, size, decoded, why);
  if (pixbufLoaderName(format) == nullptr) return decodeWithOpenCv(data, size, format, decoded, why);
  if (decodeWithPixbuf(data, size, format, decoded, why, target)) return true;
  // The TIFF decoder tells a file cut short from damage no more than by "Failed to load".
  if (format == ImageFormat::Tiff && tiffCutShort(src)) why = kIncomplete;
  return false;
}

// Decodes to the target size (0 x 0: the picture's own size).
bool decodeBytes(const uint8_t* data, size_t size, Bitmap& out, AlphaMode alpha, int width, int height,
                 std::string* error) {
  if (data == nullptr || size == 0) return fail(error, "no image data");
  const Sniffed sniffed = sniff(MemoryByteSource(data, size));
  if (sniffed.format == ImageFormat::Unknown) return fail(error, "unrecognised image format");
  Bitmap decoded;
  std::string why;
  bool ok = false;
  if (sniffed.format == ImageFormat::CameraRaw) {
    const CameraRawAnswer answer = decodeCameraRaw(data, size, decoded, why);
    ok = answer == CameraRawAnswer::Done;
    if (answer == CameraRawAnswer::NotRaw && sniffed.orTiff) {
      ok = decodeAs(ImageFormat::Tiff, data, size, decoded, width, height, why);
    }
  } else {
    ok = decodeAs(sniffed.format, data, size, decoded, width, height, why);
  }
  if (ok && width > 0) ok = scaleBitmap(decoded, width, height, why);
  if (!ok) return fail(error, why);
  finishBitmap(decoded, alpha);
  out = std::move(decoded);
  return true;
}

bool tiffSize(const ByteSource& src, int& w, int& h, int& orientation, std::string& why) {
  // The TIFF loader only reports a size once it has the whole file; the first directory says it at once.
  TiffHeader header;
  if (!readTiffHeader(src, 0, src.size(), header)) {
    // Writers put the directory after the pixels: a file cut short loses it, its header still whole.
    why = tiffCutShort(src) ? kIncomplete : "damaged TIFF header";
    return false;
  }
  if (!acceptImageSize(header.width, header.height, src.size(), why)) return false;
  w = header.width;
  h = header.height;
  orientation = header.orientation;
  return true;
}

// The decode holds the whole file beside the picture it makes: a file that leaves no room in the memory a
// decode may take for the picture's RGBA (of `pixels`, at least one) is refused by its size alone.
bool fileFits(uint64_t fileBytes, long long pixels, std::string& why) {
  const uint64_t picture = uint64_t(std::max(pixels, 1LL)) * 4;
  if (fileBytes <= kMaxDecodeBytes && picture <= kMaxDecodeBytes - fileBytes) return true;
  why = std::string(kNeedsTooMuchMemory) + " (a file of " + std::to_string(fileBytes) + " bytes)";
  return false;
}

// A camera raw photo's header is read from the whole file in memory, as its decode reads it.
CameraRawAnswer rawSize(const ByteSource& src, int& w, int& h, std::string& why) {
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(size_t(src.size()));
  } catch (const std::bad_alloc&) {
    why = "not enough memory to read the file";
    return CameraRawAnswer::Failed;
  }
  if (!src.read(0, bytes.data(), bytes.size())) {
    why = "cannot read the file";
    return CameraRawAnswer::Failed;
  }
  return cameraRawSize(bytes.data(), bytes.size(), w, h, why);
}

bool storedSize(const ByteSource& src, int& w, int& h, int& orientation, std::string& why) {
  const Sniffed sniffed = sniff(src);
  switch (sniffed.format) {
    case ImageFormat::Unknown:
      why = "unrecognised image format";
      return false;
    case ImageFormat::Webp:
      return webpSize(src, w, h, why);
    case ImageFormat::Tiff:
      return tiffSize(src, w, h, orientation, why);
    case ImageFormat::Jp2:
    case ImageFormat::Exr:
      return openCvStoredSize(src, sniffed.format, w, h, why);
    case ImageFormat::CameraRaw: {
      const CameraRawAnswer answer = rawSize(src, w, h, why);
      if (answer == CameraRawAnswer::NotRaw && sniffed.orTiff) return tiffSize(src, w, h, orientation, why);
      return answer == CameraRawAnswer::Done;
    }
    case ImageFormat::Pnm:
      if (!readPnmHeader(src, w, h)) {
        why = "damaged PNM header";
        return false;
      }
      return acceptImageSize(w, h, src.size(), why);
    default:
      if (sniffed.format == ImageFormat::Bmp && !plausibleBmpHeader(src)) {
        why = "damaged BMP header";
        return false;
      }
      if (!pixbufStoredSize(src, sniffed.format, w, h, why)) {
        // A JPEG that ends before its picture does: said as the decode says it, not in the library's words.
        if (sniffed.format == ImageFormat::Jpeg && !jpegHasEndOfImage(src)) why = kIncomplete;
        return false;
      }
      if (sniffed.format == ImageFormat::Jpeg) orientation = jpegExifOrientation(src);
      return true;
  }
}

}  // namespace

bool PictureFile::decodeBytes(int width, int height, Bitmap& out, AlphaMode alpha, std::string* error) const {
  if (!isOpen()) return fail(error, error_);
  if (size_ == 0) return fail(error, path_ + ": the file is empty");
  FileByteSource src(fd_, size_);
  const ImageFormat format = sniff(src).format;
  if (format == ImageFormat::Unknown) return fail(error, path_ + ": unrecognised image format");
  // Planned from the header before the file is read, as the size query plans it (a raw photo's plan, which
  // counts the file, is made from the bytes read, before its pixels are).
  std::string why;
  int w = 0, h = 0, orientation = 1;
  if (!fileFits(size_, 1, why)) return fail(error, path_ + ": " + why);
  if (format != ImageFormat::CameraRaw && storedSize(src, w, h, orientation, why) &&
      !fileFits(size_, (long long)w * h, why)) {
    return fail(error, path_ + ": " + why);
  }
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(size_t(size_));
  } catch (const std::bad_alloc&) {
    return fail(error, path_ + ": not enough memory to read the file");
  }
  if (!src.read(0, bytes.data(), bytes.size())) return fail(error, path_ + ": cannot read the file");
  if (!imageio::decodeBytes(bytes.data(), bytes.size(), out, alpha, width, height, &why)) {
    return fail(error, path_ + ": " + why);
  }
  return true;
}

bool PictureFile::decode(Bitmap& out, AlphaMode alpha, std::string* error) const {
  return decodeBytes(0, 0, out, alpha, error);
}

bool PictureFile::decodeToSize(int width, int height, Bitmap& out, AlphaMode alpha, std::string* error) const {
  std::string why;
  if (width < 1 || height < 1 || !acceptImageSize(width, height, 0, why)) {
    return fail(error, path_ + ": cannot decode to " + std::to_string(width) + " x " + std::to_string(height));
  }
  return decodeBytes(width, height, out, alpha, error);
}

bool PictureFile::readSize(int& width, int& height, std::string* error) const {
  if (!isOpen()) return fail(error, error_);
  if (size_ == 0) return fail(error, path_ + ": the file is empty");
  std::string why;
  // Judged before any of it is read.
  if (!fileFits(size_, 1, why)) return fail(error, path_ + ": " + why);
  FileByteSource src(fd_, size_);
  int w = 0, h = 0, orientation = 1;
  if (!storedSize(src, w, h, orientation, why)) return fail(error, path_ + ": " + why);
  if (!fileFits(size_, (long long)w * h, why)) return fail(error, path_ + ": " + why);
  if (orientationSwapsSides(orientation)) std::swap(w, h);
  width = w;
  height = h;
  return true;
}

bool decodeMemory(const uint8_t* data, size_t size, Bitmap& out, AlphaMode alpha, std::string* error) {
  return decodeBytes(data, size, out, alpha, 0, 0, error);
}

bool decodeFile(const std::string& path, Bitmap& out, AlphaMode alpha, std::string* error) {
  return PictureFile(path).decode(out, alpha, error);
}

bool decodeFileToSize(const std::string& path, int width, int height, Bitmap& out, AlphaMode alpha,
                      std::string* error) {
  return PictureFile(path).decodeToSize(width, height, out, alpha, error);
}

bool readImageSize(const std::string& path, int& width, int& height, std::string* error) {
  return PictureFile(path).readSize(width, height, error);
}

}  // namespace imageio
