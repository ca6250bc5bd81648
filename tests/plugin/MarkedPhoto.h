#pragma once
// A photo for the worker with the marks a user scribbled on it: bright discs (the subjects) on a dark textured
// ground, and the scribble layer beside it. Both are RGBA with rows bottom first, as the document hands them
// over; x and y below are top-first, as the matte the views receive is.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "ProcessorFakes.h"

namespace plugintest {

constexpr std::array<unsigned char, 4> kSubjectMark{255, 0, 0, 255};

struct MarkedPhoto {
  // The subject's colour where inSubject(x, y), elsewhere a ground whose texture varies by pixel; no marks.
  MarkedPhoto(int width, int height, const std::function<bool(int, int)>& inSubject)
      : width(width), height(height), rgba(size_t(width) * height * 4), scribble(size_t(width) * height * 4, 0) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        unsigned char* p = &rgba[index(x, y)];
        const bool in = inSubject(x, y);
        p[0] = in ? 235 : static_cast<unsigned char>(20 + (x * 7 + y * 3) % 30);
        p[1] = in ? 200 : static_cast<unsigned char>(60 + (x * 5) % 25);
        p[2] = in ? 40 : static_cast<unsigned char>(90 + (y * 11) % 30);
        p[3] = 255;
      }
  }

  void mark(int x, int y, const std::array<unsigned char, 4>& colour) {
    for (int c = 0; c < 4; ++c) scribble[index(x, y) + c] = colour[c];
  }

  // What the document hands the worker for this photo: its scribble layer, and the marker rectangle round the
  // photo less margin pixels on every side.
  void handTo(FakeSource& source, int margin = 0) const {
    source.inputs.scribbleLayer = std::make_shared<const std::vector<unsigned char>>(scribble);
    source.inputs.markerX = float(margin);
    source.inputs.markerY = float(margin);
    source.inputs.markerWidth = float(width - 2 * margin);
    source.inputs.markerHeight = float(height - 2 * margin);
  }

  const int width, height;
  std::vector<unsigned char> rgba, scribble;

 private:
  size_t index(int x, int y) const { return (size_t(height - 1 - y) * width + x) * 4; }
};

}  // namespace plugintest
