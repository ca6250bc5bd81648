#pragma once
// Pictures for the layer tests whose pixels are easy to recognise.

#include <cstddef>
#include <vector>

#include "document/DocumentTypes.h"

namespace doctest {

// An opaque RGBA picture, bottom row first, whose every pixel tells its position: R = column, G = row (both
// mod 256), B = 7 + 100 for each full 256 columns, A = 255.
inline std::vector<unsigned char> PositionImage(int width, int height) {
  std::vector<unsigned char> image(static_cast<size_t>(width) * height * 4);
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      unsigned char* p = &image[(static_cast<size_t>(row) * width + col) * 4];
      p[0] = static_cast<unsigned char>(col);
      p[1] = static_cast<unsigned char>(row);
      p[2] = static_cast<unsigned char>(7 + col / 256 * 100);
      p[3] = 255;
    }
  }
  return image;
}

// A cell of one premultiplied colour.
inline std::vector<unsigned char> SolidCell(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
  std::vector<unsigned char> cell(kCellBytes);
  for (size_t i = 0; i < kCellBytes; i += 4) {
    cell[i] = r;
    cell[i + 1] = g;
    cell[i + 2] = b;
    cell[i + 3] = a;
  }
  return cell;
}

}  // namespace doctest
