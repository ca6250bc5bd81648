#include "kits/gpufilter/SharedDisc.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

namespace gpufilter {
namespace {

constexpr int kVaries = INT_MIN;

// The offset from a pixel to the texel that its sample d x step texels away falls in, the same for every
// pixel of the axis; kVaries when it is not. In exact arithmetic it is floor(0.5 + d x step); the rule's float
// arithmetic is off by at most about (size + |d x step|) x 5 x 2^-24 texels, so far enough from a texel edge
// the exact offset holds everywhere, and near one every pixel is checked.
int uniformOffset(const TexelAxis& axis, float d, float step) {
  const double exact = 0.5 + double(d) * double(step);
  const double below = std::floor(exact);
  const double margin = std::min(exact - below, below + 1.0 - exact);
  const double error = (double(axis.size) + std::fabs(double(d) * double(step)) + 1.0) * 8.0 * 0x1p-24;
  if (margin > error) return int(below);
  const int offset = blurrule::sampleTexel(axis.centres[0], axis.texel, d, step, axis.size);
  for (int i = 1; i < axis.size; ++i) {
    if (blurrule::sampleTexel(axis.centres[size_t(i)], axis.texel, d, step, axis.size) - i != offset) return kVaries;
  }
  return offset;
}

}  // namespace

TexelAxis::TexelAxis(int size_, float texel_) : size(size_), texel(texel_), centres(size_t(size_)) {
  for (int i = 0; i < size; ++i) centres[size_t(i)] = blurrule::centreOf(i, texel);
}

bool SharedDisc::build(float r, const TexelAxis& across, const TexelAxis& down, int reach) {
  rows.clear();
  runs.clear();
  const blurrule::DiscWalk walk = blurrule::discWalkOf(r, across.texel, down.texel);
  // Many samples share a dx or a dy: each distinct one is placed once.
  std::map<float, int> xOffsets, yOffsets;
  const auto offsetOf = [&](std::map<float, int>& known, const TexelAxis& axis, float d) {
    auto found = known.find(d);
    if (found == known.end()) found = known.emplace(d, uniformOffset(axis, d, walk.step)).first;
    return found->second;
  };
  std::vector<std::pair<int, int>> samples;  // (dy, dx) offsets
  bool uniform = true;
  blurrule::forEachDiscSample(walk, [&](float dx, float dy) {
    if (!uniform) return;
    const int ox = offsetOf(xOffsets, across, dx);
    const int oy = offsetOf(yOffsets, down, dy);
    if (ox == kVaries || oy == kVaries || std::abs(ox) > reach || std::abs(oy) > reach) {
      uniform = false;
      return;
    }
    samples.emplace_back(oy, ox);
  });
  if (!uniform) return false;
  // Rows of columns, each column with the number of samples on it; neighbouring columns counted alike make a run.
  std::sort(samples.begin(), samples.end());
  for (size_t i = 0; i < samples.size();) {
    const int dy = samples[i].first;
    Row row{dy, int(runs.size()), 0};
    while (i < samples.size() && samples[i].first == dy) {
      const int column = samples[i].second;
      uint32_t times = 0;
      for (; i < samples.size() && samples[i] == std::make_pair(dy, column); ++i) ++times;
      if (row.runCount > 0 && runs.back().to == column && runs.back().times == times) {
        ++runs.back().to;
      } else {
        runs.push_back({column, column + 1, times});
        ++row.runCount;
      }
    }
    rows.push_back(row);
  }
  return true;
}

}  // namespace gpufilter
