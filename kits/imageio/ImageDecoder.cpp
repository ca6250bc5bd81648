#include "kits/imageio/ImageDecoder.h"

#include "kits/fileio/RegularFile.h"
#include "kits/imageio/ByteSource.h"
#include "kits/imageio/CameraRawDecoder.h"
#include "kits/imageio/DecodeSupport.h"
#include "kits/imageio/ImageFormat.h"
#include "kits/imageio/ImageHeader.h"
#include "kits/imageio/OpenCvDecoder.h"
#include "kits/imageio/PixbufDecoder.h"
#include "kits/imageio/WebpDecoder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace imageio {
namespace {

// No encoded picture within the pixel limit comes near this; larger files are not read into memory.
constexpr uint64_t kMaxEncodedBytes = uint64_t(1) << 31;
// Enough leading bytes to tell every supported format apart.
constexpr size_t kSniffBytes = 16;

bool fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

// An open regular file (a named pipe or a device given as a path is refused without blocking).
class OpenFile {
 public:
  explicit OpenFile(const std::string& path) {
    fd_ = fileio::openRegularFile(path.c_str());
    if (fd_ < 0) {
      error_ =
          errno == EINVAL ? path + " is not a regular file" : "cannot open " + path + ": " + std::strerror(errno);
      return;
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
      error_ = "cannot open " + path + ": " + std::strerror(errno);
      ::close(fd_);
      fd_ = -1;
      return;
    }
    size_ = uint64_t(st.st_size);
  }
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }
  int fd() const { return fd_; }
  uint64_t size() const { return size_; }

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
  std::string error_;
};

ImageFormat sniff(const ByteSource& src) {
  uint8_t head[kSniffBytes];
  size_t n = size_t(std::min<uint64_t>(src.size(), kSniffBytes));
  if (!src.read(0, head, n)) return ImageFormat::Unknown;
  const ImageFormat format = sniffImageFormat(head, n);
  return format == ImageFormat::Tiff && tiffHoldsCameraRaw(src) ? ImageFormat::CameraRaw : format;
}

// Decodes to the target size (0 x 0: the picture's own size).
bool decodeBytes(const uint8_t* data, size_t size, Bitmap& out, AlphaMode alpha, int width, int height,
                 std::string* error) {
  if (data == nullptr || size == 0) return fail(error, "no image data");
  const MemoryByteSource src(data, size);
  const ImageFormat format = sniff(src);
  if (format == ImageFormat::Unknown) return fail(error, "unrecognised image format");
  if (format == ImageFormat::Bmp && !plausibleBmpHeader(src)) return fail(error, "damaged BMP header");
  // The JPEG decoder fills the rows of a file cut short with grey and calls it a success.
  if (format == ImageFormat::Jpeg && !jpegHasEndOfImage(src)) return fail(error, "image data is incomplete");
  DecodeTarget target;
  target.width = width;
  target.height = height;
  if (width > 0 && format == ImageFormat::Jpeg) target.turned = orientationSwapsSides(jpegExifOrientation(src));
  if (width > 0 && format == ImageFormat::Tiff) {
    TiffHeader header;
    target.turned = readTiffHeader(src, 0, src.size(), header) && orientationSwapsSides(header.orientation);
  }
  Bitmap decoded;
  std::string why;
  bool ok = false;
  if (format == ImageFormat::Webp) {
    ok = decodeWebp(data, size, decoded, why);
  } else if (format == ImageFormat::CameraRaw) {
    ok = decodeCameraRaw(data, size, decoded, why);
  } else if (pixbufLoaderName(format) == nullptr) {
    ok = decodeWithOpenCv(data, size, format, decoded, why);  // gdk-pixbuf has no loader for it
  } else {
    ok = decodeWithPixbuf(data, size, format, decoded, why, target);
  }
  if (ok && width > 0) ok = scaleBitmap(decoded, width, height, why);
  if (!ok) return fail(error, why);
  finishBitmap(decoded, alpha);
  out = std::move(decoded);
  return true;
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* error) {
  OpenFile file(path);
  if (!file.ok()) return fail(error, file.error());
  FileByteSource src(file.fd(), file.size());
  if (sniff(src) == ImageFormat::Unknown) return fail(error, path + ": unrecognised image format");
  if (file.size() > kMaxEncodedBytes) return fail(error, path + ": file is too large to open");
  try {
    bytes.resize(size_t(file.size()));
  } catch (const std::bad_alloc&) {
    return fail(error, path + ": not enough memory to read the file");
  }
  if (!src.read(0, bytes.data(), bytes.size())) return fail(error, path + ": cannot read the file");
  return true;
}

bool decodeFileBytes(const std::string& path, Bitmap& out, AlphaMode alpha, int width, int height,
                     std::string* error) {
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, bytes, error)) return false;
  std::string why;
  if (!decodeBytes(bytes.data(), bytes.size(), out, alpha, width, height, &why)) {
    return fail(error, path + ": " + why);
  }
  return true;
}

}  // namespace

bool decodeMemory(const uint8_t* data, size_t size, Bitmap& out, AlphaMode alpha, std::string* error) {
  return decodeBytes(data, size, out, alpha, 0, 0, error);
}

bool decodeFile(const std::string& path, Bitmap& out, AlphaMode alpha, std::string* error) {
  return decodeFileBytes(path, out, alpha, 0, 0, error);
}

bool decodeFileToSize(const std::string& path, int width, int height, Bitmap& out, AlphaMode alpha,
                      std::string* error) {
  std::string why;
  if (width < 1 || height < 1 || !acceptImageSize(width, height, 0, why)) {
    return fail(error, path + ": cannot decode to " + std::to_string(width) + " x " + std::to_string(height));
  }
  return decodeFileBytes(path, out, alpha, width, height, error);
}

bool readImageSize(const std::string& path, int& width, int& height, std::string* error) {
  OpenFile file(path);
  if (!file.ok()) return fail(error, file.error());
  FileByteSource src(file.fd(), file.size());
  const ImageFormat format = sniff(src);
  int w = 0, h = 0, orientation = 1;
  std::string why;
  switch (format) {
    case ImageFormat::Unknown:
      return fail(error, path + ": unrecognised image format");
    case ImageFormat::Webp:
      if (!webpSize(src, w, h, why)) return fail(error, path + ": " + why);
      break;
    case ImageFormat::Tiff: {
      // The TIFF loader only reports a size once it has the whole file; the first directory says it at once.
      TiffHeader header;
      if (!readTiffHeader(src, 0, src.size(), header)) return fail(error, path + ": damaged TIFF header");
      if (!acceptImageSize(header.width, header.height, src.size(), why)) return fail(error, path + ": " + why);
      w = header.width;
      h = header.height;
      orientation = header.orientation;
      break;
    }
    case ImageFormat::Jp2:
    case ImageFormat::Exr:
      if (!openCvStoredSize(src, format, w, h, why)) return fail(error, path + ": " + why);
      break;
    case ImageFormat::CameraRaw:
      if (!cameraRawSize(path, src.size(), w, h, why)) return fail(error, path + ": " + why);
      break;
    case ImageFormat::Pnm:
      if (!readPnmHeader(src, w, h)) return fail(error, path + ": damaged PNM header");
      if (!acceptImageSize(w, h, src.size(), why)) return fail(error, path + ": " + why);
      break;
    default:
      if (format == ImageFormat::Bmp && !plausibleBmpHeader(src)) return fail(error, path + ": damaged BMP header");
      if (!pixbufStoredSize(src, format, w, h, why)) return fail(error, path + ": " + why);
      if (format == ImageFormat::Jpeg) orientation = jpegExifOrientation(src);
      break;
  }
  if (orientationSwapsSides(orientation)) std::swap(w, h);
  width = w;
  height = h;
  return true;
}

}  // namespace imageio
