#include "plugin/PreviewLayer.h"

#include <gtest/gtest.h>

#include <cstdint>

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
