#pragma once
// A rectangle with rounded corners for views that draw themselves with cairo (buttons, slider bars).

#include <cairo.h>

#include "kits/appkit/Geometry.h"

namespace appkit {

// Adds the rectangle, its four corners rounded with radius, to cr's path as a sub-path of its own. The radius
// is held to half the shorter side, so a thin bar gets round ends; a radius of 0 or less gives square corners.
// Coordinates are cairo's (y down), as the view's drawRect receives them.
void addRoundedRect(cairo_t* cr, const Rect& rect, double radius);

}  // namespace appkit
