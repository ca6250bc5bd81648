// The rounded rectangle views draw with: corners cut by the radius, the radius held to half the shorter side.
#include <gtest/gtest.h>

#include <cairo.h>

#include <utility>
#include <vector>

#include "kits/appkit/RoundedRect.h"

namespace {

// Fills the shape in white on a clear 40 x 20 surface and returns the alpha at each probe point.
std::vector<int> alphaAt(const appkit::Rect& rect, double radius, const std::vector<std::pair<int, int>>& probes) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 20);
  cairo_t* cr = cairo_create(s);
  appkit::addRoundedRect(cr, rect, radius);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
  cairo_surface_flush(s);
  std::vector<int> alpha;
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (const auto& [x, y] : probes) alpha.push_back(data[y * stride + x * 4 + 3]);  // ARGB32 little-endian
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return alpha;
}

TEST(RoundedRect, CornersAreCutByTheRadiusHeldToHalfTheShorterSide) {
  struct Case {
    const char* what;
    appkit::Rect rect;
    double radius;
    int corner;  // the alpha expected at the rectangle's corner pixel; the middle of its left end is filled
  };
  const Case cases[] = {
      {"square corners", appkit::Rect(0, 0, 40, 20), 0, 255},
      {"rounded corners", appkit::Rect(0, 0, 40, 20), 6, 0},
      // A radius larger than the bar would overlap its own arcs: the ends are half circles instead.
      {"a thin bar with a large radius", appkit::Rect(0, 4, 40, 8), 30, 0},
  };
  for (const Case& c : cases) {
    const int x = int(c.rect.origin.x), y = int(c.rect.origin.y);
    const auto alpha = alphaAt(c.rect, c.radius, {{x, y}, {x + 1, y + int(c.rect.size.height) / 2}});
    EXPECT_EQ(alpha[0], c.corner) << c.what;
    EXPECT_GT(alpha[1], 200) << c.what;
    // Inside, away from the corners, the shape is always filled.
    EXPECT_EQ(alphaAt(c.rect, c.radius, {{20, y + 2}})[0], 255) << c.what;
  }
}

}  // namespace
