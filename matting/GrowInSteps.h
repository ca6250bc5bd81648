#pragma once
// Making the per-pixel arrays of a full-size run (a hundred megabytes and more) takes a good part of a second,
// and one resize would not hear a stop meanwhile: the array grows a slice at a time, asking between slices.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace matting {

// Some megabytes of entries: a slice costs a millisecond or two.
constexpr std::size_t kGrowSlice = std::size_t(1) << 16;

// Brings v to n entries (new ones are value), asking stopped() before each slice. Returns false when a stop came;
// v then holds fewer than n entries.
template <typename T, typename Stopped>
bool growInSteps(std::vector<T>& v, std::size_t n, const T& value, Stopped&& stopped) {
  if (v.size() > n) v.resize(n);
  v.reserve(n);
  while (v.size() < n) {
    if (stopped()) return false;
    v.resize(std::min(n, v.size() + kGrowSlice), value);
  }
  return true;
}

}  // namespace matting
