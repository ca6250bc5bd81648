#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "matting/SharedMatting.h"
#include "plugin/BlurLevelMap.h"
#include "plugin/WatershedStep.h"

namespace {

using plugin::BlurLevelMap;

// Level-mark colours as painted (0x00BBGGRR): only the red byte carries the level.
struct Paint {
  unsigned char red;
  int level;
};

std::vector<unsigned char> blankLayer(int w, int h) { return std::vector<unsigned char>(size_t(w) * h * 4, 0); }

void paintRect(std::vector<unsigned char>& rgba, int w, cv::Rect r, unsigned char red) {
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x) {
      unsigned char* p = &rgba[(size_t(y) * w + x) * 4];
      p[0] = red;
      p[1] = 0x40;
      p[2] = 0x20;
      p[3] = 255;
    }
}

TEST(BlurLevelSeeds, ColoursGiveTheirLevelFlippedToMattingRowsAndLoneOrSubjectPixelsGiveNone) {
  const Paint table[] = {{255, 0}, {204, 1}, {153, 2}, {102, 3}, {51, 4}, {0, 5}};
  for (const Paint& p : table) EXPECT_EQ(plugin::markLevelOfRed(p.red), p.level) << int(p.red);

  const int w = 12, h = 6;
  auto layer = blankLayer(w, h);
  paintRect(layer, w, {0, 0, 3, 2}, 153);    // level 2 in the first layer rows
  paintRect(layer, w, {5, 0, 3, 2}, 255);    // subject colour: no seed
  paintRect(layer, w, {10, 4, 1, 1}, 51);    // a lone pixel unlike all its neighbours: an edge, no seed
  std::atomic<bool> stop{false};
  cv::Mat seeds = plugin::seedMarkersFromLevelLayer(layer.data(), w, h, stop);
  ASSERT_EQ(seeds.size(), cv::Size(w, h));
  EXPECT_EQ(seeds.at<unsigned char>(h - 1, 0), 3);  // level 2 -> marker 3; layer row 0 is the photo's bottom: the last matting row
  EXPECT_EQ(seeds.at<unsigned char>(h - 2, 2), 3);
  EXPECT_EQ(seeds.at<unsigned char>(0, 0), 0);
  EXPECT_EQ(cv::countNonZero(seeds), 6);

  stop = true;
  EXPECT_TRUE(plugin::seedMarkersFromLevelLayer(layer.data(), w, h, stop).empty());
}

TEST(BlurLevelMap, NoMarksGiveLevelFiveAndNoMapLeavesTheCallersBufferAlone) {
  std::atomic<bool> stop{false};
  BlurLevelMap map(stop);
  std::vector<unsigned char> out(40 * 30, 77);
  map.fullRadiusMap(10, out.data(), 40, 30);
  map.smallRadiusMap(out.data(), 40, 30);
  EXPECT_EQ(cv::countNonZero(cv::Mat(30, 40, CV_8UC1, out.data()) != 77), 0);

  cv::Mat labels(30, 40, CV_32SC1, cv::Scalar(1));
  map.build(labels, cv::Mat(30, 40, CV_8UC1, cv::Scalar(0)), 1, 20, 15);
  cv::Mat levels = map.levels();
  ASSERT_EQ(levels.size(), cv::Size(20, 15));
  EXPECT_EQ(cv::countNonZero(levels != 5), 0);
}

// Two regions split by a boundary column: the left one marked level 1, the right one level 3. The map must hold
// each region's level up to the photo's edges (a border that counts as the largest level would push every edge
// pixel to the strongest blur) and the boundary the mean of both sides, spread by the dilation.
TEST(BlurLevelMap, OneLevelRegionsKeepTheirLevelToTheEdgesAndBoundariesTakeTheMean) {
  std::atomic<bool> stop{false};
  BlurLevelMap map(stop);
  const int w = 21, h = 9;
  cv::Mat labels(h, w, CV_32SC1, cv::Scalar(1));
  labels.colRange(11, w).setTo(2);
  labels.col(10).setTo(-1);
  cv::Mat markers(h, w, CV_8UC1, cv::Scalar(0));
  markers.at<unsigned char>(4, 2) = 2;   // level 1
  markers.at<unsigned char>(4, 18) = 4;  // level 3
  map.build(labels, markers, 2, w, h);
  cv::Mat levels = map.levels();
  ASSERT_FALSE(levels.empty());
  for (int y = 0; y < h; ++y) {
    EXPECT_EQ(levels.at<unsigned char>(y, 0), 1) << y;
    EXPECT_EQ(levels.at<unsigned char>(y, 8), 1) << y;
    EXPECT_EQ(levels.at<unsigned char>(y, w - 1), 3) << y;
    EXPECT_EQ(levels.at<unsigned char>(y, 10), 3) << y;  // mean 2, raised by the level-3 neighbour
    EXPECT_EQ(levels.at<unsigned char>(y, 9), 2) << y;   // the boundary's mean spread one pixel
  }
}

// A boundary line between one-column regions whose levels differ with the distance from it: the boundary takes
// the mean of the regions three steps away on either side, across both a vertical and a horizontal boundary.
// Its direct neighbours are in focus, so the dilation shows the mean on the boundary itself.
TEST(BlurLevelMap, ABoundaryTakesTheMeanOfTheRegionsThreeStepsAway) {
  // Level of the region at each distance (1-5) left of / above the boundary, and right of / below it.
  const int before[6] = {0, 0, 1, 4, 5, 5}, after[6] = {0, 0, 1, 2, 5, 5};
  const int n = 21, across = 7, boundary = 10;
  for (const bool vertical : {true, false}) {
    SCOPED_TRACE(vertical ? "vertical boundary" : "horizontal boundary");
    cv::Mat labels(across, n, CV_32SC1), markers(across, n, CV_8UC1);
    for (int i = 0; i < n; ++i) {
      const int d = std::abs(i - boundary);
      const int level = i < boundary ? before[std::min(d, 5)] : after[std::min(d, 5)];
      labels.col(i).setTo(i == boundary ? -1 : i + 1);
      markers.col(i).setTo(i == boundary ? 0 : level + 1);
    }
    if (!vertical) {
      cv::transpose(labels, labels);
      cv::transpose(markers, markers);
    }
    std::atomic<bool> stop{false};
    BlurLevelMap map(stop);
    map.build(labels, markers, n, labels.cols, labels.rows);
    const cv::Mat levels = map.levels();
    ASSERT_FALSE(levels.empty());
    for (int j = 0; j < across; ++j) {
      EXPECT_EQ(vertical ? levels.at<unsigned char>(j, boundary) : levels.at<unsigned char>(boundary, j), 3) << j;
    }
  }
}

TEST(BlurLevelMap, ARegionMarkedTwoAndFiveTakesTheNearestMarkEdgesLevel) {
  std::atomic<bool> stop{false};
  BlurLevelMap map(stop);
  const int w = 40, h = 10;
  cv::Mat labels(h, w, CV_32SC1, cv::Scalar(1));
  cv::Mat markers(h, w, CV_8UC1, cv::Scalar(0));
  markers(cv::Rect(0, 0, 3, h)).setTo(3);       // level 2 along the left edge (its edge pixels touch no image edge)
  markers(cv::Rect(w - 3, 0, 3, h)).setTo(6);   // level 5 along the right edge
  map.build(labels, markers, 1, w, h);
  cv::Mat levels = map.levels();
  ASSERT_FALSE(levels.empty());
  EXPECT_EQ(levels.at<unsigned char>(5, 0), 2);
  EXPECT_EQ(levels.at<unsigned char>(5, 12), 2);
  EXPECT_EQ(levels.at<unsigned char>(5, 28), 5);
  EXPECT_EQ(levels.at<unsigned char>(5, w - 1), 5);
}

TEST(BlurLevelMap, RadiiScaleWithTheStrengthAndSaturateAtTheLargestByte) {
  std::atomic<bool> stop{false};
  struct Case {
    int level;
    int strength;
    int radius;
  } cases[] = {{5, 10, 60}, {4, 10, 40}, {1, 10, 10}, {5, 50, 255}, {4, 50, 200}, {4, 70, 255}};
  for (const Case& c : cases) {
    BlurLevelMap map(stop);
    cv::Mat labels(8, 8, CV_32SC1, cv::Scalar(1));
    cv::Mat markers(8, 8, CV_8UC1, cv::Scalar(0));
    markers.at<unsigned char>(3, 3) = static_cast<unsigned char>(c.level + 1);
    map.build(labels, markers, 1, 8, 8);
    std::vector<unsigned char> out(16 * 12, 0);
    map.fullRadiusMap(c.strength, out.data(), 16, 12);
    EXPECT_EQ(out[5 * 16 + 7], c.radius) << c.level << " x " << c.strength;
    map.smallRadiusMap(out.data(), 16, 12);
    EXPECT_EQ(out[5 * 16 + 7], c.level);
  }
}

// A full-size watershed on a wide photo is resampled to the working size; the radius queries then resample the
// map to whatever size they are asked for, another photo's included, without reading past it (ASan).
TEST(BlurLevelMap, WideFullSizeLabelsAndQueriesOfAnotherSizeStayInsideTheirBuffers) {
  std::atomic<bool> stop{false};
  BlurLevelMap map(stop);
  cv::Mat labels(400, 1472, CV_32SC1, cv::Scalar(1));
  cv::Mat markers(400, 1472, CV_8UC1, cv::Scalar(0));
  markers(cv::Rect(100, 100, 50, 50)).setTo(4);
  map.build(labels, markers, 1, 320, 86);
  ASSERT_EQ(map.levels().size(), cv::Size(320, 86));
  EXPECT_EQ(cv::countNonZero(map.levels() != 3), 0);

  std::vector<unsigned char> other(size_t(3000) * 2000, 0);
  map.fullRadiusMap(10, other.data(), 3000, 2000);
  EXPECT_EQ(other.back(), 30);
  map.clear();
  std::vector<unsigned char> untouched(100, 9);
  map.smallRadiusMap(untouched.data(), 10, 10);
  EXPECT_EQ(untouched[0], 9);
}

TEST(BlurLevelMap, ARaisedStopLeavesTheMapAsItWas) {
  std::atomic<bool> stop{false};
  BlurLevelMap map(stop);
  cv::Mat labels(8, 8, CV_32SC1, cv::Scalar(1));
  map.build(labels, cv::Mat(8, 8, CV_8UC1, cv::Scalar(0)), 1, 8, 8);
  stop = true;
  cv::Mat markers(8, 8, CV_8UC1, cv::Scalar(2));
  map.build(labels, markers, 1, 8, 8);
  EXPECT_EQ(cv::countNonZero(map.levels() != 5), 0);
}

TEST(BlurLevelContour, BoundariesAreOpaqueYellowAndThickAtFullSize) {
  cv::Mat labels(9, 9, CV_32SC1, cv::Scalar(1));
  labels.col(4).setTo(-1);
  cv::Mat thin = plugin::contourImageOfLabels(labels, false);
  EXPECT_EQ(thin.at<cv::Vec4b>(2, 4), cv::Vec4b(255, 255, 0, 255));
  EXPECT_EQ(thin.at<cv::Vec4b>(2, 3), cv::Vec4b(0, 0, 0, 0));
  cv::Mat thick = plugin::contourImageOfLabels(labels, true);
  EXPECT_EQ(thick.at<cv::Vec4b>(2, 3), cv::Vec4b(255, 255, 0, 255));
  EXPECT_EQ(thick.at<cv::Vec4b>(2, 2), cv::Vec4b(0, 0, 0, 0));
}

// The whole step on a photo of two flat halves: each half marked with its own level ends with that level. The
// regions are numbered from one; a count that did not start at zero would leave every label out of range and
// the map uniformly 5.
TEST(WatershedStep, TwoMarkedHalvesOfAPhotoTakeTheirLevelsAtBothSizes) {
  const int w = 64, h = 48;
  std::vector<unsigned char> photo(size_t(w) * h * 4, 255);
  for (int y = 0; y < h; ++y)
    for (int x = w / 2; x < w; ++x) {
      unsigned char* p = &photo[(size_t(y) * w + x) * 4];
      p[0] = 20;
      p[1] = 40;
      p[2] = 200;
    }
  auto layer = blankLayer(w, h);
  paintRect(layer, w, {4, 20, 8, 6}, 204);   // level 1 on the left
  paintRect(layer, w, {50, 20, 8, 6}, 51);   // level 4 on the right
  std::atomic<bool> stop{false};
  // The matting object's own flag is the one its watershed reads: a labelling it gave up on is no map.
  for (bool fast : {false, true}) {
    matting::SharedMatting matting(nullptr, nullptr);
    ASSERT_EQ(matting.loadImageWithBuffer(photo.data(), w, h, 4), 0);
    matting.stopThread(true);
    BlurLevelMap map(stop);
    plugin::WatershedInput in{layer.data(), w, h, w, h};
    EXPECT_TRUE(plugin::runWatershedStep(matting, in, fast, map, stop).empty()) << fast;
    EXPECT_TRUE(map.levels().empty()) << fast;
  }
  for (bool fast : {false, true}) {
    matting::SharedMatting matting(nullptr, nullptr);
    ASSERT_EQ(fast ? matting.loadSmallImageWithBuffer(photo.data(), w, h, 4)
                   : matting.loadImageWithBuffer(photo.data(), w, h, 4),
              0);
    BlurLevelMap map(stop);
    plugin::WatershedInput in{layer.data(), w, h, matting.width(), matting.height()};
    cv::Mat contour = plugin::runWatershedStep(matting, in, fast, map, stop);
    EXPECT_EQ(contour.empty(), fast);
    cv::Mat levels = map.levels();
    ASSERT_FALSE(levels.empty()) << fast;
    EXPECT_EQ(levels.at<unsigned char>(levels.rows / 2, 1), 1) << fast;
    EXPECT_EQ(levels.at<unsigned char>(levels.rows / 2, levels.cols - 2), 4) << fast;
  }
}

}  // namespace
