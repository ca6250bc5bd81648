// A fixture for canvas tests through the flat interface: a 512 x 512 target, documents with a 512 x 512 display
// showing {-256, -256, 512, 512}, the pen brush, strokes, a full refresh and the picture the shell would show.
#pragma once

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "brush/BrushEngine.h"
#include "document/DocumentInterface.h"
#include "document/PaintCanvas.h"
#include "kits/imageio/ImageEncoder.h"
#include "tests/document/CanvasSession.h"
#include "tests/document/DocumentGLTestSupport.h"
#include "tests/document/DocumentTestSupport.h"

namespace doctest {

class CanvasTest : public CanvasSessionTest {
 protected:
  static constexpr int kSide = kCanvasSide;

  void TearDown() override {
    Close();
    CanvasSessionTest::TearDown();
  }

  // Opens the document at path (a file of the test's folder by default) with the pen.
  void Open(const std::string& file = "canvas.qvdb", DWD_NOTIFY notify = nullptr) {
    ASSERT_TRUE(OpenCanvas(dir.File(file), &h, &pen, notify));
  }
  void Close() { CloseCanvas(&h, &pen); }
  CPaintCanvas* Canvas() { return CanvasOf(h); }

  // A horizontal stroke of `points` points, 4 pixels apart, from (x0, y) in document pixels.
  void Stroke(unsigned colour, int x0, int y, int points) { PenStroke(h, pen, colour, x0, y, points); }
  void Refreshed() { RefreshAll(h); }
  // One frame as the shell draws it: the middle kSide x kSide of the display textures (all of them at the
  // first display size) fills the target, the director's view, whose points AtDocument reads.
  void Show() {
    clearTarget();
    int width = kSide, height = kSide;
    DWD_GetCanvasSize(h, &width, &height);
    const float x = (width - kSide) / 2.0f, y = (height - kSide) / 2.0f;
    DWD_CanvasDisplayPrepare(h);
    DWD_CanvasDisplay2(h, qvpoint{x, y}, qvpoint{x + kSide, y + kSide}, qvpoint{0, 0}, qvpoint{kSide, kSide});
  }
  // Every pixel of a frame, bottom row first.
  std::vector<uint8_t> Picture() {
    Show();
    target().bind();
    return ReadFrame();
  }
  // The target pixel that shows document point (x, y).
  rendertest::RGBA AtDocument(float x, float y) {
    qvpoint p{x, y};
    EXPECT_EQ(0, DWD_ConvertLogicalToView(h, &p));
    return pixelFromTop(static_cast<int>(p.x), kSide - 1 - static_cast<int>(p.y));
  }

  // A PNG of the test's folder, width x height, whose pixel (x, y) from the top is colour(x, y); its path.
  std::string WritePng(const std::string& file, int width, int height,
                       const std::function<rendertest::RGBA(int, int)>& colour) {
    imageio::Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const rendertest::RGBA c = colour(x, y);
        bitmap.rgba.insert(bitmap.rgba.end(), {c.r, c.g, c.b, c.a});
      }
    }
    std::vector<uint8_t> png;
    EXPECT_TRUE(imageio::encodeImage(bitmap, imageio::EncodeFormat::Png, png));
    const std::string path = dir.File(file);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    return path;
  }

  TempDir dir;
  DWD_HANDLE h = nullptr;
  void* pen = nullptr;
};

// The number of bytes in which two pictures differ by more than `tolerance`.
inline int DifferingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance = 0) {
  if (a.size() != b.size()) return -1;
  int count = 0;
  for (size_t i = 0; i < a.size(); ++i) count += std::abs(int(a[i]) - int(b[i])) > tolerance;
  return count;
}

}  // namespace doctest
