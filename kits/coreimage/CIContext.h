#pragma once
// Draws Core Image stand-in images into a bitmap: the image's from-rectangle, scaled into the in-rectangle
// of the bitmap, laid over what the bitmap holds (premultiplied source-over). Rectangles are in pixels, origin
// at the top-left corner, rows top first (the bitmaps of this program).

#include "kits/coreimage/CIImage.h"

#include <cstddef>
#include <cstdint>

namespace coreimage {

struct CIRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

class CIContext {
 public:
  // pixels: width x height premultiplied RGBA, rows stride bytes apart. Parts of the rectangles outside the
  // image or the bitmap are left out. False when nothing could be drawn: no image, empty rectangles, or
  // rectangles that are refused: not finite, with an edge beyond the int range, or so unlike in size that the
  // scale between them is not a finite number both ways.
  bool render(const CIImage& image, uint8_t* pixels, int width, int height, size_t stride, const CIRect& in,
              const CIRect& from) const;
};

}  // namespace coreimage
