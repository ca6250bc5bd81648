#pragma once

#include <cairo.h>

#include <opencv2/core.hpp>

namespace plugin {

// A premultiplied RGBA image as a toolkit picture (premultiplied, native-endian ARGB) of width × height device
// pixels: area-averaged when it shrinks, bilinear when it grows. Painted 1:1 it shows what a smoothly filtered
// scale would, at a fraction of the toolkit's cost.
cairo_surface_t* scaledLayerSurface(const cv::Mat& rgba, int width, int height);

// A layer's place in device pixels: its edges rounded to whole pixels, so the picture is painted 1:1.
struct DeviceRect {
  int x = 0, y = 0, width = 0, height = 0;
};
DeviceRect deviceRectOf(double x, double y, double width, double height, int scale);

}  // namespace plugin
