#pragma once
// Reading a photo for the plug-in: its size from the header, a refusal of anything too large before a pixel
// is allocated, and a photo whose long side exceeds 1472 pixels decoded straight to the shrunk size, of which
// a PNG copy is kept. Nothing here touches the document or the worker.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "kits/imageio/PictureFile.h"

namespace plugin {

// The largest photo taken, in pixels: anything larger is refused from its header.
constexpr long long kMaxImportPixels = 100LL * 1000 * 1000;
// The longest side the plug-in works at.
constexpr int kMaxPhotoSide = 1472;

// The size rule: a longer side above kMaxPhotoSide becomes kMaxPhotoSide and the other side shrinks in
// proportion (truncated). True when the size changed.
bool shrinkToPhotoSide(int& width, int& height);

struct ImportedPhoto {
  std::string sourcePath;  // the file opened
  std::string path;        // the file the photo stands for: the source, or the shrunk copy's path
  bool shrunk = false;
  int width = 0;  // after shrinking
  int height = 0;
  std::vector<unsigned char> bottomFirst;  // RGBA, premultiplied, bottom row first (document and matting)
  std::shared_ptr<cv::Mat> topFirst;       // the same pixels top row first (the preview)
};

// A photo's file as the check at its choice opened it: the import reads that file, never its path again.
using OpenedPhoto = std::shared_ptr<const imageio::PictureFile>;

// Reads the photo at path, decoded once. A shrunk photo's copy is named after the source file inside folder
// (neither encoded nor written yet). False with the cause in error when the file is no readable image, is
// larger than kMaxImportPixels, or cannot be decoded whole.
bool readPhotoForImport(const std::string& path, const std::string& folder, ImportedPhoto& out, std::string& error);
// The same from a file opened already (its path names the source); a file that was refused is refused here.
bool readPhotoForImport(const imageio::PictureFile& file, const std::string& folder, ImportedPhoto& out,
                        std::string& error);

// The shrunk copy's PNG bytes (nothing when the photo was not shrunk). Reads only the photo's pixels, so it
// may run on another thread while the import goes on.
bool encodeShrunkCopy(const ImportedPhoto& photo, std::vector<std::uint8_t>& png, std::string& error);

// Writes the shrunk copy atomically (an earlier copy of the same name is replaced whole or not at all). True
// when there is nothing to write.
bool writeShrunkCopy(const ImportedPhoto& photo, const std::vector<std::uint8_t>& png, std::string& error);

}  // namespace plugin
