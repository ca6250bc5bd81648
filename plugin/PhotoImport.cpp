/*
 * Reads a photo into memory in two row orders and, for a shrunk one, makes a PNG copy in two
 * further steps. The read takes the size from the header, settles the final size, decodes to it
 * and fills the caller's photo only at the end, so a failure leaves that photo as it was.
 * encodeShrunkCopy then turns the pixels into bytes and writeShrunkCopy puts those bytes at the
 * photo's path; both succeed at once for a photo that was not shrunk.
 */
#include "plugin/PhotoImport.h"

#include <algorithm>
#include <cstring>

#include "kits/fileio/AtomicWrite.h"
#include "kits/imageio/ImageDecoder.h"
#include "kits/imageio/ImageEncoder.h"
#include "kits/imageio/PictureFile.h"
#include "plugin/FileName.h"

namespace plugin {

bool shrinkToPhotoSide(int& width, int& height) {
  const int longer = std::max(width, height);
  if (longer <= kMaxPhotoSide) return false;
  // The double keeps the fraction until the cast: 4000 × 3000 gives 3000 * 1472 / 4000 = 1104, so
  // the photo becomes 1472 × 1104.
  const int shorter = static_cast<int>(std::min(width, height) * double(kMaxPhotoSide) / longer);
  if (width >= height) {
    width = kMaxPhotoSide;
    height = shorter;
  } else {
    height = kMaxPhotoSide;
    width = shorter;
  }
  return true;
}

bool readPhotoForImport(const std::string& path, const std::string& folder, ImportedPhoto& out, std::string& error) {
  // Opened once: the size and the pixels come from the same file, whatever the path names meanwhile.
  const imageio::PictureFile file(path);
  return readPhotoForImport(file, folder, out, error);
}

bool readPhotoForImport(const imageio::PictureFile& file, const std::string& folder, ImportedPhoto& out,
                        std::string& error) {
  const std::string& path = file.path();
  int width = 0, height = 0;
  if (!file.readSize(width, height, &error)) return false;
  if (width <= 0 || height <= 0) {
    error = "the picture has no pixels";
    return false;
  }
  if (static_cast<long long>(width) * height > kMaxImportPixels) {
    error = "the picture is larger than " + std::to_string(kMaxImportPixels / 1000000) + " megapixels";
    return false;
  }
  ImportedPhoto photo;
  photo.sourcePath = path;
  photo.path = path;
  // From here on width and height hold the final size, which is what the decoded bitmap is
  // compared with below.
  photo.shrunk = shrinkToPhotoSide(width, height);
  imageio::Bitmap bitmap;
  const bool decoded =
      photo.shrunk ? file.decodeToSize(width, height, bitmap, imageio::AlphaMode::Premultiplied, &error)
                   : file.decode(bitmap, imageio::AlphaMode::Premultiplied, &error);
  if (!decoded) return false;
  // The header and the pixels must agree: everything after is sized from the header's answer.
  if (bitmap.width != width || bitmap.height != height ||
      bitmap.rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    error = "the decoded picture does not have the size its header gives";
    return false;
  }
  if (photo.shrunk) {
    const std::string name = fileNameOf(path);
    // The copy's path is the folder joined to the source's bare name, so an empty name or a dot
    // name would point at a folder, not a file. A photo that was not shrunk needs no folder and
    // keeps the source's path.
    if (folder.empty() || name.empty() || name == "." || name == "..") {
      error = "there is no folder for the shrunk copy";
      return false;
    }
    photo.path = folder + "/" + name;
  }
  photo.width = width;
  photo.height = height;
  const size_t row = static_cast<size_t>(width) * 4;
  photo.bottomFirst.resize(bitmap.rgba.size());
  // Row r from the top lands at height - 1 - r: with three rows, 0, 1, 2 go to 2, 1, 0. The
  // offsets are computed in size_t because row is one.
  for (int r = 0; r < height; ++r)
    std::memcpy(&photo.bottomFirst[(height - 1 - r) * row], &bitmap.rgba[r * row], row);
  photo.topFirst = std::make_shared<cv::Mat>(height, width, CV_8UC4);
  // One copy is enough because a Mat that allocates its own two-dimensional data keeps its rows
  // without gaps, just as the size check above requires of the bitmap.
  std::memcpy(photo.topFirst->data, bitmap.rgba.data(), bitmap.rgba.size());
  out = std::move(photo);
  return true;
}

bool encodeShrunkCopy(const ImportedPhoto& photo, std::vector<std::uint8_t>& png, std::string& error) {
  png.clear();
  if (!photo.shrunk) return true;
  if (!photo.topFirst) {
    error = "there is no picture to copy";
    return false;
  }
  imageio::Bitmap bitmap;
  bitmap.width = photo.width;
  bitmap.height = photo.height;
  bitmap.hasAlpha = true;
  // This has to match the alpha mode the photo was decoded with, as the pixels are passed on
  // unchanged.
  bitmap.premultiplied = true;
  bitmap.rgba.assign(photo.topFirst->datastart, photo.topFirst->dataend);
  // The copy stands in for the photo on disk; the pixels count, not its size.
  return imageio::encodeImageWithPngCompression(bitmap, imageio::EncodeFormat::Png, imageio::kPngFastCompression, png,
                                                &error);
}

bool writeShrunkCopy(const ImportedPhoto& photo, const std::vector<std::uint8_t>& png, std::string& error) {
  // Without this return the write would go to the source itself, since path names it when nothing
  // was shrunk.
  if (!photo.shrunk) return true;
  return fileio::writeFileAtomically(photo.path, png.data(), png.size(), &error);
}

}  // namespace plugin
