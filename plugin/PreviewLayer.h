#pragma once

#include <cairo.h>

#include <opencv2/core.hpp>

#include <memory>

namespace plugin {

// A layer's place in device pixels: its edges rounded to whole pixels, so the picture is painted 1:1.
struct DeviceRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const DeviceRect& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
  bool empty() const { return width <= 0 || height <= 0; }
};
DeviceRect deviceRectOf(double x, double y, double width, double height, int scale);
DeviceRect intersection(const DeviceRect& a, const DeviceRect& b);

// A premultiplied RGBA image as a toolkit picture (premultiplied, native-endian ARGB) of width × height device
// pixels: area-averaged when it shrinks, bilinear when it grows. Painted 1:1 it shows what a smoothly filtered
// scale would, at a fraction of the toolkit's cost.
cairo_surface_t* scaledLayerSurface(const cv::Mat& rgba, int width, int height);

// The part `shown` of the image scaled to `place` (both in device pixels, `shown` inside `place`), as a picture
// of shown's size: what scaledLayerSurface(rgba, place.width, place.height) holds there, made without the
// rest. A zoomed-in photo's place can be far larger than the screen (and than the toolkit's largest picture);
// only what is seen is scaled.
cairo_surface_t* scaledLayerPart(const cv::Mat& rgba, const DeviceRect& place, const DeviceRect& shown);

// One shown image's picture, kept until its image, its place or the part of it that shows changes (the toolkit
// repaints the whole window for every frame of the canvas). The image is held, not just its address: a new
// image made where a freed one stood must not pass for it.
class LayerPicture {
 public:
  LayerPicture() = default;
  LayerPicture(const LayerPicture&) = delete;
  LayerPicture& operator=(const LayerPicture&) = delete;
  ~LayerPicture();
  // The picture of the part of `place` inside `clip`, to paint at shown(); null when none of it shows.
  cairo_surface_t* get(const std::shared_ptr<const cv::Mat>& image, const DeviceRect& place, const DeviceRect& clip);
  const DeviceRect& shown() const { return shown_; }
  cairo_surface_t* surface() const { return surface_; }

 private:
  std::shared_ptr<const cv::Mat> image_;
  DeviceRect place_, shown_;
  cairo_surface_t* surface_ = nullptr;
};

}  // namespace plugin
