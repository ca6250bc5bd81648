#pragma once
// Layers on a fresh document and a headless GL context: layer rows, cells stored straight into the file, the
// notify callback's calls and the built brush package.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "brush/BrushEngine.h"
#include "document/Database.h"
#include "document/DisplayTexture.h"
#include "document/VirtualLayer.h"
#include "tests/document/CellPictures.h"
#include "tests/document/DocumentGLTestSupport.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/support/WaitScale.h"

namespace doctest {

// The calls a layer made to its notify callback, from any thread.
class NotifyLog {
 public:
  static int Callback(int layer, int a, int b, void* context) {
    NotifyLog* log = static_cast<NotifyLog*>(context);
    std::lock_guard<std::mutex> lock(log->m_mutex);
    log->m_calls.push_back({layer, a, b});
    log->m_changed.notify_all();
    return 0;
  }
  // Waits until `count` calls were made; false after 10 s.
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, testsupport::scaledWait(10), [&] { return m_calls.size() >= count; });
  }
  // The (a, b) pairs in order.
  std::vector<std::pair<int, int>> Pairs() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::pair<int, int>> pairs;
    for (const auto& call : m_calls) pairs.emplace_back(call[1], call[2]);
    return pairs;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::array<int, 3>> m_calls;
};

inline qv_layer_info LayerRow(int id, int type, int offsetX = 0, int offsetY = 0, DW_RECT limit = {0, 0, 0, 0}) {
  qv_layer_info row{};
  row.layerID = id;
  row.layerType = type;
  row.dOrder = id;
  row.bVisible = 1;
  row.nOffsetX = offsetX;
  row.nOffsetY = offsetY;
  row.nAlpha = 255;
  row.bActive = 1;
  row.nLeft = limit.left;
  row.nTop = limit.top;
  row.nWidth = limit.width;
  row.nHeight = limit.height;
  return row;
}

// The marking pen of the built brush package; null when the package cannot be opened.
inline void* ShippedPen() {
  if (DW_Init(QUELLANE_RESOURCES_BUILD_DIR "/brush.dat") != 0) return nullptr;
  return DW_CreateBrushFromPackage(nullptr, "pen_1.bru");
}

class LayerGLTest : public DocumentGLTest {
 protected:
  void SetUp() override {
    DocumentGLTest::SetUp();
    path = dir.File("layers.qvdb");
    db = std::make_unique<CDatabase>(path.c_str(), 8000);
    ASSERT_TRUE(db->IsOpen());
  }
  void TearDown() override {
    db.reset();
    DocumentGLTest::TearDown();
  }
  // Cells x0 .. x0 + across - 1, y0 .. y0 + down - 1 of a layer, stored at a stroke.
  void StoreCells(int layer, int stroke, int x0, int y0, int across, int down, const std::vector<unsigned char>& cell) {
    for (int y = y0; y < y0 + down; ++y) {
      for (int x = x0; x < x0 + across; ++x) ASSERT_EQ(0, db->SaveCellInfo(cell.data(), x, y, stroke, layer));
    }
    ASSERT_EQ(1, db->WaitFinfishSaving());
  }
  // A pixel of a surface counted from its top-left corner, as the canvas sees it.
  static RGBA FromTop(CDisplayTexture& surface, int x, int y) {
    return PixelAt(surface, x, surface.GetValidHeight() - 1 - y);
  }

  TempDir dir;
  std::string path;
  std::unique_ptr<CDatabase> db;
  NotifyLog notices;
};

}  // namespace doctest
