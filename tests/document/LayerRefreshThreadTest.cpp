// The layer refresh thread: every cell of the view once, between a start and an end marker; a pause after each
// 256 queued entries until the main thread takes them; cancels that leave status 0; joins on destruction.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <set>
#include <utility>

#include "document/CellBufferCache.h"
#include "document/LayerRefreshThread.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/support/WaitScale.h"

using doctest::TempDir;

namespace {

class RefreshThread : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.File("refresh.qvdb");
    db = std::make_unique<CDatabase>(path.c_str(), 8000);
    ASSERT_TRUE(db->IsOpen());
  }

  // Cells x0 .. x0 + across - 1, y0 .. y0 + down - 1 of layer 1 at stroke 0, each marked with its position.
  void StoreCells(int x0, int y0, int across, int down) {
    std::vector<unsigned char> cell(kCellBytes, 0);
    for (int y = y0; y < y0 + down; ++y) {
      for (int x = x0; x < x0 + across; ++x) {
        cell[0] = static_cast<unsigned char>(x);
        cell[1] = static_cast<unsigned char>(y);
        cell[3] = 255;
        ASSERT_EQ(0, db->SaveCellInfo(cell.data(), x, y, 0, 1));
      }
    }
    ASSERT_EQ(1, db->WaitFinfishSaving());
  }

  std::unique_ptr<CLayerRefreshThread> MakeThread(CCellBufferCache& cache) {
    return std::make_unique<CLayerRefreshThread>(
        &cache, &pixelMutex, &status,
        [this](int a, int b) {
          std::lock_guard<std::mutex> lock(notifyMutex);
          notices.emplace_back(a, b);
          notified.notify_all();
        },
        [this] { ++exits; });
  }

  // Waits for the n-th notice; false after 10 s.
  bool WaitForNotices(size_t n) {
    std::unique_lock<std::mutex> lock(notifyMutex);
    return notified.wait_for(lock, testsupport::scaledWait(10), [&] { return notices.size() >= n; });
  }

  TempDir dir;
  std::string path;
  std::unique_ptr<CDatabase> db;
  std::mutex pixelMutex;
  std::atomic<int> status{1};
  std::atomic<int> exits{0};
  std::mutex notifyMutex;
  std::condition_variable notified;
  std::vector<std::pair<int, int>> notices;
};

}  // namespace

TEST_F(RefreshThread, SixHundredCellsPauseAtEach256AndArriveOnceBetweenMarkers) {
  StoreCells(-10, -8, 30, 20);  // 600 cells, negative positions among them
  StoreCells(40, 0, 1, 1);      // outside the view
  CCellBufferCache cache(db.get(), 1, 0, 256, 0, 0);
  auto refresh = MakeThread(cache);
  refresh->Start(DW_RECT{-10, -8, 29, 19});

  std::vector<CELL_ITEM> taken, batch;
  for (size_t pause = 1; pause <= 2; ++pause) {
    ASSERT_TRUE(WaitForNotices(pause));
    // The thread waits with a full batch until the queue is taken.
    EXPECT_EQ(CLayerRefreshThread::kBatch, refresh->QueuedCount());
    refresh->TakeQueue(batch);
    EXPECT_EQ(CLayerRefreshThread::kBatch, batch.size());
    taken.insert(taken.end(), batch.begin(), batch.end());
  }
  ASSERT_TRUE(WaitForNotices(3));
  refresh->TakeQueue(batch);
  taken.insert(taken.end(), batch.begin(), batch.end());

  EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 2}, {0, 2}, {0, 100}}), notices);
  ASSERT_EQ(602u, taken.size());
  EXPECT_EQ(CLayerRefreshThread::kStartMarker, taken.front().status);
  EXPECT_EQ(CLayerRefreshThread::kEndMarker, taken.back().status);
  std::set<std::pair<int, int>> seen;
  for (size_t i = 1; i + 1 < taken.size(); ++i) {
    const CELL_ITEM& item = taken[i];
    ASSERT_EQ(0, item.status);
    EXPECT_TRUE(seen.emplace(item.x, item.y).second) << "cell drawn twice";
    EXPECT_EQ(static_cast<unsigned char>(item.x), item.pixels[0]);
    EXPECT_EQ(static_cast<unsigned char>(item.y), item.pixels[1]);
  }
  EXPECT_EQ(600u, seen.size());
  EXPECT_TRUE(refresh->CancelAndJoin());
  EXPECT_EQ(1, exits.load());
  EXPECT_EQ(1, status.load());  // a completed refresh leaves the status to the consumer
}

TEST_F(RefreshThread, LayerWithoutCellsQueuesOnlyTheMarkers) {
  CCellBufferCache cache(db.get(), 1, 0, 256, 0, 0);
  auto refresh = MakeThread(cache);
  refresh->Start(DW_RECT{-5, -5, 10, 10});
  ASSERT_TRUE(WaitForNotices(1));
  std::vector<CELL_ITEM> batch;
  refresh->TakeQueue(batch);
  ASSERT_EQ(2u, batch.size());
  EXPECT_EQ(CLayerRefreshThread::kStartMarker, batch[0].status);
  EXPECT_EQ(CLayerRefreshThread::kEndMarker, batch[1].status);
}

TEST_F(RefreshThread, PostedCancelStopsAWaitingThreadWithStatusZeroAndNoEndMarker) {
  StoreCells(0, 0, 30, 20);
  CCellBufferCache cache(db.get(), 1, 0, 256, 0, 0);
  auto refresh = MakeThread(cache);
  refresh->Start(DW_RECT{0, 0, 30, 20});
  ASSERT_TRUE(WaitForNotices(1));
  refresh->PostCancel();
  EXPECT_TRUE(refresh->CancelAndJoin());
  EXPECT_TRUE(refresh->Finished());
  EXPECT_EQ(0, status.load());
  EXPECT_EQ(0u, refresh->QueuedCount());
  EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 2}}), notices);
  // A finished thread takes no further cancel; a new refresh runs to its end.
  status = 1;
  refresh->Start(DW_RECT{0, 0, 5, 5});
  ASSERT_TRUE(WaitForNotices(2));
  EXPECT_EQ(std::make_pair(0, 100), notices.back());
}

TEST_F(RefreshThread, DestroyingMidRefreshJoinsTheThread) {
  StoreCells(0, 0, 30, 20);
  for (int round = 0; round < 5; ++round) {
    CCellBufferCache cache(db.get(), 1, 0, 256, 0, 0);
    auto refresh = MakeThread(cache);
    refresh->Start(DW_RECT{0, 0, 30, 20});
    refresh.reset();  // the cache goes right after: the thread must be gone
  }
  EXPECT_EQ(5, exits.load());
}

TEST_F(RefreshThread, CellsRewrittenUnderThePixelLockAreNeverTakenHalfWritten) {
  StoreCells(0, 0, 16, 16);
  CCellBufferCache cache(db.get(), 1, 0, 256, 0, 0);
  cache.SetCacheForPainting(1);
  auto refresh = MakeThread(cache);
  std::vector<CELL_ITEM> batch;
  int mixed = 0, seen = 0;
  // What the main thread does for a fill: rewrite lent cell memory under the pixel lock.
  int fill = 0;
  auto fillAll = [&] {
    std::lock_guard<std::mutex> pixels(pixelMutex);
    const unsigned char value = fill++ % 2 ? 0x11 : 0xEE;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) std::memset(DWD_GetTileMemory(&cache, x, y, 0), value, kCellBytes);
    }
  };
  fillAll();  // from here every cell is in the cache, uniform
  for (int round = 0; round < 20; ++round) {
    refresh->Start(DW_RECT{0, 0, 15, 15});
    bool ended = false;
    while (!ended) {
      fillAll();
      refresh->TakeQueue(batch);
      for (const CELL_ITEM& item : batch) {
        if (item.status == CLayerRefreshThread::kEndMarker) ended = true;
        if (item.status != 0) continue;
        ++seen;
        for (size_t i = 1; i < kCellBytes; ++i) {
          if (item.pixels[i] != item.pixels[0]) {
            ++mixed;
            break;
          }
        }
      }
    }
  }
  EXPECT_GT(seen, 0);
  EXPECT_EQ(0, mixed);
}
