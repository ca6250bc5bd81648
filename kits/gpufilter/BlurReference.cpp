#include "kits/gpufilter/ThreeInputBlurFilter.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cmath>

namespace gpufilter {
namespace {

// A NEAREST, clamp-to-edge lookup at texture coordinate (u, v), as the GPU samples.
inline const uint8_t* texel(const cv::Mat& m, float u, float v) {
  const int x = std::clamp(int(std::floor(u * float(m.cols))), 0, m.cols - 1);
  const int y = std::clamp(int(std::floor(v * float(m.rows))), 0, m.rows - 1);
  return m.ptr<uint8_t>(y) + size_t(x) * m.elemSize();
}

inline uint8_t toByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

void blurPixel(const cv::Mat& photo, const cv::Mat& radius, const cv::Mat& matte, int x, int y, float tw, float th,
               uint8_t* out) {
  const float u = (float(x) + 0.5f) * tw;
  const float v = (float(y) + 0.5f) * th;
  const uint8_t* centre = photo.ptr<uint8_t>(y) + size_t(x) * 4;
  const float pr = centre[0] / 255.0f, pg = centre[1] / 255.0f, pb = centre[2] / 255.0f;
  float r = (radius.at<uint8_t>(y, x) / 255.0f) * 256.0f;
  const float b = 0.3f * pr + 0.6f * pg + 0.1f * pb;
  if (b > 200.0f / 256.0f) r = r + (b - 200.0f / 256.0f) * 256.0f * r / 100.0f;
  if (matte.ptr<uint8_t>(y)[size_t(x) * 4 + 3] / 255.0f > 0.999f) {
    std::copy(centre, centre + 4, out);
    return;
  }
  float step = 1.0f;
  const bool spread = r > 6.0f;
  if (spread) {
    const float c = std::min(tw > th ? std::floor(th * 1472.0f * 6.0f) : std::floor(tw * 1472.0f * 6.0f), 120.0f);
    step = r / c;
    r = c;
  }
  float sr = 0, sg = 0, sb = 0, total = 0;
  const auto sample = [&](float dx, float dy) {
    const float qu = u + tw * dx * step;
    const float qv = v + th * dy * step;
    const float g = 1.0f - texel(matte, qu, qv)[3] / 255.0f;
    const uint8_t* s = texel(photo, qu, qv);
    sr += g * (s[0] / 255.0f);
    sg += g * (s[1] / 255.0f);
    sb += g * (s[2] / 255.0f);
    total += g;
  };
  if (spread) {
    // r is the whole number c here: the rule's single walk over n^2 points is these rows and columns.
    const int c = int(r);
    for (int dy = -c; dy <= c; ++dy) {
      for (int dx = -c; dx <= c; ++dx) {
        if (dx * dx + dy * dy <= c * c) sample(float(dx), float(dy));
      }
    }
  } else {
    const float n = 2.0f * r + 1.0f;
    for (int i = 0; float(i) < n * n; ++i) {
      const float oy = std::floor(float(i) / n);
      const float dx = float(i) - oy * n - r;
      const float dy = oy - r;
      if (dx * dx + dy * dy <= r * r) sample(dx, dy);
    }
  }
  if (total > 0.0f) {
    out[0] = toByte(sr / total);
    out[1] = toByte(sg / total);
    out[2] = toByte(sb / total);
  } else {
    std::copy(centre, centre + 3, out);
  }
  out[3] = centre[3];
}

}  // namespace

cv::Mat blurOnCpu(const cv::Mat& photo, const cv::Mat& radius, const cv::Mat& matte, const std::atomic<bool>* stop) {
  if (photo.empty() || photo.type() != CV_8UC4 || radius.type() != CV_8UC1 || matte.type() != CV_8UC4 ||
      radius.size() != photo.size() || matte.size() != photo.size()) {
    return cv::Mat();
  }
  const float tw = 1.0f / float(photo.cols);
  const float th = 1.0f / float(photo.rows);
  cv::Mat out(photo.size(), CV_8UC4);
  std::atomic<bool> stopped{false};
  cv::parallel_for_(cv::Range(0, photo.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
        stopped = true;
        return;
      }
      uint8_t* row = out.ptr<uint8_t>(y);
      for (int x = 0; x < photo.cols; ++x) blurPixel(photo, radius, matte, x, y, tw, th, row + size_t(x) * 4);
    }
  });
  if (stopped) return cv::Mat();
  return out;
}

}  // namespace gpufilter
