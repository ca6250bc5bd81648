#include "kits/appkit/BandedPaint.h"

#include <cairo-xlib.h>

#include <algorithm>
#include <cstddef>

namespace appkit {

void fillInBands(cairo_t* cr, int width, int height, int scale) {
  constexpr size_t kBandBytes = 1 << 20;
  if (width <= 0 || height <= 0 || scale <= 0) return;
  const size_t rowBytes = static_cast<size_t>(width) * scale * 4;
  const int rows = std::max(1, static_cast<int>(kBandBytes / (rowBytes * scale)));  // units, whole device rows
  // The clip in user space (the caller's transform may flip it): a band outside it costs no round trip.
  double clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
  cairo_clip_extents(cr, &clipX0, &clipY0, &clipX1, &clipY1);
  if (clipX1 <= 0 || clipX0 >= width) return;
  cairo_surface_t* target = cairo_get_target(cr);
  Display* display =
      cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_XLIB ? cairo_xlib_surface_get_display(target) : nullptr;
  for (int top = 0; top < height; top += rows) {
    const int bottom = std::min(height, top + rows);
    if (bottom <= clipY0 || top >= clipY1) continue;
    cairo_rectangle(cr, 0, top, width, bottom - top);
    cairo_fill(cr);
    // Until the server has drawn the band, its shared memory stays taken and the next band would take more.
    if (display) XSync(display, False);
  }
}

}  // namespace appkit
