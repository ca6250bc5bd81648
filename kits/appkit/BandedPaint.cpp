#include "kits/appkit/BandedPaint.h"

#include <algorithm>
#include <cstddef>

namespace appkit {

void fillInBands(cairo_t* cr, int width, int height, int scale) {
  constexpr size_t kBandBytes = 1 << 20;
  if (width <= 0 || height <= 0 || scale <= 0) return;
  const size_t rowBytes = static_cast<size_t>(width) * scale * 4;
  const int rows = std::max(1, static_cast<int>(kBandBytes / (rowBytes * scale)));  // units, whole device rows
  for (int top = 0; top < height; top += rows) {
    cairo_rectangle(cr, 0, top, width, std::min(rows, height - top));
    cairo_fill(cr);
  }
}

}  // namespace appkit
