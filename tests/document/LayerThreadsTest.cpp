// Paint layers under their three kinds of thread at once: the main thread painting and filling cells, refresh
// threads reading them, and the plug-in worker copying them out. Built for ThreadSanitizer too.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "brush/BrushEngine.h"
#include "document/PaintLayer.h"
#include "tests/document/LayerTestSupport.h"

using doctest::LayerRow;
using doctest::SolidCell;

namespace {


class LayerThreadsTest : public doctest::LayerGLTest {
 protected:
  int targetWidth() const override { return 256; }
  int targetHeight() const override { return 256; }

  std::unique_ptr<CPaintLayer> MakeLayer(int id, int stroke, bool active) {
    qv_layer_info row = LayerRow(id, QV_LAYER_PAINT);
    row.bActive = active ? 1 : 0;
    return std::make_unique<CPaintLayer>(&row, view, db.get(), &doctest::NotifyLog::Callback, &notices, stroke);
  }

  // Copies the 4 x 4 cells from (20, 12) out, over and over, until told to stop; counts the cells whose pixels
  // are not all alike.
  void CopyUntilStopped(CPaintLayer& layer, std::atomic<bool>& stop, std::atomic<int>& copies, std::atomic<int>& mixed) {
    std::vector<unsigned char> out(256 * 256 * 4);
    while (!stop) {
      layer.CopyToContinuousMemory(DW_RECT{20 * 64, 12 * 64, 256, 256}, out.data());
      for (int cy = 0; cy < 4; ++cy) {
        for (int cx = 0; cx < 4; ++cx) {
          const unsigned char* first = &out[(static_cast<size_t>(cy) * 64 * 256 + cx * 64) * 4];
          bool same = true;
          for (int r = 0; r < 64 && same; ++r) {
            const unsigned char* row = &out[((static_cast<size_t>(cy) * 64 + r) * 256 + cx * 64) * 4];
            for (int c = 0; c < 64 && same; ++c) same = std::memcmp(row + c * 4, first, 4) == 0;
          }
          if (!same) ++mixed;
        }
      }
      ++copies;
    }
  }

  const DW_RECT view{0, 0, 2048, 2048};
};

}  // namespace

TEST_F(LayerThreadsTest, StrokesFillsRefreshesAndCopiesRunTogetherWithoutTearing) {
  StoreCells(1, 0, 0, 0, 30, 20, SolidCell(255, 0, 0, 255));
  StoreCells(2, 1, 0, 0, 30, 20, SolidCell(0, 255, 0, 255));
  void* pen = doctest::ShippedPen();
  ASSERT_NE(nullptr, pen);
  CDisplayTexture target(256, 256);
  auto a = MakeLayer(1, 0, true);
  auto b = MakeLayer(2, 1, false);

  std::atomic<bool> stop{false};
  std::atomic<int> copies{0}, mixed{0};
  std::thread worker([&] { CopyUntilStopped(*a, stop, copies, mixed); });

  // A stroke on A (its refresh stopped first) while B refreshes and the worker copies A.
  a->StopRefreshing();
  b->StartRefresh(true);
  std::map<STROKE_POS, void*, stroke_cmp> changed;
  a->BeginOneStroke(5);
  for (int i = 0; i < 200; ++i) {
    a->StrokeTo(&target, pen, 0xFF0000u, 300 + (i % 50) * 8, 300 + i, 1.0f, i == 0 ? 5.1f : 0.01f, changed);
    b->UpdateInfoToTexture(&target, true);
  }
  a->EndOneStroke();
  b->WaitForRefreshed(&target);
  EXPECT_EQ(LAYER_REFRESHED, b->GetStatus());

  // Whole-cell fills of A, red and blue in turn, while A refreshes and the worker copies it.
  const int copiesBefore = copies;
  a->StartRefresh(true);
  for (int i = 0; i < 60; ++i) {
    a->SetCellsColor(&target, 20, 12, i % 2 ? 0xFF0000FFu : 0x0000FFFFu, 4, 4);
    a->UpdateInfoToTexture(&target, true);
  }
  a->WaitForRefreshed(&target);
  stop = true;
  worker.join();
  EXPECT_GT(copies.load(), copiesBefore);
  EXPECT_EQ(0, mixed.load());
  DW_DestroyBursh(nullptr, pen);
}
