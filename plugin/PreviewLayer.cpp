#include "plugin/PreviewLayer.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace plugin {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the toolkit's ARGB is written as B, G, R, A bytes");

cairo_surface_t* scaledLayerSurface(const cv::Mat& rgba, int width, int height) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS || rgba.empty() || rgba.type() != CV_8UC4) return s;
  cairo_surface_flush(s);
  cv::Mat scaled;
  if (width == rgba.cols && height == rgba.rows) {
    scaled = rgba;
  } else {
    // Averaging premultiplied values keeps edges against transparency free of dark fringes.
    const bool shrinks = width <= rgba.cols && height <= rgba.rows;
    cv::resize(rgba, scaled, cv::Size(width, height), 0, 0, shrinks ? cv::INTER_AREA : cv::INTER_LINEAR);
  }
  cv::Mat target(height, width, CV_8UC4, cairo_image_surface_get_data(s),
                 static_cast<size_t>(cairo_image_surface_get_stride(s)));
  cv::cvtColor(scaled, target, cv::COLOR_RGBA2BGRA);
  cairo_surface_mark_dirty(s);
  return s;
}

DeviceRect deviceRectOf(double x, double y, double width, double height, int scale) {
  DeviceRect d;
  d.x = static_cast<int>(std::lround(x * scale));
  d.y = static_cast<int>(std::lround(y * scale));
  d.width = static_cast<int>(std::lround((x + width) * scale)) - d.x;
  d.height = static_cast<int>(std::lround((y + height) * scale)) - d.y;
  return d;
}

}  // namespace plugin
