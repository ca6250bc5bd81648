// The stages of the alpha estimation and their cost functions, one at a time on small hand-made images whose
// results are worked out by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "matting/GrowInSteps.h"
#include "matting/SharedMatting.h"

namespace matting {

class SharedMattingStagesProbe {
 public:
  using Point = SharedMatting::Point;

  // One worker thread, so that the order of the scans is the order written down.
  SharedMattingStagesProbe() : m(nullptr, nullptr) { m.setWorkerThreads(1); }

  // A working image (top row first) and a trimap of the same size, without running anything.
  void load(const cv::Mat& image, const cv::Mat& trimap) {
    m.adoptWorkingImage(image);
    m.m_pTrimap = trimap;
    for (int i = 0; i < image.rows; ++i)
      for (int j = 0; j < image.cols; ++j) m.m_trimapValue[m.index(i, j)] = trimap.at<uchar>(i, j);
  }

  void expandKnown() { m.expandKnown(); }
  int trimapValue(int row, int column) const { return m.m_trimapValue[m.index(row, column)]; }
  std::vector<std::pair<int, int>> unknown() const {
    std::vector<std::pair<int, int>> points;
    for (const Point& p : m.m_vectorUnknown) points.emplace_back(p.row, p.col);
    return points;
  }

  float eP(int i1, int j1, int i2, int j2) const { return m.eP(i1, j1, i2, j2); }
  float sigma2(int row, int column) const { return m.sigma2({row, column}); }
  float gP(Point p, Point f, Point b, float dpf, float pf) const { return m.gP(p, f, b, dpf, pf); }

  // Unknown points in row-major order, each with the sample pair (grey f, grey b).
  void setUnknownWithPairs(const std::vector<std::pair<Point, std::pair<double, double>>>& points) {
    m.m_vectorUnknown.clear();
    m.m_vectorTuple.clear();
    for (const auto& entry : points) {
      const Point p = entry.first;
      m.m_unknownIndex[m.index(p.row, p.col)] = static_cast<int>(m.m_vectorUnknown.size());
      m.m_vectorUnknown.push_back(p);
      SharedMatting::Tuple t;
      t.colorF = cv::Scalar::all(entry.second.first);
      t.colorB = cv::Scalar::all(entry.second.second);
      t.colorF[3] = t.colorB[3] = 0;
      t.flag = 1;
      m.m_vectorTuple.push_back(t);
    }
  }
  void refineSample() { m.refineSample(); }
  void stop(bool raised) { m.stopThread(raised); }
  size_t refinedEntries() const { return m.m_vectorFtuple.size(); }
  // Every pixel's refined entry (and the spare) with this confidence, as an earlier run may have left them.
  void leaveRefined(float confidence) {
    SharedMatting::Ftuple t;
    t.confidence = confidence;
    m.m_vectorFtuple.assign(static_cast<size_t>(m.m_nWidth) * m.m_nHeight + 1, t);
  }
  const SharedMatting::Ftuple& ftuple(int row, int column) const { return m.m_vectorFtuple[m.index(row, column)]; }

  // Every pixel's refined sample starts empty (confidence 0); localSmooth then runs on the given unknown point.
  void prepareSmoothing(Point p) {
    m.m_vectorFtuple.assign(static_cast<size_t>(m.m_nWidth) * m.m_nHeight + 1, SharedMatting::Ftuple());
    m.m_vectorUnknown.assign(1, p);
  }
  SharedMatting::Ftuple& refined(int row, int column) { return m.m_vectorFtuple[m.index(row, column)]; }
  void localSmooth() { m.localSmooth(); }
  const cv::Mat& foreground() const { return m.foreground(); }

 private:
  SharedMatting m;
};

}  // namespace matting

namespace {

using matting::SharedMattingStagesProbe;

constexpr uchar kUnknown = 128;

TEST(MattingStages, ExpansionRulesOnASevenBySevenTrimap) {
  // One grey photo, so every known cell within reach has the colour of the pixel; only the geometry decides.
  struct Cell {
    int row, column, value;
  };
  struct Case {
    const char* what;
    std::vector<Cell> known;
    int row, column, expected;
  } cases[] = {
      {"two cells of one column at the same distance: the bottom one wins", {{2, 3, 255}, {4, 3, 0}}, 3, 3, 0},
      {"a cell beyond the radius hides the right cell of its row; a nearer row's cell is taken",
       {{0, 0, 0}, {0, 6, 0}, {2, 0, 255}}, 5, 5, 255},
      {"labels apply after the scan: (3, 3) takes the corner's label, (6, 6) does not take it from (3, 3)",
       {{0, 0, 255}}, 6, 6, kUnknown},
      {"the same pass does label (3, 3) from the corner", {{0, 0, 255}}, 3, 3, 255},
  };
  for (const Case& c : cases) {
    cv::Mat trimap(7, 7, CV_8UC1, cv::Scalar(kUnknown));
    for (const Cell& k : c.known) trimap.at<uchar>(k.row, k.column) = static_cast<uchar>(k.value);
    SharedMattingStagesProbe probe;
    probe.load(cv::Mat(7, 7, CV_8UC3, cv::Scalar(100, 100, 100)), trimap);
    probe.expandKnown();
    EXPECT_EQ(probe.trimapValue(c.row, c.column), c.expected) << c.what;
    const auto unknown = probe.unknown();
    const bool listed = std::find(unknown.begin(), unknown.end(), std::make_pair(c.row, c.column)) != unknown.end();
    EXPECT_EQ(listed, c.expected == kUnknown) << c.what;
  }
}

TEST(MattingStages, SampleCostsByValue) {
  // Colour of (i, j): (20i + 10j, 30i + 5j, 10i), a gradient; all pixels unknown.
  cv::Mat image(4, 4, CV_8UC3);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) image.at<cv::Vec3b>(i, j) = cv::Vec3b(20 * i + 10 * j, 30 * i + 5 * j, 10 * i);
  SharedMattingStagesProbe probe;
  probe.load(image, cv::Mat(4, 4, CV_8UC1, cv::Scalar(kUnknown)));

  // Up and to the left from (3, 1) to (0, 0): (2, 1) and (0, 0) are reached straight upwards and weigh
  // ej = -1 / sqrt(10) each; (1, 0) weighs 1. 2225 - 2 * 1400 / sqrt(10).
  EXPECT_NEAR(probe.eP(3, 1, 0, 0), 1339.5623f, 0.01f);
  // Steps down or to the right weigh 1: 0 + 2225 + 1400 + 2225.
  EXPECT_NEAR(probe.eP(0, 0, 3, 2), 5850.0f, 0.01f);
  // The 3 x 3 window of the corner: the mean of its nine squared distances to (0, 0).
  EXPECT_NEAR(probe.sigma2(0, 0), 29175.0f / 9.0f, 0.01f);
  // (1, 1) lies at estimated alpha 2/3 between (0, 0) and (3, 3); A = 0.3 + 0.4 * 2/3, dpf = sqrt 2, dpb = sqrt 8,
  // N the summed squared distortions of the 3 x 3 window around (1, 1).
  const float dpf = std::sqrt(2.0f);
  EXPECT_NEAR(probe.gP({1, 1}, {0, 0}, {3, 3}, dpf, 0.3f), 2.3996117e-06f, 2.4e-10f);
  // (0, 0) would need alpha 1.5 between (1, 1) and (3, 3): out of range.
  EXPECT_EQ(probe.gP({0, 0}, {1, 1}, {3, 3}, dpf, 0.3f), 1e20f);
}

TEST(MattingStages, RefinementKeepsTheEarlierOfEqualDistortions) {
  // Grey 100 everywhere; four unknown points whose pairs (100 + a, 100 - a) all pass through grey 100, so every
  // distortion is 0. Of equal distortions the first three in window order are kept: a = 10, 20 and 30, not 90.
  cv::Mat trimap(5, 5, CV_8UC1, cv::Scalar(0));
  trimap.at<uchar>(2, 2) = trimap.at<uchar>(2, 3) = trimap.at<uchar>(2, 4) = trimap.at<uchar>(3, 0) = kUnknown;
  SharedMattingStagesProbe probe;
  probe.load(cv::Mat(5, 5, CV_8UC3, cv::Scalar(100, 100, 100)), trimap);
  probe.setUnknownWithPairs({{{2, 2}, {110, 90}}, {{2, 3}, {120, 80}}, {{2, 4}, {130, 70}}, {{3, 0}, {190, 10}}});
  probe.refineSample();
  const auto& refined = probe.ftuple(2, 2);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(refined.colorF[k], 120.0, 1e-3) << k;
    EXPECT_NEAR(refined.colorB[k], 80.0, 1e-3) << k;
  }
  EXPECT_NEAR(refined.alpha, 0.5f, 1e-6);
  EXPECT_NEAR(refined.confidence, 1.0f, 1e-6);
}

// A stop must not wait for the per-pixel entries of a full-size run to be made or cleared (a hundred megabytes
// and more): stopped before it starts, the refinement neither grows the array nor touches what is in it.
TEST(MattingStages, AStoppedRefinementNeitherMakesNorClearsThePerPixelEntries) {
  cv::Mat trimap(6, 8, CV_8UC1, cv::Scalar(0));
  trimap(cv::Rect(2, 2, 4, 2)).setTo(kUnknown);
  SharedMattingStagesProbe probe;
  probe.load(cv::Mat(6, 8, CV_8UC3, cv::Scalar(90, 90, 90)), trimap);
  probe.stop(true);
  probe.refineSample();
  EXPECT_EQ(probe.refinedEntries(), 0u);

  probe.leaveRefined(0.5f);
  probe.refineSample();
  ASSERT_EQ(probe.refinedEntries(), 6u * 8u + 1u);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 8; ++j) EXPECT_EQ(probe.ftuple(i, j).confidence, 0.5f) << i << ", " << j;

  probe.stop(false);
  probe.refineSample();
  // A run that is not stopped writes every entry again: a known pixel's own, an unknown one's emptied.
  EXPECT_EQ(probe.ftuple(0, 0).confidence, 1.0f);
  EXPECT_EQ(probe.ftuple(2, 2).confidence, 0.0f);
}

// The growth asks before every slice: a stop raised while it grows leaves the slices made so far.
TEST(MattingStages, GrowingInStepsEndsAtTheSliceWhereTheStopCame) {
  const size_t n = 5 * matting::kGrowSlice + 7;
  struct Case {
    int asksBeforeStop;  // < 0: never stopped
    size_t size;
    bool whole;
  } cases[] = {{0, 0, false}, {3, 3 * matting::kGrowSlice, false}, {-1, n, true}};
  for (const Case& c : cases) {
    std::vector<int> v;
    int asks = 0;
    const bool whole = matting::growInSteps(v, n, 7, [&] { return c.asksBeforeStop >= 0 && asks++ >= c.asksBeforeStop; });
    EXPECT_EQ(whole, c.whole) << c.asksBeforeStop;
    EXPECT_EQ(v.size(), c.size) << c.asksBeforeStop;
    EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](int x) { return x == 7; })) << c.asksBeforeStop;
  }
  std::vector<int> longer(10, 1);
  EXPECT_TRUE(matting::growInSteps(longer, 4, 0, [] { return true; }));
  EXPECT_EQ(longer, std::vector<int>(4, 1));
}

TEST(MattingStages, SmoothingRadiusAndSpreadByValue) {
  // Black 13 x 13 photo, one unknown point p = (6, 6). Three neighbours of alpha 1 carry foreground colours:
  // (6, 7) at d^2 = 1, black, with confidence 1.6 * exp(-28 / s2); (11, 8) at d^2 = 29, white, confidence 1;
  // (10, 10) at d^2 = 32, black, confidence 1. With the radius 5.641896 only the first two count, and with the
  // spread s2 = 3.5367765 the smoothed foreground is 255 * g29 / (1.6 * g29 + g29) = 255 / 2.6.
  const float s2 = 3.5367765f;
  SharedMattingStagesProbe probe;
  probe.load(cv::Mat(13, 13, CV_8UC3, cv::Scalar(0, 0, 0)), cv::Mat(13, 13, CV_8UC1, cv::Scalar(kUnknown)));
  probe.prepareSmoothing({6, 6});
  struct Neighbour {
    int row, column;
    float confidence;
    double colour;
  } neighbours[] = {{6, 7, 1.6f * std::exp(-28.0f / s2), 0.0}, {11, 8, 1.0f, 255.0}, {10, 10, 1.0f, 0.0}};
  for (const Neighbour& n : neighbours) {
    auto& q = probe.refined(n.row, n.column);
    q.alpha = 1.0f;
    q.confidence = n.confidence;
    q.colorF = cv::Scalar(n.colour, n.colour, n.colour, 0);
  }
  testing::internal::CaptureStdout();
  probe.localSmooth();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(probe.foreground().at<cv::Vec3b>(6, 6), cv::Vec3b(98, 98, 98));  // trunc(98.08)
}

}  // namespace
