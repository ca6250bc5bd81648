#pragma once
// Painting a large picture into a window a band of rows at a time. Cairo hands a picture to the X server
// through shared memory that it keeps for later paints: a block is taken for each band it uploads and can be
// used again only once the server has done with it, so a paint sent all at once needs shared memory for the
// whole picture (pools of it that stay as long as the display), growing with the window and never given back.
// Each band is painted and waited for before the next, which keeps that memory to about a band at any size.

#include <cairo.h>

namespace appkit {

// Fills the rectangle (0, 0, width, height) of cr's user space with its current source, in bands of rows of
// at most about a megabyte each; `scale` device pixels make a unit, and band edges fall on device pixels.
// Bands outside cr's clip are skipped; on an X window or pixmap each band drawn is waited for.
void fillInBands(cairo_t* cr, int width, int height, int scale);

}  // namespace appkit
