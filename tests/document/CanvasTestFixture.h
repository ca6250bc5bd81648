// A fixture for canvas tests through the flat interface: a 512 x 512 target, documents with a 512 x 512 display
// showing {-256, -256, 512, 512}, the pen brush, strokes, a full refresh and the picture the shell would show.
#pragma once

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "brush/BrushEngine.h"
#include "document/DocumentInterface.h"
#include "document/PaintCanvas.h"
#include "tests/document/DocumentGLTestSupport.h"
#include "tests/document/DocumentTestSupport.h"

namespace doctest {

class CanvasTest : public DocumentGLTest {
 protected:
  static constexpr int kSide = 512;
  int targetWidth() const override { return kSide; }
  int targetHeight() const override { return kSide; }

  void SetUp() override {
    DocumentGLTest::SetUp();
    ASSERT_EQ(0, DW_Init(QUELLANE_RESOURCES_BUILD_DIR "/brush.dat"));
  }
  void TearDown() override {
    Close();
    DocumentGLTest::TearDown();
  }

  // Opens the document at path (a file of the test's folder by default) with the pen.
  void Open(const std::string& file = "canvas.qvdb") {
    h = DWD_OpenDatabaseAndTable2(dir.File(file).c_str(), nullptr, -kSide / 2, -kSide / 2, kSide, kSide, kSide, kSide);
    ASSERT_NE(nullptr, h);
    pen = DWD_CreateBrushFromPackage(h, "pen_1.bru");
    ASSERT_NE(nullptr, pen);
  }
  void Close() {
    if (!h) return;
    if (pen) DWD_DestroyBursh(h, pen);
    pen = nullptr;
    DWD_CloseDatabase(h);
    h = nullptr;
  }
  CPaintCanvas* Canvas() { return *static_cast<CPaintCanvas**>(h); }

  // A horizontal stroke of `points` points, 4 pixels apart, from (x0, y) in document pixels.
  void Stroke(unsigned colour, int x0, int y, int points) {
    DWD_BeginOneStroke(h);
    for (int i = 0; i < points; ++i) DWD_StrokeTo(h, pen, colour, x0 + 4 * i, y, 1.0f, i == 0 ? 5.1f : 0.01f);
    DWD_EndOneStroke(h);
  }
  void Refreshed() {
    DWD_StartRefreshing(h);
    ASSERT_EQ(0, DWD_WaitRefreshed2(h));
    ASSERT_EQ(CANVAS_REFRESHED, Canvas()->GetRefreshStatus());
  }
  // One frame as the shell draws it.
  void Show() {
    clearTarget();
    DWD_CanvasDisplayPrepare(h);
    DWD_CanvasDisplay2(h, qvpoint{0, 0}, qvpoint{kSide, kSide}, qvpoint{0, 0}, qvpoint{kSide, kSide});
  }
  // Every pixel of a frame, bottom row first.
  std::vector<uint8_t> Picture() {
    Show();
    std::vector<uint8_t> pixels(kSide * kSide * 4);
    target().bind();
    glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }
  // The target pixel that shows document point (x, y).
  rendertest::RGBA AtDocument(float x, float y) {
    qvpoint p{x, y};
    EXPECT_EQ(0, DWD_ConvertLogicalToView(h, &p));
    return pixelFromTop(static_cast<int>(p.x), kSide - 1 - static_cast<int>(p.y));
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
