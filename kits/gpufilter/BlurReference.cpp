/*
 * Computes the blur by brute force, walking the whole disc of each pixel that is not kept, with
 * the shared rule functions in float arithmetic. blurOnCpu checks the inputs and splits the rows
 * into stripes, and blurPixel does one pixel from the read-only inputs. Stripes write separate
 * output rows, so they share only the stop flags.
 */
#include "kits/gpufilter/BlurRule.h"
#include "kits/gpufilter/ThreeInputBlurFilter.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cmath>

namespace gpufilter {
namespace {

using namespace blurrule;

// Clamps before scaling and rounds to nearest: 0.5 gives 127.5 and so 128.
inline uint8_t toByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

void blurPixel(const cv::Mat& photo, const cv::Mat& radius, const cv::Mat& matte, int x, int y, float tw, float th,
               uint8_t* out) {
  const float u = centreOf(x, tw);
  const float v = centreOf(y, th);
  const uint8_t* centre = photo.ptr<uint8_t>(y) + size_t(x) * 4;
  const float r = radiusOf(radius.at<uint8_t>(y, x), centre[0], centre[1], centre[2]);
  // Only alpha 255 passes, as 254 / 255 is about 0.996.
  if (keepsPhoto(matte.ptr<uint8_t>(y)[size_t(x) * 4 + 3])) {
    std::copy(centre, centre + 4, out);
    return;
  }
  const DiscWalk walk = discWalkOf(r, tw, th);
  float sr = 0, sg = 0, sb = 0, total = 0;
  forEachDiscSample(walk, [&](float dx, float dy) {
    const int sx = clampedSampleTexel(u, tw, dx, walk.step, photo.cols);
    const int sy = clampedSampleTexel(v, th, dy, walk.step, photo.rows);
    // The weight is the background's share: alpha 51 weighs 0.8 and alpha 255 nothing, so solid
    // subject colours do not bleed into the blur.
    const float g = 1.0f - matte.ptr<uint8_t>(sy)[size_t(sx) * 4 + 3] / 255.0f;
    const uint8_t* s = photo.ptr<uint8_t>(sy) + size_t(sx) * 4;
    sr += g * (s[0] / 255.0f);
    sg += g * (s[1] / 255.0f);
    sb += g * (s[2] / 255.0f);
    total += g;
  });
  // The total is zero when no counted sample has any weight; dividing by it would give NaN, so the
  // photo's colour stands in.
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
  // parallel_for_ has returned, so no stripe is still writing; out may hold unfilled rows and is
  // dropped whole.
  if (stopped) return cv::Mat();
  return out;
}

}  // namespace gpufilter
