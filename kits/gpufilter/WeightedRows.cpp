/*
 * Builds the running sums, one row at a time, that let a run of texels be summed with one
 * subtraction; reset must come before buildRow, which writes into the storage it sizes.
 */
#include "kits/gpufilter/WeightedRows.h"

namespace gpufilter {
namespace {

inline WeightedSum weighted(const uint8_t* photo, const uint8_t* matte) {
  // Matte alpha 255 gives weight 0, so the texel adds nothing.
  const uint32_t w = 255u - matte[3];
  return WeightedSum{w * photo[0], w * photo[1], w * photo[2], w};
}

}  // namespace

void WeightedRows::reset(int width, int height, int pad) {
  width_ = width;
  pad_ = pad;
  // One more than the padded width, for the leading zero: width 4 and pad 2 give 8 texels and 9
  // sums.
  stride_ = size_t(width) + 2 * size_t(pad) + 1;
  const size_t needed = stride_ * size_t(height);
  // Left uninitialised: every row is built before it is read.
  if (needed > capacity_) {
    sums_.reset(new WeightedSum[needed]);
    capacity_ = needed;
  }
}

void WeightedRows::buildRow(const cv::Mat& photo, const cv::Mat& matte, int y) {
  const uint8_t* p = photo.ptr<uint8_t>(y);
  const uint8_t* m = matte.ptr<uint8_t>(y);
  WeightedSum* out = sums_.get() + size_t(y) * stride_;
  WeightedSum sum = {0, 0, 0, 0};
  *out++ = sum;
  const WeightedSum left = weighted(p, m);
  for (int i = 0; i < pad_; ++i) *out++ = sum += left;
  for (int x = 0; x < width_; ++x) *out++ = sum += weighted(p + size_t(x) * 4, m + size_t(x) * 4);
  const WeightedSum right = weighted(p + size_t(width_ - 1) * 4, m + size_t(width_ - 1) * 4);
  for (int i = 0; i < pad_; ++i) *out++ = sum += right;
}

}  // namespace gpufilter
