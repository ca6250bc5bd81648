#pragma once
// The processing worker: one thread that runs numbered commands one at a time, only the newest of those queued
// (older ones are dropped unrun). It sleeps on a condition variable until a command or the exit arrives. Every
// command carries a serial, so that results handed over later can be matched against the stops made since.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "plugin/CommandInputs.h"

namespace plugin {

struct Command {
  int code = 0;
  std::uint64_t serial = 0;
  std::shared_ptr<const CommandInputs> inputs;
};

class ProcessingWorker {
 public:
  using Dispatcher = std::function<void(const Command&)>;
  // Called with the mutex held whenever the stop flag changes, to pass it on to the objects that poll their
  // own flags (matting, the preview).
  using StopRelay = std::function<void(bool stop)>;

  ProcessingWorker(Dispatcher dispatch, StopRelay relay);
  ~ProcessingWorker();  // leaves the loop and joins (see shutdown)
  ProcessingWorker(const ProcessingWorker&) = delete;
  ProcessingWorker& operator=(const ProcessingWorker&) = delete;

  // Empties the queue, raises the stop flag and marks every serial handed out so far as stopped.
  void stop();
  // stop() and then queue code. Returns the command's serial.
  std::uint64_t stopAndQueue(int code, std::shared_ptr<const CommandInputs> inputs);
  // For a command's successor, queued on the worker: replaces the queue unless a stop came meanwhile, in which
  // case the user's newer command wins and nothing is queued.
  void queueSuccessor(int code, std::shared_ptr<const CommandInputs> inputs);
  // Main thread: stop() and wait, running main-thread tasks meanwhile, until the running command has ended.
  // Idle, it returns at once without raising the stop flag; results still on their way are outdated all the
  // same.
  void cancelAndWait();
  // Main thread: stops, tells the loop to end and joins, running main-thread tasks while it waits (a command
  // may be waiting on the main thread). Idempotent.
  void shutdown();

  // Idle means nothing running and nothing queued: a command queued but not yet taken is work still to come.
  bool isIdle() const;
  bool isStopped() const { return stop_.load(); }
  // True when a stop came after the command with this serial was queued.
  bool wasStopped(std::uint64_t serial) const { return serial <= stoppedThrough_.load(); }

 private:
  void run();
  void stopLocked();

  Dispatcher dispatch_;
  StopRelay relay_;
  mutable std::mutex mutex_;  // guards queue_; stop changes are made under it so a taken command cannot lose one
  std::condition_variable wake_;
  std::vector<Command> queue_;
  std::atomic<bool> idle_{true};
  std::atomic<bool> stop_{false};
  std::atomic<bool> exit_{false};
  std::atomic<bool> ended_{false};
  std::atomic<std::uint64_t> nextSerial_{1};
  std::atomic<std::uint64_t> stoppedThrough_{0};
  std::thread thread_;  // the worker; started last
};

}  // namespace plugin
