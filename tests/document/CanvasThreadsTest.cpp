// The plug-in's worker reads a document while the main thread paints and changes its layer stack: the
// worker's calls (bounds, copy-out, view and canvas size) take the canvas's layer-stack lock shared, every
// change of the stack takes it exclusively. Run under ThreadSanitizer as well.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "brush/BrushEngine.h"
#include "document/DocumentInterface.h"
#include "tests/document/DocumentGLTestSupport.h"
#include "tests/document/DocumentTestSupport.h"

namespace {

class CanvasThreadsTest : public doctest::DocumentGLTest {
 protected:
  int targetWidth() const override { return 256; }
  int targetHeight() const override { return 256; }
};

int Quiet(int, int) { return 0; }

}  // namespace

TEST_F(CanvasThreadsTest, WorkerReadsLayersWhileTheMainThreadPaintsAddsAndDeletes) {
  ASSERT_EQ(0, DW_Init(QUELLANE_RESOURCES_BUILD_DIR "/brush.dat"));
  doctest::TempDir dir;
  const std::string path = dir.File("threads.qvdb");
  DWD_HANDLE h = DWD_OpenDatabaseAndTable2(path.c_str(), &Quiet, -128, -128, 256, 256, 256, 256);
  ASSERT_NE(nullptr, h);
  void* pen = DWD_CreateBrushFromPackage(h, "pen_1.bru");
  ASSERT_NE(nullptr, pen);

  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::thread worker([&] {
    std::vector<unsigned char> rgba(64 * 64 * 4);
    while (!stop.load()) {
      for (int layer = 1; layer <= 6; ++layer) {
        int l = 0, t = 0, w = 0, hh = 0;
        DWD_GetBoundRect(h, layer, &l, &t, &w, &hh);
        DWD_PaintLayer_CopyToContinuousMemory(h, layer, DW_RECT{-32, -32, 64, 64}, rgba.data());
      }
      int l = 0, t = 0, w = 0, hh = 0;
      DWD_GetBoundRect(h, -1, &l, &t, &w, &hh);
      DWD_GetPos(h, &l, &t, &w, &hh);
      DWD_GetCanvasSize(h, &w, &hh);
      reads.fetch_add(1);
    }
  });
  for (int round = 0; round < 6; ++round) {
    const int layer = DWD_Layer_Add(h, round);
    ASSERT_GT(layer, 0);
    DWD_BeginOneStroke(h);
    for (int i = 0; i < 12; ++i) DWD_StrokeTo(h, pen, 0x0000FFu, -60 + 8 * i, -40 + 10 * round, 1.0f, i ? 0.01f : 5.1f);
    DWD_EndOneStroke(h);
    DWD_WaitRefreshed2(h);
    if (round % 2) {
      ASSERT_EQ(0, DWD_Layer_Delete(h, layer, false));
    }
  }
  while (reads.load() < 3) std::this_thread::yield();
  stop = true;
  worker.join();
  EXPECT_EQ(4, DWD_Layer_GetCount(h));
  DWD_DestroyBursh(h, pen);
  DWD_CloseDatabase(h);
}
