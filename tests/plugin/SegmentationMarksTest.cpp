// The user's background marks count in the segmentation: a region that looks exactly like the subject stays
// out of the matte where it is marked as background, with either algorithm.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core/utility.hpp>

#include "plugin/BlurProcessor.h"
#include "ProcessorFakes.h"

namespace {

using namespace std::chrono_literals;
using plugin::BlurProcessor;
using plugintest::FakeSource;
using plugintest::RecordingViews;

// OpenCV's thread pool (TBB) is not built for ThreadSanitizer.
const int kOpenCvSequential = (cv::setNumThreads(0), 0);

// Two equal bright discs on a dark textured ground; the left one carries a subject mark, the right one a
// background mark (the dark mark colour, its first byte far below a subject mark's). Rows bottom first, as the
// document hands them over.
struct TwinDiscs {
  static constexpr int w = 180, h = 100, radius = 30, cy = 50, leftX = 45, rightX = 135;
  std::vector<unsigned char> rgba, scribble;
  TwinDiscs() : rgba(size_t(w) * h * 4), scribble(size_t(w) * h * 4, 0) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t i = (size_t(h - 1 - y) * w + x) * 4;
        const bool disc = std::hypot(x - leftX, y - cy) <= radius || std::hypot(x - rightX, y - cy) <= radius;
        rgba[i] = disc ? 235 : static_cast<unsigned char>(20 + (x * 7 + y * 3) % 30);
        rgba[i + 1] = disc ? 200 : static_cast<unsigned char>(60 + (x * 5) % 25);
        rgba[i + 2] = disc ? 40 : static_cast<unsigned char>(90 + (y * 11) % 30);
        rgba[i + 3] = 255;
        if (std::hypot(x - leftX, y - cy) < 12) {
          scribble[i] = 255;
          scribble[i + 3] = 255;
        } else if (backgroundMarked(x, y)) {
          scribble[i] = 0x00;
          scribble[i + 1] = 0x35;
          scribble[i + 2] = 0x6f;
          scribble[i + 3] = 200;
        }
      }
  }
  static bool backgroundMarked(int x, int y) { return std::hypot(x - rightX, y - cy) < 12; }
};

TEST(SegmentationMarks, BackgroundMarksKeepASubjectLikeRegionOutOfTheMatteWithEitherAlgorithm) {
  (void)kOpenCvSequential;
  for (int algorithm : {2, 1}) {
    SCOPED_TRACE(algorithm == 2 ? "OneCut" : "GrabCut");
    TwinDiscs photo;
    RecordingViews views;
    views.algorithm = algorithm;
    FakeSource source;
    source.inputs.scribbleLayer = std::make_shared<const std::vector<unsigned char>>(photo.scribble);
    source.inputs.markerX = 2;
    source.inputs.markerY = 2;
    source.inputs.markerWidth = photo.w - 4;
    source.inputs.markerHeight = photo.h - 4;
    BlurProcessor processor(&source, &views);
    ASSERT_EQ(processor.setPhoto(photo.rgba.data(), photo.w, photo.h), 0);
    processor.grabCutWithScribble();
    appkit::waitOnMainThread([&] { return views.count("blur-full") == 1; });
    appkit::waitOnMainThread([&] { return processor.isEndThreadStatus(); });
    ASSERT_TRUE(views.lastMatte);
    const cv::Mat& matte = *views.lastMatte;  // rows top first
    int marked = 0, transparent = 0;
    for (int y = 0; y < photo.h; ++y)
      for (int x = 0; x < photo.w; ++x) {
        if (!TwinDiscs::backgroundMarked(x, y)) continue;
        ++marked;
        transparent += matte.at<cv::Vec4b>(y, x)[3] == 0;
      }
    EXPECT_EQ(transparent, marked) << "background-marked pixels in the matte";
    // The subject-marked disc is in it.
    EXPECT_GE(matte.at<cv::Vec4b>(TwinDiscs::cy, TwinDiscs::leftX)[3], 200);
  }
}

}  // namespace
