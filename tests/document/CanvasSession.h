// The canvas tests' helpers: a document open through the flat interface on a 512 x 512 display showing
// {-256, -256, 512, 512} with the pen brush, strokes, a full refresh and the frame the shell would show; a
// session object of them for tests that hold several documents, drawing into the GL target of the fixture that
// owns it.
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

// The display of every canvas test: kCanvasSide x kCanvasSide pixels showing {-256, -256, 512, 512}.
constexpr int kCanvasSide = 512;

// Opens the document at path with the pen: false (with a test failure) when either fails.
inline bool OpenCanvas(const std::string& path, DWD_HANDLE* h, void** pen, DWD_NOTIFY notify = nullptr) {
  *h = DWD_OpenDatabaseAndTable2(path.c_str(), notify, -kCanvasSide / 2, -kCanvasSide / 2, kCanvasSide, kCanvasSide,
                                 kCanvasSide, kCanvasSide);
  EXPECT_NE(nullptr, *h) << path;
  if (!*h) return false;
  *pen = DWD_CreateBrushFromPackage(*h, "pen_1.bru");
  EXPECT_NE(nullptr, *pen);
  return *pen != nullptr;
}

inline void CloseCanvas(DWD_HANDLE* h, void** pen) {
  if (!*h) return;
  if (*pen) DWD_DestroyBursh(*h, *pen);
  *pen = nullptr;
  DWD_CloseDatabase(*h);
  *h = nullptr;
}

inline CPaintCanvas* CanvasOf(DWD_HANDLE h) { return *static_cast<CPaintCanvas**>(h); }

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
  ASSERT_EQ(CANVAS_REFRESHED, CanvasOf(h)->GetRefreshStatus());
}

// One frame as the shell draws it, into the bound frame buffer.
inline void DisplayFrame(DWD_HANDLE h) {
  DWD_CanvasDisplayPrepare(h);
  DWD_CanvasDisplay2(h, qvpoint{0, 0}, qvpoint{kCanvasSide, kCanvasSide}, qvpoint{0, 0},
                     qvpoint{kCanvasSide, kCanvasSide});
}

// Every pixel of the bound frame buffer, bottom row first.
inline std::vector<uint8_t> ReadFrame() {
  std::vector<uint8_t> pixels(kCanvasSide * kCanvasSide * 4);
  glReadPixels(0, 0, kCanvasSide, kCanvasSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

class CanvasSession {
 public:
  static constexpr int kSide = kCanvasSide;

  // bindTarget binds the frame buffer that pictures are drawn into and read from.
  CanvasSession(std::string path, std::function<void()> bindTarget)
      : m_path(std::move(path)), m_bindTarget(std::move(bindTarget)) {}
  ~CanvasSession() { Close(); }
  CanvasSession(const CanvasSession&) = delete;
  CanvasSession& operator=(const CanvasSession&) = delete;

  // False (with a test failure) when the document does not open.
  bool Open() { return OpenCanvas(m_path, &h, &pen); }
  void Close() { CloseCanvas(&h, &pen); }
  CPaintCanvas* Canvas() { return CanvasOf(h); }

  void Stroke(unsigned colour, int x0, int y, int points) { PenStroke(h, pen, colour, x0, y, points); }
  void Refreshed() { RefreshAll(h); }
  // Every pixel of a refreshed frame as the shell draws it into the bound frame buffer, bottom row first.
  std::vector<uint8_t> Picture() {
    Refreshed();
    m_bindTarget();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    DisplayFrame(h);
    m_bindTarget();
    return ReadFrame();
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
