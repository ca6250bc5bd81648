#include "kits/gpufilter/CpuBackgroundBlur.h"

#include "kits/gpufilter/BlurRule.h"
#include "kits/gpufilter/SharedDisc.h"
#include "kits/gpufilter/WeightedRows.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

namespace gpufilter {
namespace {

using namespace blurrule;

// What a pixel's output is made from.
enum : uint16_t {
  // Radius bytes 1-255 name their shared disc.
  kKeep = 256,  // the photo's pixel: solid subject, or a radius of 0 (one sample, the pixel itself)
  kWalk = 257,  // the pixel's own disc, walked as the shader walks it
};

constexpr int kPixelsWorthADisc = 32;

struct Pass {
  const cv::Mat& photo;
  const cv::Mat& radius;
  const cv::Mat& matte;
  TexelAxis across, down;
  WeightedRows sums;
  std::array<SharedDisc, 256> discs;
  std::array<bool, 256> shared{};
};

inline bool stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(std::memory_order_relaxed); }

// The weighted mean's colour and the photo's alpha; the photo's colour where nothing in the disc weighs.
inline void writeMean(const WeightedSum& s, const uint8_t* photo, uint8_t* out) {
  if (s[3] == 0) {
    out[0] = photo[0], out[1] = photo[1], out[2] = photo[2];
  } else {
    const float inverse = 1.0f / float(s[3]);
    for (int c = 0; c < 3; ++c) out[c] = uint8_t(float(s[c]) * inverse + 0.5f);
  }
  out[3] = photo[3];
}

uint16_t sourceOf(const Pass& pass, const uint8_t* photo, uint8_t radiusByte, uint8_t matteAlpha) {
  if (keepsPhoto(matteAlpha) || radiusByte == 0) return kKeep;
  if (pass.shared[radiusByte] && !widensRadius(brightnessOf(photo[0], photo[1], photo[2]))) return radiusByte;
  return kWalk;
}

WeightedSum walkOwnDisc(const Pass& pass, int x, int y) {
  const uint8_t* photo = pass.photo.ptr<uint8_t>(y) + size_t(x) * 4;
  const float r = radiusOf(pass.radius.ptr<uint8_t>(y)[x], photo[0], photo[1], photo[2]);
  const DiscWalk walk = discWalkOf(r, pass.across.texel, pass.down.texel);
  const float u = pass.across.centres[size_t(x)];
  const float v = pass.down.centres[size_t(y)];
  WeightedSum sum = {0, 0, 0, 0};
  forEachDiscSample(walk, [&](float dx, float dy) {
    const int sx = clampedSampleTexel(u, pass.across.texel, dx, walk.step, pass.across.size);
    const int sy = clampedSampleTexel(v, pass.down.texel, dy, walk.step, pass.down.size);
    sum += pass.sums.texel(sx, sy);
  });
  return sum;
}

// Pixels x0 .. x1 - 1 of row y, which share one disc: the disc's runs are added for all of them at once.
void sumSharedDisc(const Pass& pass, const SharedDisc& disc, int y, int x0, int x1, WeightedSum* sums) {
  std::fill(sums + x0, sums + x1, WeightedSum{0, 0, 0, 0});
  const int lastRow = pass.down.size - 1;
  for (const SharedDisc::Row& row : disc.rows) {
    const WeightedSum* prefix = pass.sums.at(std::clamp(y + row.dy, 0, lastRow));
    for (int k = row.firstRun; k < row.firstRun + row.runCount; ++k) {
      const SharedDisc::Run& run = disc.runs[size_t(k)];
      const WeightedSum* end = prefix + run.to;
      const WeightedSum* begin = prefix + run.from;
      if (run.times == 1) {
        for (int x = x0; x < x1; ++x) sums[x] += end[x] - begin[x];
      } else {
        const WeightedSum times = {run.times, run.times, run.times, run.times};
        for (int x = x0; x < x1; ++x) sums[x] += (end[x] - begin[x]) * times;
      }
    }
  }
}

void blurRow(const Pass& pass, int y, uint16_t* sources, WeightedSum* sums, uint8_t* out) {
  const int w = pass.across.size;
  const uint8_t* photo = pass.photo.ptr<uint8_t>(y);
  const uint8_t* radius = pass.radius.ptr<uint8_t>(y);
  const uint8_t* matte = pass.matte.ptr<uint8_t>(y);
  for (int x = 0; x < w; ++x) sources[x] = sourceOf(pass, photo + size_t(x) * 4, radius[x], matte[size_t(x) * 4 + 3]);
  for (int x = 0; x < w;) {
    const uint16_t source = sources[x];
    if (source == kKeep) {
      std::copy(photo + size_t(x) * 4, photo + size_t(x) * 4 + 4, out + size_t(x) * 4);
      ++x;
    } else if (source == kWalk) {
      writeMean(walkOwnDisc(pass, x, y), photo + size_t(x) * 4, out + size_t(x) * 4);
      ++x;
    } else {
      int end = x + 1;
      while (end < w && sources[end] == source) ++end;
      sumSharedDisc(pass, pass.discs[source], y, x, end, sums);
      for (; x < end; ++x) writeMean(sums[x], photo + size_t(x) * 4, out + size_t(x) * 4);
    }
  }
}

}  // namespace

cv::Mat blurBackgroundOnCpu(const cv::Mat& photo, const cv::Mat& radius, const cv::Mat& matte,
                            const std::atomic<bool>* stop) {
  if (photo.empty() || photo.type() != CV_8UC4 || radius.type() != CV_8UC1 || matte.type() != CV_8UC4 ||
      radius.size() != photo.size() || matte.size() != photo.size()) {
    return cv::Mat();
  }
  const int w = photo.cols, h = photo.rows;
  Pass pass{photo, radius, matte, TexelAxis(w, 1.0f / float(w)), TexelAxis(h, 1.0f / float(h)), {}, {}, {}};
  double largest = 0;
  cv::minMaxLoc(radius, nullptr, &largest);
  // A shared disc reaches at most its radius and a texel of rounding from the pixel.
  const int reach = int(std::ceil(largest * 256.0 / 255.0)) + 2;
  pass.sums.reset(w, h, reach);

  std::mutex usedMutex;  // guards used while the stripes merge theirs
  std::array<int, 256> used{};
  std::atomic<bool> halted{false};
  cv::parallel_for_(cv::Range(0, h), [&](const cv::Range& rows) {
    std::array<int, 256> seen{};
    for (int y = rows.start; y < rows.end; ++y) {
      if (stopped(stop)) {
        halted = true;
        return;
      }
      pass.sums.buildRow(photo, matte, y);
      const uint8_t* r = radius.ptr<uint8_t>(y);
      for (int x = 0; x < w; ++x) ++seen[r[x]];
    }
    std::lock_guard<std::mutex> lock(usedMutex);
    for (size_t v = 0; v < seen.size(); ++v) used[v] += seen[v];
  });
  if (halted) return cv::Mat();

  // Making a disc costs some ten walks of it: a byte of a few pixels is walked pixel by pixel.
  for (int v = 1; v < 256; ++v) {
    if (used[size_t(v)] >= kPixelsWorthADisc) {
      pass.shared[size_t(v)] = pass.discs[size_t(v)].build(radiusOf(uint8_t(v), 0, 0, 0), pass.across, pass.down, reach);
    }
  }

  cv::Mat out(photo.size(), CV_8UC4);
  cv::parallel_for_(cv::Range(0, h), [&](const cv::Range& rows) {
    // One set of row buffers for the stripe.
    std::vector<uint16_t> sources(static_cast<size_t>(w));
    std::vector<WeightedSum> sums(static_cast<size_t>(w));
    for (int y = rows.start; y < rows.end; ++y) {
      if (stopped(stop)) {
        halted = true;
        return;
      }
      blurRow(pass, y, sources.data(), sums.data(), out.ptr<uint8_t>(y));
    }
  });
  if (halted) return cv::Mat();
  return out;
}

}  // namespace gpufilter
