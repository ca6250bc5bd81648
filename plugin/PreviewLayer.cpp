#include "plugin/PreviewLayer.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace plugin {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the toolkit's ARGB is written as B, G, R, A bytes");

namespace {

// A toolkit picture holding `rgba` (already at the picture's size); an empty or failed picture as it comes.
cairo_surface_t* pictureOf(const cv::Mat& rgba, int width, int height) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS || rgba.empty()) return s;
  cairo_surface_flush(s);
  cv::Mat target(height, width, CV_8UC4, cairo_image_surface_get_data(s),
                 static_cast<size_t>(cairo_image_surface_get_stride(s)));
  cv::cvtColor(rgba, target, cv::COLOR_RGBA2BGRA);
  cairo_surface_mark_dirty(s);
  return s;
}

bool shrinks(const cv::Mat& rgba, int width, int height) { return width <= rgba.cols && height <= rgba.rows; }

// Where a device pixel d of a place `size` wide samples an image `source` wide: between pixels i0 and i1, w1 of
// the way to i1, at (d + 0.5) * source / size - 0.5 clamped to the image, as a whole bilinear resize samples.
struct Tap {
  int i0, i1;
  float w1;
};
std::vector<Tap> tapsOf(int first, int count, int size, int source) {
  std::vector<Tap> taps(static_cast<size_t>(count));
  const double scale = double(source) / size;
  for (int k = 0; k < count; ++k) {
    const double u = (first + k + 0.5) * scale - 0.5;
    int i = static_cast<int>(std::floor(u));
    float w = static_cast<float>(u - i);
    if (i < 0) i = 0, w = 0;
    if (i >= source - 1) i = source - 1, w = 0;
    taps[size_t(k)] = {i, std::min(i + 1, source - 1), w};
  }
  return taps;
}

// The part of the image grown to its place, made from the image's rows and columns under the part alone: across
// each needed row first, then down.
cv::Mat bilinearPart(const cv::Mat& rgba, const DeviceRect& place, const cv::Rect& part) {
  const std::vector<Tap> across = tapsOf(part.x, part.width, place.width, rgba.cols);
  const std::vector<Tap> down = tapsOf(part.y, part.height, place.height, rgba.rows);
  const int firstRow = down.front().i0, rows = down.back().i1 - firstRow + 1;
  cv::Mat wide(rows, part.width, CV_32FC4);
  for (int r = 0; r < rows; ++r) {
    const cv::Vec4b* in = rgba.ptr<cv::Vec4b>(firstRow + r);
    cv::Vec4f* out = wide.ptr<cv::Vec4f>(r);
    for (int x = 0; x < part.width; ++x) {
      const Tap& t = across[size_t(x)];
      const cv::Vec4b a = in[t.i0], b = in[t.i1];
      for (int c = 0; c < 4; ++c) out[x][c] = a[c] + (b[c] - a[c]) * t.w1;
    }
  }
  cv::Mat scaled(part.height, part.width, CV_8UC4);
  for (int y = 0; y < part.height; ++y) {
    const Tap& t = down[size_t(y)];
    const cv::Vec4f* a = wide.ptr<cv::Vec4f>(t.i0 - firstRow);
    const cv::Vec4f* b = wide.ptr<cv::Vec4f>(t.i1 - firstRow);
    cv::Vec4b* out = scaled.ptr<cv::Vec4b>(y);
    for (int x = 0; x < part.width; ++x)
      for (int c = 0; c < 4; ++c) out[x][c] = cv::saturate_cast<uchar>(a[x][c] + (b[x][c] - a[x][c]) * t.w1);
  }
  return scaled;
}

}  // namespace

cairo_surface_t* scaledLayerSurface(const cv::Mat& rgba, int width, int height) {
  return scaledLayerPart(rgba, {0, 0, width, height}, {0, 0, width, height});
}

cairo_surface_t* scaledLayerPart(const cv::Mat& rgba, const DeviceRect& place, const DeviceRect& shown) {
  if (rgba.empty() || rgba.type() != CV_8UC4 || place.empty() || shown.empty())
    return pictureOf(cv::Mat(), std::max(0, shown.width), std::max(0, shown.height));
  const cv::Rect part(shown.x - place.x, shown.y - place.y, shown.width, shown.height);
  cv::Mat scaled;
  if (place.width == rgba.cols && place.height == rgba.rows) {
    scaled = rgba(part);
  } else if (shrinks(rgba, place.width, place.height)) {
    // Averaging premultiplied values keeps edges against transparency free of dark fringes. A shrunk layer is
    // no larger than its image, so the whole of it is made and the part taken from it.
    cv::Mat whole;
    cv::resize(rgba, whole, cv::Size(place.width, place.height), 0, 0, cv::INTER_AREA);
    scaled = whole(part);
  } else {
    scaled = bilinearPart(rgba, place, part);
  }
  return pictureOf(scaled, shown.width, shown.height);
}

DeviceRect deviceRectOf(double x, double y, double width, double height, int scale) {
  DeviceRect d;
  d.x = static_cast<int>(std::lround(x * scale));
  d.y = static_cast<int>(std::lround(y * scale));
  d.width = static_cast<int>(std::lround((x + width) * scale)) - d.x;
  d.height = static_cast<int>(std::lround((y + height) * scale)) - d.y;
  return d;
}

DeviceRect intersection(const DeviceRect& a, const DeviceRect& b) {
  DeviceRect d;
  d.x = std::max(a.x, b.x);
  d.y = std::max(a.y, b.y);
  d.width = std::max(0, std::min(a.x + a.width, b.x + b.width) - d.x);
  d.height = std::max(0, std::min(a.y + a.height, b.y + b.height) - d.y);
  return d;
}

LayerPicture::~LayerPicture() {
  if (surface_) cairo_surface_destroy(surface_);
}

cairo_surface_t* LayerPicture::get(const std::shared_ptr<const cv::Mat>& image, const DeviceRect& place,
                                   const DeviceRect& clip) {
  const DeviceRect shown = intersection(place, clip);
  if (shown.empty() || !image) {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = nullptr;
    image_.reset();
    return nullptr;
  }
  if (!surface_ || image_ != image || !(place_ == place) || !(shown_ == shown)) {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = scaledLayerPart(*image, place, shown);
    image_ = image;
    place_ = place;
    shown_ = shown;
  }
  return surface_;
}

}  // namespace plugin
