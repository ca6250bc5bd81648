// One document open through the flat interface for history tests: a 512 x 512 display showing
// {-256, -256, 512, 512}, the pen brush, strokes, a full refresh and the picture the shell would show. It draws
// into the GL target of the fixture that owns it.
#pragma once

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "brush/BrushEngine.h"
#include "document/DocumentInterface.h"
#include "document/PaintCanvas.h"
#include "tests/document/DocumentGLTestSupport.h"

namespace doctest {

// A horizontal stroke of `points` points, 4 pixels apart, from (x0, y); its first interval is over the brush
// engine's five seconds, so the pen starts at the first point.
inline void PenStroke(DWD_HANDLE h, void* pen, unsigned colour, int x0, int y, int points) {
  DWD_BeginOneStroke(h);
  for (int i = 0; i < points; ++i) DWD_StrokeTo(h, pen, colour, x0 + 4 * i, y, 1.0f, i == 0 ? 5.1f : 0.01f);
  DWD_EndOneStroke(h);
}

// Refreshes every layer and waits until the canvas has taken them all.
inline void RefreshAll(DWD_HANDLE h) {
  DWD_StartRefreshing(h);
  ASSERT_EQ(0, DWD_WaitRefreshed2(h));
  ASSERT_EQ(CANVAS_REFRESHED, (*static_cast<CPaintCanvas**>(h))->GetRefreshStatus());
}

class CanvasSession {
 public:
  static constexpr int kSide = 512;

  // bindTarget binds the frame buffer that pictures are drawn into and read from.
  CanvasSession(std::string path, std::function<void()> bindTarget)
      : m_path(std::move(path)), m_bindTarget(std::move(bindTarget)) {}
  ~CanvasSession() { Close(); }
  CanvasSession(const CanvasSession&) = delete;
  CanvasSession& operator=(const CanvasSession&) = delete;

  // False (with a test failure) when the document does not open.
  bool Open() {
    h = DWD_OpenDatabaseAndTable2(m_path.c_str(), nullptr, -kSide / 2, -kSide / 2, kSide, kSide, kSide, kSide);
    EXPECT_NE(nullptr, h) << m_path;
    if (!h) return false;
    pen = DWD_CreateBrushFromPackage(h, "pen_1.bru");
    EXPECT_NE(nullptr, pen);
    return pen != nullptr;
  }
  void Close() {
    if (!h) return;
    if (pen) DWD_DestroyBursh(h, pen);
    pen = nullptr;
    DWD_CloseDatabase(h);
    h = nullptr;
  }
  CPaintCanvas* Canvas() { return *static_cast<CPaintCanvas**>(h); }

  void Stroke(unsigned colour, int x0, int y, int points) { PenStroke(h, pen, colour, x0, y, points); }
  void Refreshed() { RefreshAll(h); }
  // Every pixel of a refreshed frame as the shell draws it into the bound frame buffer, bottom row first.
  std::vector<uint8_t> Picture() {
    Refreshed();
    m_bindTarget();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    DWD_CanvasDisplayPrepare(h);
    DWD_CanvasDisplay2(h, qvpoint{0, 0}, qvpoint{kSide, kSide}, qvpoint{0, 0}, qvpoint{kSide, kSide});
    std::vector<uint8_t> pixels(kSide * kSide * 4);
    m_bindTarget();
    glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }
  // The ids of the layer stack, bottom first.
  std::vector<int> LayerIds() {
    std::vector<int> ids;
    for (int i = 0; i < DWD_Layer_GetCount(h); ++i) ids.push_back(DWD_Layer_GetIDWithOrder(h, i));
    return ids;
  }

  DWD_HANDLE h = nullptr;
  void* pen = nullptr;

 private:
  std::string m_path;
  std::function<void()> m_bindTarget;
};

// A GL fixture whose target is the session's display, with the brush package loaded.
class CanvasSessionTest : public DocumentGLTest {
 protected:
  int targetWidth() const override { return CanvasSession::kSide; }
  int targetHeight() const override { return CanvasSession::kSide; }
  void SetUp() override {
    DocumentGLTest::SetUp();
    ASSERT_EQ(0, DW_Init(QUELLANE_RESOURCES_BUILD_DIR "/brush.dat"));
  }
  // Binds the target, for the sessions' pictures.
  std::function<void()> Bind() {
    return [this] { target().bind(); };
  }
};

}  // namespace doctest
