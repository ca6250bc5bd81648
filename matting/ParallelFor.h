#pragma once
// Runs fn(chunkBegin, chunkEnd) over [begin, end) in chunks of `grain` on the machine's cores. Used only for
// passes whose per-item results do not depend on the order of work, so the outcome equals a sequential pass.
// Plain std::thread workers (joined before returning) keep the synchronisation visible to the thread checker.

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace matting {

// The cores this process may run on (its affinity), which may be fewer than the machine has: more workers
// than that only wait for one another.
inline int usableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// maxThreads: how many threads to use at most; 0 means one per usable core.
template <typename Fn>
void parallelFor(int begin, int end, int grain, int maxThreads, Fn&& fn) {
  if (end <= begin) return;
  grain = std::max(1, grain);
  const int chunks = (end - begin + grain - 1) / grain;
  const int cores = usableCores();
  const int workers = std::min(chunks, maxThreads > 0 ? maxThreads : cores);
  if (workers <= 1) {
    fn(begin, end);
    return;
  }
  std::atomic<int> nextChunk{0};
  auto work = [&] {
    for (int c = nextChunk.fetch_add(1); c < chunks; c = nextChunk.fetch_add(1)) {
      const int from = begin + c * grain;
      fn(from, std::min(end, from + grain));
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(workers - 1));
  for (int t = 1; t < workers; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
}

}  // namespace matting
