// A large picture painted into an X pixmap in bands: every band the clip reaches is drawn, also under a flipping
// transform, and the shared memory cairo hands the pictures to the server through stays near a band however
// large the picture.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "kits/appkit/BandedPaint.h"

namespace {

constexpr int kWidth = 2400, kHeight = 1600;  // 14.6 MiB as RGBA: many bands

// The process's resident shared memory in bytes (RssShmem), or -1.
long residentSharedBytes() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("RssShmem:", 0) == 0) return std::atol(line.c_str() + 9) * 1024;
  }
  return -1;
}

// The colour of a picture row: its row number spread over green and blue, red the picture's own.
uint32_t rowColour(int y, int red) { return uint32_t(red) << 16 | uint32_t(y & 0xff) << 8 | uint32_t(y >> 8); }

class BandedPaint : public testing::Test {
 protected:
  // Open as long as the process, as a toolkit's display is: cairo keeps its pools for it until it closes.
  static void SetUpTestSuite() { display = XOpenDisplay(nullptr); }
  void SetUp() override {
    ASSERT_NE(display, nullptr) << "needs a display";
    const int screen = DefaultScreen(display);
    ASSERT_EQ(DefaultDepth(display, screen), 24);
    pixmap = XCreatePixmap(display, DefaultRootWindow(display), kWidth, kHeight, 24);
    target = cairo_xlib_surface_create(display, pixmap, DefaultVisual(display, screen), kWidth, kHeight);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
  }
  void TearDown() override {
    if (target) cairo_surface_destroy(target);
    if (pixmap) XFreePixmap(display, pixmap);
  }

  // A picture of the pixmap's size, each row coloured by rowColour.
  static cairo_surface_t* picture(int red) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < kHeight; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
      for (int x = 0; x < kWidth; ++x) row[x] = rowColour(y, red);
    }
    cairo_surface_mark_dirty(s);
    return s;
  }
  uint32_t pixmapPixel(int x, int y) {
    XImage* image = XGetImage(display, pixmap, x, y, 1, 1, AllPlanes, ZPixmap);
    const uint32_t p = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xffffff;
    XDestroyImage(image);
    return p;
  }

  static inline Display* display = nullptr;
  Pixmap pixmap = 0;
  cairo_surface_t* target = nullptr;
};

}  // namespace

TEST_F(BandedPaint, APaintAsLargeAsTheScreenKeepsAboutABandOfSharedMemory) {
  const long before = residentSharedBytes();
  ASSERT_GE(before, 0);
  for (int red : {40, 120, 200}) {
    cairo_surface_t* source = picture(red);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_surface(cr, source, 0, 0);
    appkit::fillInBands(cr, kWidth, kHeight, 1);
    cairo_destroy(cr);
    cairo_surface_destroy(source);
    // Right after the paint, while cairo still holds whatever it took for it.
    const long grown = residentSharedBytes() - before;
    EXPECT_LT(grown, 4l << 20) << "shared memory after the paint in red " << red;
  }
  for (int y : {0, kHeight / 2, kHeight - 1}) EXPECT_EQ(pixmapPixel(kWidth / 2, y), rowColour(y, 200)) << "row " << y;
}

TEST_F(BandedPaint, EveryBandTheClipReachesIsDrawnUnderAFlip) {
  // The picture shown bottom row first, as the read-back view shows GL's rows, clipped to a strip of the pixmap
  // low down: in the flipped space the strip lies near the picture's first rows.
  cairo_surface_t* source = picture(90);
  cairo_t* cr = cairo_create(target);
  cairo_rectangle(cr, 0, 1300, kWidth, 150);
  cairo_clip(cr);
  cairo_translate(cr, 0, kHeight);
  cairo_scale(cr, 1, -1);
  cairo_set_source_surface(cr, source, 0, 0);
  appkit::fillInBands(cr, kWidth, kHeight, 1);
  cairo_destroy(cr);
  cairo_surface_destroy(source);
  for (int y : {1300, 1375, 1449}) EXPECT_EQ(pixmapPixel(100, y), rowColour(kHeight - 1 - y, 90)) << "row " << y;
  for (int y : {1299, 1450, 200}) EXPECT_EQ(pixmapPixel(100, y), 0u) << "row " << y << " outside the clip";
}
