#pragma once
// Painting a large picture into a window a band of rows at a time. Cairo hands a picture to the X server
// through shared memory that it keeps for later paints, in proportion to the largest single paint (many times
// its size): a picture as large as the screen would hold shared memory that grows with the screen and is never
// given back. Bands of a fixed size keep that memory the same at any window size.

#include <cairo.h>

namespace appkit {

// Fills the rectangle (0, 0, width, height) of cr's user space with its current source, in bands of rows of
// at most about a megabyte each; `scale` device pixels make a unit, and band edges fall on device pixels.
void fillInBands(cairo_t* cr, int width, int height, int scale);

}  // namespace appkit
