#pragma once
// The largest single allocation made while a piece of code runs, seen through the sanitizers' allocation hooks:
// every allocation of the process, the libraries' own included. Absent from a build without a sanitizer,
// where the largest allocation goes unchecked.

#include <atomic>
#include <cstddef>
#include <optional>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                        void (*)(const volatile void*)) __attribute__((weak));

namespace imageio_test {

// Far below what a refused picture claims, far above what judging its header takes.
constexpr size_t kSmallAllocation = size_t(64) << 20;

inline std::atomic<size_t>& largestAllocation() {
  static std::atomic<size_t> largest{0};
  return largest;
}

inline void noteAllocation(const volatile void*, size_t size) {
  std::atomic<size_t>& largest = largestAllocation();
  size_t seen = largest.load(std::memory_order_relaxed);
  while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
}
inline void noteFree(const volatile void*) {}

// The largest single allocation made while `run` runs; nothing when allocations cannot be watched.
template <class Run>
std::optional<size_t> largestAllocationDuring(Run&& run) {
  // Installed once for the whole test program.
  static const bool watching = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                               __sanitizer_install_malloc_and_free_hooks(noteAllocation, noteFree) != 0;
  largestAllocation() = 0;
  run();
  if (!watching) return std::nullopt;
  return largestAllocation().load();
}

}  // namespace imageio_test
