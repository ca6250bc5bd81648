/*
 * Reads a layer's cells on a worker thread and hands them over through a queue guarded by
 * queueMutex_. Run queues a start marker, the readable cells of the requested area and an end
 * marker. Whenever the queue size reaches a multiple of kBatch, the worker notifies and waits
 * until TakeQueue empties the queue or a cancel arrives. Start ends an earlier run first, so an
 * object has one worker at most.
 */
#include "document/LayerRefreshThread.h"

#include <pthread.h>

#include <cstdio>
#include <memory>

#include "kits/appkit/Trace.h"

CLayerRefreshThread::CLayerRefreshThread(CCellBufferCache* cache, std::mutex* pixelMutex, std::atomic<int>* status,
                                         std::function<void(int, int)> notify, std::function<void()> onExit)
    : cache_(cache), pixelMutex_(pixelMutex), status_(status), notify_(std::move(notify)), onExit_(std::move(onExit)) {}

CLayerRefreshThread::~CLayerRefreshThread() { CancelAndJoin(); }

void CLayerRefreshThread::Start(DW_RECT cells) {
  CancelAndJoin();
  // The flags are reset before the thread exists, because the new worker reads them at once.
  cancel_ = false;
  finished_ = false;
  everStarted_ = true;
  refreshThread_ = std::thread(&CLayerRefreshThread::Run, this, cells);
}

void CLayerRefreshThread::PostCancel() {
  if (!everStarted_ || finished_.load()) return;
  {
    // Under the queue mutex, so that a thread about to wait for room cannot miss the wake-up.
    std::lock_guard<std::mutex> lock(queueMutex_);
    cancel_ = true;
  }
  queueTaken_.notify_all();
}

// Cancels before joining, since a worker waiting for room would otherwise never end. The queue is
// cleared after the join, when nothing can be added any more. It must not be called from the
// worker's own callbacks: a thread cannot join itself.
bool CLayerRefreshThread::CancelAndJoin() {
  PostCancel();
  const bool joined = refreshThread_.joinable();
  Join();
  std::vector<CELL_ITEM> empty;
  std::lock_guard<std::mutex> lock(queueMutex_);
  queue_.swap(empty);
  return joined;
}

void CLayerRefreshThread::Join() {
  if (refreshThread_.joinable()) refreshThread_.join();
}

void CLayerRefreshThread::TakeQueue(std::vector<CELL_ITEM>& out) {
  out.clear();
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    // The swap moves no pixels, and the queue inherits the caller's emptied buffer with its
    // capacity.
    out.swap(queue_);
  }
  queueTaken_.notify_all();
}

void CLayerRefreshThread::WaitForEntries(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(queueMutex_);
  // finished_ ends the wait early once the worker is done. A timeout also returns, so the queue
  // may still be empty afterwards.
  queueFilled_.wait_for(lock, timeout, [this] { return !queue_.empty() || finished_.load(); });
}

size_t CLayerRefreshThread::QueuedCount() {
  std::lock_guard<std::mutex> lock(queueMutex_);
  return queue_.size();
}

bool CLayerRefreshThread::Queue(const CELL_ITEM& item) {
  std::unique_lock<std::mutex> lock(queueMutex_);
  if (queue_.capacity() < kBatch) queue_.reserve(kBatch);
  queue_.push_back(item);
  queueFilled_.notify_all();
  if (queue_.size() % kBatch != 0) return true;
  // Released during the callback, so that it can call TakeQueue without deadlocking.
  lock.unlock();
  if (notify_) notify_(0, 2);
  lock.lock();
  queueTaken_.wait(lock, [this] { return queue_.empty() || cancel_.load(); });
  return !cancel_.load();
}

void CLayerRefreshThread::Run(DW_RECT cells) {
  // pthread_t is 64 bits wide here: print all of it.
  const unsigned long handle = static_cast<unsigned long>(pthread_self());
  if (appkit::traceEnabled()) std::printf("Thread Started %lx\n", handle);

  // One item is reused for all entries, as Queue stores a copy.
  auto item = std::make_unique<CELL_ITEM>();
  item->status = kStartMarker;
  item->x = 999999;
  item->y = 999999;
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.clear();
  }
  bool completed = Queue(*item);

  CELL_STROKE_MAP withData;
  if (completed) cache_->GetMaxStrokesInfo(withData);
  for (const auto& entry : withData) {
    if (cancel_.load()) {
      completed = false;
      break;
    }
    const int x = entry.first.x;
    const int y = entry.first.y;
    if (x < cells.left || x > cells.left + cells.width || y < cells.top || y > cells.top + cells.height) continue;
    int read;
    {
      std::lock_guard<std::mutex> pixels(*pixelMutex_);
      read = cache_->GetCellBuffer(x, y, entry.second, item->pixels);
    }
    if (read != 0) continue;  // a cell that cannot be read is skipped
    item->status = 0;
    item->x = x;
    item->y = y;
    if (!Queue(*item)) {
      completed = false;
      break;
    }
  }

  if (completed) {
    item->status = kEndMarker;
    item->x = 999999;
    item->y = 999999;
    {
      std::lock_guard<std::mutex> lock(queueMutex_);
      // Added directly, not through Queue, so the worker never waits for room after its last
      // entry.
      queue_.push_back(*item);
    }
    queueFilled_.notify_all();
    if (notify_) notify_(0, 100);
  } else {
    std::lock_guard<std::mutex> lock(queueMutex_);
    cancel_ = false;
    status_->store(0);
    // A cancelled run leaves no partial entries and no end marker behind.
    queue_.clear();
  }
  if (onExit_) onExit_();
  if (appkit::traceEnabled()) std::printf("Thread Exited %lx\n", handle);
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    // Set under the mutex, so WaitForEntries cannot miss the wake-up between its check and its
    // wait.
    finished_ = true;
  }
  queueFilled_.notify_all();
}
