#include "plugin/PreviewLayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include <opencv2/imgproc.hpp>

namespace plugin {
namespace {

uint32_t pixelAt(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  return reinterpret_cast<const uint32_t*>(row)[x];
}

// Channel order and premultiplied averaging: a shrink averages its source block, a half-covered block keeps
// its premultiplied colour (no dark fringe), and a same-size picture is copied as it is.
TEST(PreviewLayerTest, ScalesToToolkitARGBAveragingPremultipliedPixels) {
  cv::Mat rgba(4, 4, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  rgba(cv::Rect(0, 0, 2, 2)).setTo(cv::Scalar(200, 100, 40, 255));   // opaque block
  rgba(cv::Rect(2, 0, 1, 2)).setTo(cv::Scalar(120, 60, 20, 128));    // half of a block, half covered
  rgba(cv::Rect(0, 2, 2, 2)).setTo(cv::Scalar(10, 20, 30, 40));
  cairo_surface_t* half = scaledLayerSurface(rgba, 2, 2);
  ASSERT_EQ(cairo_surface_status(half), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(half), 2);
  EXPECT_EQ(pixelAt(half, 0, 0), 0xFFC86428u);
  EXPECT_EQ(pixelAt(half, 1, 0), 0x403C1E0Au);
  EXPECT_EQ(pixelAt(half, 0, 1), 0x280A141Eu);
  EXPECT_EQ(pixelAt(half, 1, 1), 0u);
  cairo_surface_destroy(half);
  cairo_surface_t* same = scaledLayerSurface(rgba, 4, 4);
  EXPECT_EQ(pixelAt(same, 2, 1), 0x80783C14u);
  cairo_surface_destroy(same);
}

// A shrink by a factor that is not a power of two still averages every source pixel of its block: a 3:1
// shrink whose blocks hold one bright pixel off their centre keeps a ninth of it, where sampling would lose it.
TEST(PreviewLayerTest, AShrinkByThreeAveragesWholeBlocks) {
  cv::Mat rgba(3, 6, CV_8UC4, cv::Scalar(0, 0, 0, 255));
  rgba.at<cv::Vec4b>(2, 2) = cv::Vec4b(90, 180, 45, 255);
  rgba.at<cv::Vec4b>(0, 3) = cv::Vec4b(9, 0, 0, 255);
  rgba.at<cv::Vec4b>(1, 4) = cv::Vec4b(0, 0, 90, 255);
  cairo_surface_t* third = scaledLayerSurface(rgba, 2, 1);
  EXPECT_EQ(pixelAt(third, 0, 0), 0xFF0A1405u);
  EXPECT_EQ(pixelAt(third, 1, 0), 0xFF01000Au);
  cairo_surface_destroy(third);
}

// The part of a layer that shows is what the whole layer, scaled, holds there (within a level of rounding),
// for growing, shrinking and same-size places, parts at the place's edges included.
TEST(PreviewLayerTest, APartHoldsWhatTheWholeScaledLayerHoldsThere) {
  cv::Mat rgba(30, 45, CV_8UC4);
  cv::RNG rng(7);
  rng.fill(rgba, cv::RNG::UNIFORM, 0, 256);
  struct Case {
    DeviceRect place, shown;
  } cases[] = {
      {{-100, -40, 180, 120}, {0, 0, 60, 50}},      // 4x, the top-left of the view
      {{-250, -90, 450, 300}, {37, 21, 90, 70}},    // 10x, inside
      {{5, 7, 112, 75}, {5, 7, 112, 75}},           // 2.5x, whole
      {{-3, 2, 15, 10}, {0, 2, 12, 10}},            // 1:3, cut at the left
      {{-10, -5, 45, 30}, {0, 0, 35, 25}},          // same size
  };
  for (const Case& c : cases) {
    cv::Mat whole;
    const bool grows = c.place.width > rgba.cols;
    cv::resize(rgba, whole, cv::Size(c.place.width, c.place.height), 0, 0, grows ? cv::INTER_LINEAR : cv::INTER_AREA);
    cv::Mat want;
    cv::cvtColor(whole(cv::Rect(c.shown.x - c.place.x, c.shown.y - c.place.y, c.shown.width, c.shown.height)), want,
                 cv::COLOR_RGBA2BGRA);
    cairo_surface_t* part = scaledLayerPart(rgba, c.place, c.shown);
    ASSERT_EQ(cairo_image_surface_get_width(part), c.shown.width);
    ASSERT_EQ(cairo_image_surface_get_height(part), c.shown.height);
    cairo_surface_flush(part);
    const cv::Mat got(c.shown.height, c.shown.width, CV_8UC4, cairo_image_surface_get_data(part),
                      size_t(cairo_image_surface_get_stride(part)));
    EXPECT_LE(cv::norm(got, want, cv::NORM_INF), 1.0) << c.place.width << " wide, part at " << c.shown.x;
    cairo_surface_destroy(part);
  }
}

// What a layer keeps is no larger than the view it shows in, at any zoom: a photo at 4x, 8x and 32x (where its
// whole place would pass the toolkit's largest picture) keeps a picture of the view's size; a place off the
// view keeps nothing, and a shrunk photo keeps its place's size.
TEST(PreviewLayerTest, ALayerKeepsOnlyWhatTheViewShows) {
  auto photo = std::make_shared<const cv::Mat>(981, 1472, CV_8UC4, cv::Scalar(30, 60, 90, 255));
  const DeviceRect view{0, 0, 800, 600};
  LayerPicture layer;
  for (int zoom : {4, 8, 32}) {
    const DeviceRect place{400 - 700 * zoom, 300 - 500 * zoom, 1472 * zoom, 981 * zoom};
    cairo_surface_t* s = layer.get(photo, place, view);
    ASSERT_NE(s, nullptr) << zoom;
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << zoom;
    EXPECT_EQ(cairo_image_surface_get_width(s), 800) << zoom;
    EXPECT_EQ(cairo_image_surface_get_height(s), 600) << zoom;
    EXPECT_EQ(pixelAt(s, 799, 599), 0xFF1E3C5Au) << zoom;
  }
  EXPECT_EQ(layer.get(photo, {900, 0, 1472, 981}, view), nullptr);
  EXPECT_EQ(layer.surface(), nullptr);
  cairo_surface_t* shrunk = layer.get(photo, {10, 10, 491, 327}, view);
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(shrunk), 491);
  EXPECT_EQ(layer.shown().x, 10);
}

// Edges land on whole device pixels; the size follows the rounded edges, so neighbouring places never gap.
TEST(PreviewLayerTest, PlacesOnWholeDevicePixels) {
  struct Case {
    double x, y, w, h;
    int scale;
    DeviceRect want;
  } cases[] = {
      {10.0, 20.0, 300.0, 200.0, 1, {10, 20, 300, 200}},
      {10.4, 20.6, 300.2, 199.8, 1, {10, 21, 301, 199}},
      {10.4, 20.6, 300.2, 199.8, 2, {21, 41, 600, 400}},
      {0.25, 0.0, 0.5, 1.0, 2, {1, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    const DeviceRect d = deviceRectOf(c.x, c.y, c.w, c.h, c.scale);
    EXPECT_EQ(d.x, c.want.x) << c.x;
    EXPECT_EQ(d.y, c.want.y) << c.y;
    EXPECT_EQ(d.width, c.want.width) << c.w;
    EXPECT_EQ(d.height, c.want.height) << c.h;
  }
}

}  // namespace
}  // namespace plugin
