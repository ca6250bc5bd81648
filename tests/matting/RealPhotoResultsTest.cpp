// The segmentation and the mattes on real photographs with a user's marks are pinned by their hashes: work on
// the speed of these paths must not change a single selected pixel or alpha value. A failure prints the new
// hashes; take them only when the change of result is meant.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "matting/SharedMatting.h"
#include "tests/matting/MattingFixtures.h"
#include "tests/matting/RealPhotoMarks.h"

namespace {

using matting::SharedMatting;

// FNV-1a over the size, type and bytes of an image.
std::uint64_t hashOf(const cv::Mat& m) {
  std::uint64_t h = 1469598103934665603ull;
  const auto add = [&h](unsigned char byte) {
    h ^= byte;
    h *= 1099511628211ull;
  };
  for (int v : {m.rows, m.cols, m.type()})
    for (int s = 0; s < 32; s += 8) add(static_cast<unsigned char>(v >> s));
  const cv::Mat c = m.isContinuous() ? m : m.clone();
  for (const unsigned char* p = c.datastart; p < c.dataend; ++p) add(*p);
  return h;
}

std::string hex(std::uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

struct Pinned {
  const char* photo;
  const char* segmentation;  // the labels the cut selects (working size)
  const char* lowMatte;      // the preview's matte (working size)
  const char* lowResult;     // its cut-out (photo size)
  const char* picture;       // the trimap picture handed over (photo size)
  const char* fullMatte;     // the fine pass's matte on that picture's trimap (photo size)
};

const Pinned kPinned[] = {
    {"astronaut", "a42372d73d57dacd", "588f9e4963c6c2c6", "51fd8b3d42df42b0", "eed45c54553a9cad", "ce2e1a17933c8f84"},
    {"cat", "60668e94e07b33f4", "bcc7bae229f4b189", "a4426cc52896efa7", "8a7ebdc345e42acc", "6bc2d173242e7925"},
    {"coffee", "e158f78f9d187d9f", "61b9a8d4c1b07821", "832e0d6c355d49d7", "1b9bd3600bca4534", "e778f50a35ba105a"},
};

void PrintTo(const Pinned& p, std::ostream* out) { *out << p.photo; }

class RealPhotoResults : public ::testing::TestWithParam<Pinned> {};

TEST_P(RealPhotoResults, SegmentationAndMattesAreUnchanged) {
  const Pinned& pinned = GetParam();
  const matting_test::RealPhoto* photo = nullptr;
  for (const matting_test::RealPhoto& p : matting_test::realPhotos())
    if (std::string(p.name) == pinned.photo) photo = &p;
  ASSERT_NE(photo, nullptr);
  const cv::Mat decoded = cv::imread(matting_test::realPhotoPath(*photo), cv::IMREAD_COLOR);
  ASSERT_FALSE(decoded.empty());
  const cv::Mat bgr = matting_test::enlargedTo(decoded, 1472);
  const int w = bgr.cols, h = bgr.rows;
  const std::vector<unsigned char> rgba = matting_test::rgbaBottomUp(bgr);
  const std::vector<unsigned char> marks =
      matting_test::scribbleBytes(matting_test::placedMarks(*photo, w, h), w, h, 14);

  cv::Mat lowResult, picture;
  SharedMatting low([&](const cv::Mat& r) { lowResult = r.clone(); },
                    [&](std::vector<unsigned char> p, int pw, int ph) {
                      picture = cv::Mat(ph, pw, CV_8UC4, p.data()).clone();
                    });
  ASSERT_EQ(low.loadSmallImageWithBuffer(rgba.data(), w, h, 4), 0);
  ASSERT_EQ(low.setImageBuffer(rgba.data(), w, h, 4), 0);
  // Twice on one object, as the worker runs one mark after another: the second run must not differ.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : "second run");
    ASSERT_EQ(low.changeGrabCutScibbleBuffer(w / 6, h / 6, 2 * w / 3, 2 * h / 3, marks.data(), w, h, 2), 0);
    EXPECT_EQ(hex(hashOf(low.labelMask())), pinned.segmentation);
    EXPECT_EQ(hex(hashOf(low.matte())), pinned.lowMatte);
    EXPECT_EQ(hex(hashOf(lowResult)), pinned.lowResult);
    EXPECT_EQ(hex(hashOf(picture)), pinned.picture);
  }

  // The fine pass on the trimap the picture gives (opaque red background, opaque green subject, else unknown).
  std::vector<unsigned char> trimap(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < trimap.size(); ++i) {
    const unsigned char* p = picture.data + i * 4;
    trimap[i] = p[0] ? 0 : p[1] ? 255 : 128;
  }
  SharedMatting full([](const cv::Mat&) {}, nullptr);
  ASSERT_EQ(full.loadImageWithBuffer(rgba.data(), w, h, 4), 0);
  ASSERT_EQ(full.setImageBuffer(rgba.data(), w, h, 4), 0);
  ASSERT_EQ(full.loadTrimap(trimap.data(), w, h, 1), 0);
  ASSERT_EQ(full.solveAlpha(), 0);
  EXPECT_EQ(hex(hashOf(full.matte())), pinned.fullMatte);
}

INSTANTIATE_TEST_SUITE_P(Pinned, RealPhotoResults, ::testing::ValuesIn(kPinned),
                         [](const ::testing::TestParamInfo<Pinned>& info) { return std::string(info.param.photo); });

}  // namespace
