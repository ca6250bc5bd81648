#pragma once
// The thread on which a paint layer reloads the cells of its view: it reads every cell with data inside a cell
// rectangle through the layer's cell cache and hands them to the main thread through a locked queue, opened by
// a start marker and closed by an end marker. After every 256 queued entries it waits until the main thread
// has taken the queue, so the queue never holds more than 256 cells.
//
// Threads and locks:
// - refreshThread_: one std::thread at a time, always joined (never detached), so the layer outlives it.
// - queueMutex_ guards the queue only; queueTaken_ wakes the thread when the queue was emptied or a cancel
//   was posted.
// - Lock order: the layer's pixel lock, then the cell cache's mutex, then the database. The thread takes the
//   pixel lock around each cell copy because the main thread writes lent cell memory under it. The queue
//   mutex is never held while another of these is taken.
// - The layer's refresh status is an atomic owned by the layer; the thread sets it to 0 when it obeys a cancel.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "document/CellBufferCache.h"
#include "document/DocumentTypes.h"

class CLayerRefreshThread {
 public:
  // Entries between two pauses of the thread.
  static constexpr size_t kBatch = 256;
  static constexpr int kStartMarker = -1;
  static constexpr int kEndMarker = -2;

  // notify(a, b) is called on the refresh thread: (0, 2) when it waits after a batch, (0, 100) when it has
  // queued everything. onExit runs on the refresh thread when it leaves, after the end marker or the cancel.
  CLayerRefreshThread(CCellBufferCache* cache, std::mutex* pixelMutex, std::atomic<int>* status,
                      std::function<void(int, int)> notify, std::function<void()> onExit);
  // Stops a running refresh and joins it.
  ~CLayerRefreshThread();
  CLayerRefreshThread(const CLayerRefreshThread&) = delete;
  CLayerRefreshThread& operator=(const CLayerRefreshThread&) = delete;

  // Stops and joins a previous thread, empties the queue and starts a thread that reads the cells of the
  // rectangle (columns left .. left + width, rows top .. top + height, both ends included).
  void Start(DW_RECT cells);
  // Asks a running thread to stop and returns at once; the thread then sets the status to 0.
  void PostCancel();
  // Asks a running thread to stop, waits for it to leave and empties the queue. True when a thread had
  // been started since the last join.
  bool CancelAndJoin();
  bool EverStarted() const { return everStarted_; }
  bool Finished() const { return finished_.load(); }

  // Moves the queued entries (in queue order) into `out`, which is cleared first, and lets a waiting thread go
  // on. The caller draws them without holding the queue mutex.
  void TakeQueue(std::vector<CELL_ITEM>& out);
  // Waits until the queue holds an entry or no thread runs, at most `timeout`.
  void WaitForEntries(std::chrono::milliseconds timeout);
  // The number of entries queued now (for tests).
  size_t QueuedCount();

 private:
  void Run(DW_RECT cells);
  // Appends one entry; false when a cancel was posted while the thread waited for room.
  bool Queue(const CELL_ITEM& item);
  void Join();

  CCellBufferCache* const cache_;
  std::mutex* const pixelMutex_;
  std::atomic<int>* const status_;
  const std::function<void(int, int)> notify_;
  const std::function<void()> onExit_;

  std::thread refreshThread_;
  bool everStarted_ = false;  // main thread only
  std::atomic<bool> finished_{true};
  std::atomic<bool> cancel_{false};

  std::mutex queueMutex_;
  std::condition_variable queueTaken_;   // the queue was emptied or a cancel was posted
  std::condition_variable queueFilled_;  // an entry was queued or the thread left
  std::vector<CELL_ITEM> queue_;
};
