#pragma once
// A photo of two strong colours side by side, red then blue (or blue then red), written in any of the formats
// the program writes: the program tests find it wherever it shows (photoRectIn) and tell two such photos apart.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "kits/imageio/ImageEncoder.h"

namespace programtest {

constexpr int kPhotoWidth = 600, kPhotoHeight = 400;

// Of any size: the red side is the left half, rounded up (a one-pixel-wide photo is red).
inline bool writeTwoColourPhoto(const std::string& path, imageio::EncodeFormat format, bool redFirst, int width,
                                int height) {
  imageio::Bitmap b;
  b.width = width;
  b.height = height;
  b.rgba.resize(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &b.rgba[(size_t(y) * width + x) * 4];
      const bool red = (x < (width + 1) / 2) == redFirst;
      p[0] = red ? 210 : 30, p[1] = 40, p[2] = red ? 30 : 210, p[3] = 255;
    }
  std::vector<uint8_t> bytes;
  if (!imageio::encodeImage(b, format, bytes)) return false;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  return true;
}

inline bool writeTwoColourPhoto(const std::string& path, imageio::EncodeFormat format, bool redFirst = true) {
  return writeTwoColourPhoto(path, format, redFirst, kPhotoWidth, kPhotoHeight);
}

}  // namespace programtest
