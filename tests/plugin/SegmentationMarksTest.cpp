// The user's background marks count in the segmentation: a region that looks exactly like the subject stays
// out of the matte where it is marked as background, with either algorithm.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core/utility.hpp>

#include "plugin/BlurProcessor.h"
#include "MarkedPhoto.h"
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
struct TwinDiscs : plugintest::MarkedPhoto {
  static constexpr int w = 180, h = 100, radius = 30, cy = 50, leftX = 45, rightX = 135;
  TwinDiscs() : MarkedPhoto(w, h, [](int x, int y) {
    return std::hypot(x - leftX, y - cy) <= radius || std::hypot(x - rightX, y - cy) <= radius;
  }) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (std::hypot(x - leftX, y - cy) < 12)
          mark(x, y, plugintest::kSubjectMark);
        else if (backgroundMarked(x, y))
          mark(x, y, {0x00, 0x35, 0x6f, 200});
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
    photo.handTo(source, 2);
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
