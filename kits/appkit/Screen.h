#pragma once
// Geometry of the primary monitor, bottom-left origin (the stand-in for NSScreen mainScreen).

#include "kits/appkit/Geometry.h"

namespace appkit {

// The whole monitor; all zero without a display.
Rect screenFrame();
// The part not taken by panels and docks (falls back to the whole monitor).
Rect screenVisibleFrame();
// Height of the whole screen area, for flipping between top-left and bottom-left coordinates.
double screenSpaceHeight();

}  // namespace appkit
