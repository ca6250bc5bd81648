// The blurred Core Image image of an image buffer: turned top row first, channels kept apart, radius 30,
// and alive after its buffer has gone.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "document/CoreImageHelpers.h"

namespace {

// A tall narrow buffer, bottom row first: the lower half of the picture (the first rows in memory) is an
// opaque colour whose channels all differ, the upper half transparent.
constexpr int kWidth = 6, kHeight = 240, kEdge = kHeight / 2;
constexpr uint8_t kColour[4] = {200, 100, 50, 255};

std::vector<uint8_t> LowerHalfColoured() {
  std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4, 0);
  for (int row = 0; row < kEdge; ++row)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 4; ++c) rgba[(size_t(row) * kWidth + x) * 4 + c] = kColour[c];
  return rgba;
}

}  // namespace

TEST(CoreImageHelpers, BlurredImageIsTurnedAndOwnsItsPixels) {
  CIImageRef ref;
  {
    std::vector<uint8_t> rgba = LowerHalfColoured();
    ref = CICreateCIImage(rgba.data(), kWidth, kHeight);
    std::fill(rgba.begin(), rgba.end(), uint8_t(77));  // the image must not see later changes, nor the free
  }
  ASSERT_NE(nullptr, ref);
  const cv::Mat& px = (*ref)->pixels();
  ASSERT_EQ(kWidth, (*ref)->width());
  ASSERT_EQ(kHeight, (*ref)->height());

  // Rows top first: the colour is at the bottom. Along a column the alpha follows a Gaussian edge of
  // sigma 30: about 16 % of full one radius above the edge, 84 % one radius below, nothing four radii off.
  struct Row {
    int y;
    double alpha, tolerance;
  };
  const Row rows[] = {{0, 0, 2}, {kEdge - 30, 255 * 0.159, 8}, {kEdge + 30, 255 * 0.841, 8}, {kHeight - 1, 255, 2}};
  for (const Row& r : rows) {
    const uint8_t* p = px.ptr<uint8_t>(r.y) + 4 * (kWidth / 2);
    EXPECT_NEAR(r.alpha, p[3], r.tolerance) << "row " << r.y;
    // One blur for every channel: each keeps its share of the colour (no channel swapped or shifted).
    if (p[3] > 20) {
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(kColour[c] / 255.0, double(p[c]) / p[3], 0.03) << "row " << r.y << " channel " << c;
    }
  }
  CIDestroyCIImage(ref);
}

TEST(CoreImageHelpers, NoPixelsOrEmptySizeMakeNoImage) {
  const std::vector<uint8_t> rgba(16, 255);
  struct Case {
    const uint8_t* pixels;
    int width, height;
  };
  const Case cases[] = {{nullptr, 2, 2}, {rgba.data(), 0, 2}, {rgba.data(), 2, 0}, {rgba.data(), -2, 2},
                        {rgba.data(), 2, -2}};
  for (const Case& c : cases)
    EXPECT_EQ(nullptr, CICreateCIImage(c.pixels, c.width, c.height)) << c.width << " x " << c.height;
  CIDestroyCIImage(nullptr);
}
