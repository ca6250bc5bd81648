#include "matting/OneCut.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <vector>

namespace {

using namespace matting;

struct Prepared {
  cv::Mat bins;
  int usedBins = 0;
  float variance = 0.0f;
};

Prepared prepare(const cv::Mat& image) {
  Prepared p;
  p.bins.create(image.size(), CV_32FC1);
  getBinPerPixel(p.bins, image, 64, p.usedBins);
  getEdgeVariance(image, 1, p.variance);
  return p;
}

// The mask as the scribble front end prepares it: probable subject inside the rectangle that leaves out the last
// row and column, marks on top.
cv::Mat scribbleMask(cv::Size size, cv::Rect& rect) {
  rect = cv::Rect(0, 0, size.width - 1, size.height - 1);
  cv::Mat mask(size, CV_8UC1, cv::Scalar(cv::GC_BGD));
  mask(rect).setTo(cv::GC_PR_FGD);
  return mask;
}

TEST(OneCut, TwoColourImageWithOneScribbleEachIsSeparated) {
  cv::Mat image(150, 200, CV_8UC3, cv::Scalar(40, 160, 60));
  cv::Mat truth(image.size(), CV_8UC1, cv::Scalar(0));
  cv::circle(image, {90, 70}, 40, cv::Scalar(200, 60, 220), cv::FILLED);
  cv::circle(truth, {90, 70}, 40, cv::Scalar(1), cv::FILLED);

  cv::Rect rect;
  cv::Mat mask = scribbleMask(image.size(), rect);
  cv::line(mask, {75, 70}, {105, 72}, cv::Scalar(cv::GC_FGD), 3);
  cv::line(mask, {160, 20}, {170, 130}, cv::Scalar(cv::GC_BGD), 3);

  Prepared p = prepare(image);
  EXPECT_EQ(p.usedBins, 2);
  oneCut(image, mask, p.bins, p.usedBins, p.variance, rect, 20.0f, 1.0f, 1);

  double wrong = cv::countNonZero(mask != truth);
  EXPECT_LE(wrong / mask.total(), 0.01);
  double minLabel, maxLabel;
  cv::minMaxLoc(mask, &minLabel, &maxLabel);
  EXPECT_GE(minLabel, 0);
  EXPECT_LE(maxLabel, 1);
}

TEST(OneCut, FlatImageFollowsTheTerminalLabelsAlone) {
  cv::Mat image(30, 40, CV_8UC3, cv::Scalar(255, 255, 255));
  Prepared p = prepare(image);
  EXPECT_EQ(p.usedBins, 1);
  EXPECT_EQ(p.variance, 0.0f);

  cv::Mat mask(image.size(), CV_8UC1, cv::Scalar(cv::GC_PR_BGD));
  mask(cv::Rect(0, 0, 10, 30)).setTo(cv::GC_BGD);
  mask(cv::Rect(10, 0, 10, 30)).setTo(cv::GC_PR_FGD);
  mask(cv::Rect(20, 0, 5, 30)).setTo(cv::GC_FGD);
  oneCut(image, mask, p.bins, p.usedBins, p.variance, cv::Rect(0, 0, 39, 29), 20.0f, 1.0f, 1);
  EXPECT_EQ(cv::countNonZero(mask(cv::Rect(0, 0, 10, 30))), 0);
  EXPECT_EQ(cv::countNonZero(mask(cv::Rect(10, 0, 30, 30)) == 1), 30 * 30);
}

TEST(OneCut, OneRowPhotoHasNoEdgeWeightsButStillCuts) {
  cv::Mat image(1, 20, CV_8UC3, cv::Scalar(0, 0, 0));
  image(cv::Rect(10, 0, 10, 1)).setTo(cv::Scalar(255, 255, 255));
  Prepared p = prepare(image);
  cv::Mat mask(image.size(), CV_8UC1, cv::Scalar(cv::GC_PR_FGD));
  mask.at<uchar>(0, 0) = cv::GC_BGD;
  oneCut(image, mask, p.bins, p.usedBins, p.variance, cv::Rect(0, 0, 19, 1), 20.0f, 1.0f, 1);
  EXPECT_EQ(mask.at<uchar>(0, 0), 0);
  EXPECT_EQ(cv::countNonZero(mask), 19);
}

TEST(OneCut, BadInputsRaiseArgumentErrors) {
  cv::Mat image(4, 4, CV_8UC3, cv::Scalar(1, 2, 3));
  Prepared p = prepare(image);
  struct Case {
    cv::Mat image;
    cv::Mat mask;
    const char* message;
  } cases[] = {
      {cv::Mat(), cv::Mat(4, 4, CV_8UC1, cv::Scalar(0)), "image is empty"},
      {image, cv::Mat(), "mask is empty"},
      {image, cv::Mat(4, 4, CV_32SC1, cv::Scalar(0)), "mask must have CV_8UC1 type"},
      {image, cv::Mat(3, 4, CV_8UC1, cv::Scalar(0)), "mask must have as many rows and cols as img"},
      {image, cv::Mat(4, 4, CV_8UC1, cv::Scalar(4)),
       "mask element value must be equelGC_BGD or GC_FGD or GC_PR_BGD or GC_PR_FGD"},
  };
  for (auto& c : cases) {
    try {
      oneCut(c.image, c.mask, p.bins, p.usedBins, p.variance, cv::Rect(0, 0, 3, 3), 20.0f, 1.0f, 1);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const cv::Exception& e) {
      EXPECT_EQ(e.code, cv::Error::StsBadArg);
      EXPECT_EQ(e.err, c.message);
    }
  }
}

TEST(OneCut, EdgeVarianceAndGraphCapacitiesAreExact) {
  // Edge variance of a 3 x 2 photo: each pixel below the first row pairs with the pixels above, above-right,
  // right and below-right that exist: 9 pairs of squared differences 25, 34, 18, 74, 6, 125, 83, 149, 38.
  cv::Mat tall(3, 2, CV_8UC3);
  tall.at<cv::Vec3b>(0, 0) = {0, 0, 0};
  tall.at<cv::Vec3b>(0, 1) = {3, 0, 0};
  tall.at<cv::Vec3b>(1, 0) = {0, 5, 0};
  tall.at<cv::Vec3b>(1, 1) = {1, 1, 1};
  tall.at<cv::Vec3b>(2, 0) = {10, 0, 0};
  tall.at<cv::Vec3b>(2, 1) = {0, 0, 7};
  float variance = 0.0f;
  getEdgeVariance(tall, 1, variance);
  EXPECT_FLOAT_EQ(variance, 552.0f / 9.0f);

  // A 2 x 2 photo: A B / C D, where A and D share colour bin 0. Variance (256 + 400 + 238 + 110) / 4 = 251.
  cv::Mat image(2, 2, CV_8UC3);
  image.at<cv::Vec3b>(0, 0) = {0, 0, 0};
  image.at<cv::Vec3b>(0, 1) = {12, 0, 0};
  image.at<cv::Vec3b>(1, 0) = {0, 16, 0};
  image.at<cv::Vec3b>(1, 1) = {2, 1, 3};
  Prepared p = prepare(image);
  ASSERT_EQ(p.usedBins, 3);
  ASSERT_FLOAT_EQ(p.variance, 251.0f);
  // Subject side A (1) and B (3), background side C (0) and D (2): only bin 0 is on both sides, P = 1, and
  // wL1 = trunc(rect area 6 / 1 * 0.75) = 4.
  cv::Mat mask = (cv::Mat_<uchar>(2, 2) << cv::GC_FGD, cv::GC_PR_FGD, cv::GC_BGD, cv::GC_PR_BGD);
  EXPECT_EQ(getl1penalty(p.bins, mask, p.usedBins), 1);

  OneCutGraph graph(4 + p.usedBins, 4 * 12);
  graph.add_node(4 + p.usedBins);
  ASSERT_EQ(addSmoothnessAndL1SeparationTerm(&graph, image, mask, p.bins, cv::Rect(0, 0, 3, 2), p.usedBins,
                                             p.variance, 20.0f, 0.75f, 1),
            0);
  ASSERT_EQ(addWeights(&graph, image, mask), 0);
  // Per pixel in order: the pair to the right and the pair above, then its bin node (4 + bin); each pair weighs
  // trunc(exp(-D2 / (2 * 251)) * 20) both ways: A-B 144 -> 15, C-A 256 -> 12, C-D 238 -> 12, D-B 110 -> 16.
  struct Arc {
    int from, to, capacity, reverse;
    bool operator==(const Arc& o) const {
      return from == o.from && to == o.to && capacity == o.capacity && reverse == o.reverse;
    }
  };
  const std::vector<Arc> expected = {{0, 1, 15, 15}, {0, 4, 4, 4},   {1, 5, 4, 4},   {2, 0, 12, 12},
                                     {2, 3, 12, 12}, {2, 6, 4, 4},   {3, 1, 16, 16}, {3, 4, 4, 4}};
  std::vector<Arc> arcs;
  for (int a = 0; a + 1 < graph.get_arc_num(); a += 2) {
    int from = 0, to = 0;
    graph.get_arc_ends(a, from, to);
    arcs.push_back({from, to, graph.get_rcap(a), graph.get_rcap(a + 1)});
  }
  ASSERT_EQ(arcs.size(), expected.size());
  for (size_t i = 0; i < arcs.size(); ++i)
    EXPECT_TRUE(arcs[i] == expected[i]) << "arc " << i << ": " << arcs[i].from << "-" << arcs[i].to << " "
                                        << arcs[i].capacity << "/" << arcs[i].reverse;
  // Terminals: a subject mark is tied to the source, a background mark to the sink, the probable labels weakly
  // to the source; bin nodes have none.
  const int terminals[] = {2147483647, 1, -2147483647, 1, 0, 0, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(graph.get_trcap(i), terminals[i]) << "node " << i;
}

// A photo whose colours spread over many bins (a soft disc under noise), and marks like a user's: probable subject
// in the rectangle, a few subject and background strokes placed by seed.
struct CutInput {
  cv::Mat image, mask;
  cv::Rect rect;
};

CutInput noisyCut(cv::Size size, unsigned seed) {
  CutInput in;
  in.image.create(size, CV_8UC3);
  cv::randn(in.image, cv::Scalar::all(110), cv::Scalar::all(35));
  cv::circle(in.image, {size.width * 2 / 5, size.height / 2}, size.height / 3, cv::Scalar(60, 140, 220), cv::FILLED);
  cv::Mat noise(size, CV_8UC3);
  cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(18));
  in.image += noise;
  cv::GaussianBlur(in.image, in.image, cv::Size(3, 3), 0);
  in.mask = scribbleMask(size, in.rect);
  cv::RNG rng(seed);
  for (int k = 0; k < 6; ++k) {
    const bool subject = k % 2 == 0;
    const cv::Point c = subject ? cv::Point(size.width * 2 / 5, size.height / 2) : cv::Point(size.width - 8, 8);
    const cv::Point a = c + cv::Point(rng.uniform(-size.height / 5, size.height / 5), rng.uniform(-6, 6));
    cv::line(in.mask, a, a + cv::Point(rng.uniform(-20, 20), rng.uniform(5, 25)),
             cv::Scalar(subject ? cv::GC_FGD : cv::GC_BGD), 3);
  }
  return in;
}

TEST(OneCut, GraphKeptFromCallToCallCutsAsAFreshOne) {
  // Several photos and marks in a row on one kept graph, growing and shrinking between calls: every mask equals
  // the one a graph made for that call alone gives.
  OneCutGraph kept(16, 16);
  const struct {
    cv::Size size;
    unsigned seed;
  } runs[] = {{{320, 213}, 1}, {{320, 213}, 2}, {{90, 60}, 3}, {{240, 320}, 4}, {{320, 213}, 1}};
  for (const auto& run : runs) {
    const CutInput in = noisyCut(run.size, run.seed);
    Prepared p = prepare(in.image);
    ASSERT_GT(p.usedBins, 50);
    cv::Mat fresh = in.mask.clone(), reused = in.mask.clone();
    oneCut(in.image, fresh, p.bins, p.usedBins, p.variance, in.rect, 20.0f, 1.0f, 1);
    oneCut(in.image, reused, p.bins, p.usedBins, p.variance, in.rect, 20.0f, 1.0f, 1, kept);
    EXPECT_EQ(cv::countNonZero(fresh != reused), 0) << run.size << " seed " << run.seed;
    // The cut is not trivial: both sides hold pixels beyond the marks.
    EXPECT_GT(cv::countNonZero(fresh), 100);
    EXPECT_LT(cv::countNonZero(fresh), static_cast<int>(fresh.total()) - 100);
  }
}

// The cut as the whole graph gives it: every pixel a node with its pair, bin and terminal edges, one flow, the
// labels read back with the source as default.
cv::Mat wholeGraphCut(const cv::Mat& image, const cv::Mat& labels, const Prepared& p, cv::Rect rect) {
  const int pixels = image.rows * image.cols;
  OneCutGraph graph(pixels + p.usedBins, pixels * 12);
  graph.add_node(pixels + p.usedBins);
  addSmoothnessAndL1SeparationTerm(&graph, image, labels, p.bins, rect, p.usedBins, p.variance, 20.0f, 1.0f, 1);
  addWeights(&graph, image, labels);
  graph.maxflow();
  cv::Mat cut(labels.size(), CV_8UC1);
  for (int i = 0; i < pixels; ++i) cut.data[i] = graph.what_segment(i, OneCutGraph::SOURCE) == OneCutGraph::SOURCE;
  return cut;
}

TEST(OneCut, CutEqualsTheWholeGraphsCutPixelForPixel) {
  // Photos with many colour bins and marks on both sides, a rectangle short of the whole photo, marks touching
  // each other and the border, and few bins shared by both sides (a large bin weight).
  struct Case {
    cv::Size size;
    unsigned seed;
    cv::Rect rect;  // empty: the front end's rectangle short of the last row and column
  } cases[] = {{{160, 120}, 1, {}},
               {{160, 120}, 2, {30, 20, 100, 80}},
               {{90, 140}, 3, {10, 10, 60, 100}},
               {{120, 90}, 4, {}},
               {{64, 48}, 5, {0, 0, 64, 48}}};
  for (const Case& c : cases) {
    CutInput in = noisyCut(c.size, c.seed);
    if (!c.rect.empty()) {
      in.rect = c.rect & cv::Rect(0, 0, c.size.width, c.size.height);
      cv::Mat outside(c.size, CV_8UC1, cv::Scalar(1));
      outside(in.rect).setTo(0);
      in.mask.setTo(cv::GC_BGD, outside & (in.mask == cv::GC_PR_FGD));
    }
    cv::line(in.mask, {0, c.size.height - 1}, {c.size.width / 3, c.size.height / 2}, cv::Scalar(cv::GC_FGD), 2);
    cv::line(in.mask, {c.size.width / 3, c.size.height / 2 + 1}, {c.size.width / 2, 0}, cv::Scalar(cv::GC_BGD), 2);
    const Prepared p = prepare(in.image);
    const cv::Mat expected = wholeGraphCut(in.image, in.mask, p, in.rect);
    cv::Mat mask = in.mask.clone();
    oneCut(in.image, mask, p.bins, p.usedBins, p.variance, in.rect, 20.0f, 1.0f, 1);
    EXPECT_EQ(cv::countNonZero(mask != expected), 0) << c.size << " seed " << c.seed;
    EXPECT_GT(cv::countNonZero(expected), 50) << c.size << " seed " << c.seed;
  }
}

TEST(OneCut, BinsAreNumberedInOrderOfFirstAppearance) {
  cv::Mat image(1, 3, CV_8UC3);
  image.at<cv::Vec3b>(0, 0) = {255, 255, 255};
  image.at<cv::Vec3b>(0, 1) = {0, 0, 0};
  image.at<cv::Vec3b>(0, 2) = {254, 253, 252};  // same bin as white at 64 bins a channel
  Prepared p = prepare(image);
  EXPECT_EQ(p.usedBins, 2);
  EXPECT_EQ(p.bins.at<float>(0, 0), 0.0f);
  EXPECT_EQ(p.bins.at<float>(0, 1), 1.0f);
  EXPECT_EQ(p.bins.at<float>(0, 2), 0.0f);
}

}  // namespace
