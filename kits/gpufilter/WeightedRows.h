#pragma once
// The matte-weighted photo as row-wise prefix sums, for the CPU blur. A texel counts with weight 255 minus the
// matte's alpha; its red, green and blue are multiplied by that weight. Each row is widened by `pad` copies of
// its edge texel on either side, which is what the GPU's clamp-to-edge sampling reads there, so a run of texels
// that reaches past the edge sums like any other.

#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>

namespace gpufilter {

// Weighted red, green, blue and the weight, summed over texels. 32 bits hold any disc of the blur exactly
// (at most 46,000 samples of 255 x 255).
typedef uint32_t WeightedSum __attribute__((vector_size(16)));

class WeightedRows {
 public:
  // Sizes the sums for photos of width x height and the given pad; the contents are made by buildRow.
  void reset(int width, int height, int pad);
  // Fills row y from the photo's and the matte's row y (CV_8UC4 both).
  void buildRow(const cv::Mat& photo, const cv::Mat& matte, int y);

  int pad() const { return pad_; }
  // Row y's prefix sums by texel: at(y)[i] is the sum of the row's texels before texel i, for i in
  // -pad .. width + pad (texels left of 0 and from width on being the edge texels' copies). The texels a .. b
  // of row y sum to at(y)[b + 1] - at(y)[a].
  const WeightedSum* at(int y) const { return sums_.get() + size_t(y) * stride_ + size_t(pad_); }
  // Texel (x, y) alone.
  WeightedSum texel(int x, int y) const { return at(y)[x + 1] - at(y)[x]; }

 private:
  std::unique_ptr<WeightedSum[]> sums_;
  size_t capacity_ = 0;
  int width_ = 0;
  int pad_ = 0;
  size_t stride_ = 0;
};

}  // namespace gpufilter
