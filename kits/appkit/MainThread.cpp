#include "kits/appkit/MainThread.h"

#include <glib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "kits/appkit/Application.h"

namespace appkit {

namespace {

struct Task {
  std::function<void()> fn;
  // Set for waited tasks: finished becomes true once fn ran or was dropped.
  bool waited = false;
  bool finished = false;
  bool ran = false;
};

struct TaskQueue {
  std::mutex mutex;
  std::condition_variable finishedCv;   // waiters of queued tasks
  std::condition_variable postedCv;     // main thread in waitOnMainThread
  std::deque<std::shared_ptr<Task>> tasks;
  bool idleScheduled = false;
  bool closed = false;
};

TaskQueue& queue() {
  static TaskQueue* q = new TaskQueue;  // never destroyed: worker threads may post during exit
  return *q;
}

gboolean drainFromIdle(gpointer) {
  {
    std::lock_guard<std::mutex> lock(queue().mutex);
    queue().idleScheduled = false;
  }
  drainMainThreadTasks();
  return G_SOURCE_REMOVE;
}

}  // namespace

int drainMainThreadTasks() {
  TaskQueue& q = queue();
  int count = 0;
  for (;;) {
    std::shared_ptr<Task> task;
    {
      std::lock_guard<std::mutex> lock(q.mutex);
      if (q.tasks.empty()) break;
      task = q.tasks.front();
      q.tasks.pop_front();
    }
    task->fn();
    ++count;
    {
      std::lock_guard<std::mutex> lock(q.mutex);
      task->ran = true;
      task->finished = true;
    }
    if (task->waited) q.finishedCv.notify_all();
  }
  return count;
}

bool runOnMainThread(std::function<void()> fn, bool wait) {
  if (!fn) return false;
  if (wait && isMainThread()) {
    fn();
    return true;
  }
  TaskQueue& q = queue();
  auto task = std::make_shared<Task>();
  task->fn = std::move(fn);
  task->waited = wait;
  std::unique_lock<std::mutex> lock(q.mutex);
  if (q.closed) return false;
  q.tasks.push_back(task);
  if (!q.idleScheduled) {
    q.idleScheduled = true;
    // g_idle_add_full is thread-safe and wakes the default main context.
    g_idle_add_full(G_PRIORITY_DEFAULT, drainFromIdle, nullptr, nullptr);
  }
  q.postedCv.notify_all();
  if (!wait) return true;
  q.finishedCv.wait(lock, [&] { return task->finished; });
  return task->ran;
}

void waitOnMainThread(const std::function<bool()>& done) {
  TaskQueue& q = queue();
  while (!done()) {
    if (drainMainThreadTasks() > 0) continue;
    std::unique_lock<std::mutex> lock(q.mutex);
    if (!q.tasks.empty()) continue;
    // done() may change without telling us; a short timed wait bounds the latency.
    q.postedCv.wait_for(lock, std::chrono::milliseconds(2));
  }
}

void shutdownMainThreadTasks() {
  TaskQueue& q = queue();
  std::deque<std::shared_ptr<Task>> dropped;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    q.closed = true;
    dropped.swap(q.tasks);
    for (auto& t : dropped) t->finished = true;
  }
  q.finishedCv.notify_all();
  // The closures are destroyed here, outside the lock.
}

void reopenMainThreadTasks() {
  std::lock_guard<std::mutex> lock(queue().mutex);
  queue().closed = false;
}

}  // namespace appkit
