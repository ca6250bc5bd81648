#include "plugin/ProcessingWorker.h"

#include "kits/appkit/MainThread.h"

namespace plugin {

ProcessingWorker::ProcessingWorker(Dispatcher dispatch, StopRelay relay)
    : dispatch_(std::move(dispatch)), relay_(std::move(relay)) {
  thread_ = std::thread([this] { run(); });
}

ProcessingWorker::~ProcessingWorker() { shutdown(); }

void ProcessingWorker::stopLocked() {
  queue_.clear();
  stop_ = true;
  stoppedThrough_ = nextSerial_.load() - 1;
  if (relay_) relay_(true);
}

bool ProcessingWorker::isIdle() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return idle_ && queue_.empty();
}

void ProcessingWorker::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopLocked();
}

std::uint64_t ProcessingWorker::stopAndQueue(int code, std::shared_ptr<const CommandInputs> inputs) {
  std::uint64_t serial = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopLocked();
    serial = nextSerial_++;
    queue_.push_back({code, serial, std::move(inputs)});
  }
  wake_.notify_one();
  return serial;
}

void ProcessingWorker::queueSuccessor(int code, std::shared_ptr<const CommandInputs> inputs) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_) return;
    queue_.clear();
    queue_.push_back({code, nextSerial_++, std::move(inputs)});
  }
  wake_.notify_one();
}

void ProcessingWorker::cancelAndWait() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    // Results of a command that has ended may still be on their way to the main thread: they go unshown.
    stoppedThrough_ = nextSerial_.load() - 1;
    if (idle_) return;
    stopLocked();
  }
  appkit::waitOnMainThread([this] { return idle_.load(); });
}

void ProcessingWorker::shutdown() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopLocked();
    exit_ = true;
  }
  wake_.notify_one();
  // The running command may be waiting for the main thread to take a result: keep serving it until the loop
  // has ended, then the join cannot block.
  appkit::waitOnMainThread([this] { return ended_.load(); });
  thread_.join();
}

void ProcessingWorker::run() {
  for (;;) {
    Command command;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return exit_ || !queue_.empty(); });
      if (exit_) break;
      command = std::move(queue_.back());
      queue_.clear();
      // Taken under the lock: a cancel either finds the command queued or sees the worker busy.
      idle_ = false;
      stop_ = false;
      if (relay_) relay_(false);
    }
    dispatch_(command);
    idle_ = true;
  }
  ended_ = true;
}

}  // namespace plugin
