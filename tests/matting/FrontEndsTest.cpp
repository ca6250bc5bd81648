/*
 * Drives SharedMatting through its entry points for scribbles, rectangles and watershed, on a
 * synthetic photo whose true alpha is known. The fixture loads the photo and records what the two
 * callbacks deliver and in which order; the tests then compare those records, and the object's own
 * masks, with the truth or with a second object. Scribbles deliver the matte before the trimap
 * picture, rectangles the other way round. A raised stop must suppress callbacks and labels. The
 * last test covers the static mask resize, which needs no photo.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "matting/SharedMatting.h"
#include "tests/matting/MattingFixtures.h"

namespace {

using matting::SharedMatting;
using matting_test::makeSoftDisc;

// What the callbacks delivered. Values stay until overwritten, so a test that runs the object
// several times and checks the order has to reset this before each run.
struct Events {
  std::vector<std::string> order;
  cv::Mat result;
  std::vector<unsigned char> trimap;
  int trimapWidth = 0, trimapHeight = 0;
};

class FrontEnds : public ::testing::Test {
 protected:
  void SetUp() override {
    matting = std::make_unique<SharedMatting>(
        [this](const cv::Mat& r) {
          events.order.push_back("display");
          // Assigning a cv::Mat shares its pixels and does not copy them. A test that wants to
          // keep a result across a later run should clone it.
          events.result = r;
        },
        [this](std::vector<unsigned char> rgba, int w, int h) {
          events.order.push_back("trimap");
          events.trimap = std::move(rgba);
          events.trimapWidth = w;
          events.trimapHeight = h;
        });
    ASSERT_EQ(matting->loadSmallImageWithBuffer(photo.rgbaBottomUp.data(), photo.width, photo.height, 4), 0);
    ASSERT_EQ(matting->setImageBuffer(photo.rgbaBottomUp.data(), photo.width, photo.height, 4), 0);
  }

  // Marks as the plug-in makes them at full size: 1 subject, 0 background, 3 unmarked.
  std::vector<unsigned char> scribbles() const {
    cv::Mat marks(photo.height, photo.width, CV_8UC1, cv::Scalar(3));
    // For the 480 x 300 photo this is (216, 150), where the two subject strokes cross. The trimap
    // check of the scribble test reads the same spot.
    const cv::Point c(static_cast<int>(photo.width * 0.45f), photo.height / 2);
    cv::line(marks, c - cv::Point(40, 10), c + cv::Point(40, 10), cv::Scalar(1), 6);
    cv::line(marks, c - cv::Point(5, 40), c + cv::Point(5, 40), cv::Scalar(1), 6);
    cv::line(marks, {20, 20}, {photo.width - 20, 25}, cv::Scalar(0), 6);
    cv::line(marks, {photo.width - 30, 30}, {photo.width - 40, photo.height - 20}, cv::Scalar(0), 6);
    cv::line(marks, {15, photo.height - 20}, {60, photo.height - 15}, cv::Scalar(0), 6);
    // A newly allocated Mat has no gaps between its rows, so the whole range from start to end is
    // exactly width x height marks.
    return std::vector<unsigned char>(marks.datastart, marks.dataend);
  }

  // Share of working-size pixels where the binary mask agrees with the true alpha cut at 0.5. The
  // truth holds 0 and 255, and nearest-neighbour scaling adds no values between, so the mask must
  // use the same two values to match. At 320 x 200 a result of 0.97 allows 1920 wrong pixels out
  // of 64000.
  double segmentationAccuracy() const {
    cv::Mat truth;
    cv::resize(photo.alpha > 0.5f, truth, matting->labelMask().size(), 0, 0, cv::INTER_NEAREST);
    return 1.0 - static_cast<double>(cv::countNonZero(matting->binaryMask() != truth)) / truth.total();
  }

  // Reads four bytes from the last trimap picture delivered. There is no range check, so a trimap
  // callback must have come first and x and y must lie inside the picture.
  cv::Vec4b trimapPixel(int x, int y) const {
    const unsigned char* p = &events.trimap[(static_cast<size_t>(y) * events.trimapWidth + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  matting_test::SyntheticPhoto photo = makeSoftDisc(480, 300, 90.0f, 10.0f, 0.2f);  // works at 320 x 200
  Events events;
  // Declared after events and therefore destroyed before it, so the callbacks, which write to
  // events, cannot outlive it.
  std::unique_ptr<SharedMatting> matting;
};

TEST_F(FrontEnds, ScribblesGiveMatteThenTrimapPicture) {
  for (int algorithm : {1, 2}) {
    events = Events();
    std::vector<unsigned char> marks = scribbles();
    ASSERT_EQ(matting->changeGrabCutScibbleBuffer(0, 0, photo.width, photo.height, marks.data(), photo.width,
                                                  photo.height, algorithm),
              0);
    EXPECT_GE(segmentationAccuracy(), 0.97) << "algorithm " << algorithm;
    // A hard stop on the wrong order or a missing callback, since the pixel reads below would
    // otherwise index an empty picture.
    ASSERT_EQ(events.order, (std::vector<std::string>{"display", "trimap"})) << "algorithm " << algorithm;
    ASSERT_EQ(events.trimapWidth, photo.width);
    ASSERT_EQ(events.trimapHeight, photo.height);
    EXPECT_EQ(trimapPixel(5, 5), cv::Vec4b(255, 0, 0, 255));                                        // background
    EXPECT_EQ(trimapPixel(static_cast<int>(photo.width * 0.45f), 150), cv::Vec4b(0, 255, 0, 255));  // subject
    EXPECT_EQ(events.result.size(), cv::Size(photo.width, photo.height));
    // The trimap of this front end has no unknown band: the working-size trimap holds 0 and 255 only.
    EXPECT_EQ(cv::countNonZero((matting->trimap() != 0) & (matting->trimap() != 255)), 0);
  }
}

TEST_F(FrontEnds, RepeatedScribbleRunsMatchAFreshObject) {
  // The object keeps its segmentation's working memory between runs: a run after others (with other marks)
  // gives the labels, the trimap picture and the matte of a first run on a fresh object.
  std::vector<unsigned char> other = scribbles();
  // A header over the vector's own storage: the line drawn next changes other directly, with no
  // copying back.
  cv::Mat otherMarks(photo.height, photo.width, CV_8UC1, other.data());
  cv::line(otherMarks, {photo.width / 2, 40}, {photo.width / 2 + 60, 60}, cv::Scalar(1), 6);
  // For this photo the rectangle is 80, 50, 320 x 200, so the runs also cover a region smaller
  // than the picture.
  const int x = photo.width / 6, y = photo.height / 6, w = photo.width * 2 / 3, h = photo.height * 2 / 3;
  ASSERT_EQ(matting->changeGrabCutScibbleBuffer(x, y, w, h, other.data(), photo.width, photo.height, 2), 0);
  const std::vector<unsigned char> marks = scribbles();
  ASSERT_EQ(matting->changeGrabCutScibbleBuffer(x, y, w, h, marks.data(), photo.width, photo.height, 2), 0);

  Events first;
  SharedMatting fresh([&](const cv::Mat& r) { first.result = r; },
                      [&](std::vector<unsigned char> rgba, int, int) { first.trimap = std::move(rgba); });
  ASSERT_EQ(fresh.loadSmallImageWithBuffer(photo.rgbaBottomUp.data(), photo.width, photo.height, 4), 0);
  ASSERT_EQ(fresh.setImageBuffer(photo.rgbaBottomUp.data(), photo.width, photo.height, 4), 0);
  ASSERT_EQ(fresh.changeGrabCutScibbleBuffer(x, y, w, h, marks.data(), photo.width, photo.height, 2), 0);

  // All comparisons are exact. The largest difference must be 0, so even one pixel influenced by
  // the earlier run fails the test.
  EXPECT_EQ(cv::countNonZero(matting->labelMask() != fresh.labelMask()), 0);
  EXPECT_EQ(cv::norm(matting->matte(), fresh.matte(), cv::NORM_INF), 0);
  EXPECT_EQ(events.trimap, first.trimap);
  // Two runs that both delivered nothing would prove nothing by being equal.
  ASSERT_FALSE(first.result.empty());
  EXPECT_EQ(cv::norm(events.result, first.result, cv::NORM_INF), 0);
}

TEST_F(FrontEnds, NoAlgorithmMatsThePreparedMask) {
  std::vector<unsigned char> marks(static_cast<size_t>(photo.width) * photo.height, 3);
  marks[0] = 1;  // a subject mark overrides the excluded last-row/column rule only where it lies
  // Algorithm 3 leaves the prepared labels as they are, which makes them visible here. Unmarked
  // pixels inside the rectangle become probable foreground, while the last row and column become
  // background.
  ASSERT_EQ(matting->changeGrabCutScibbleBuffer(0, 0, photo.width, photo.height, marks.data(), 0, 0, 3), 0);
  const cv::Mat& mask = matting->labelMask();
  EXPECT_EQ(mask.at<uchar>(0, 0), cv::GC_FGD);
  EXPECT_EQ(mask.at<uchar>(100, 100), cv::GC_PR_FGD);
  EXPECT_EQ(mask.at<uchar>(mask.rows - 1, 10), cv::GC_BGD);
  EXPECT_EQ(mask.at<uchar>(10, mask.cols - 1), cv::GC_BGD);
}

TEST_F(FrontEnds, RectangleGivesTrimapPictureWithABandThenMatte) {
  matting->grabCutInRect(60, 40, 300, 220);
  ASSERT_EQ(events.order, (std::vector<std::string>{"trimap", "display"}));
  // Counts the pixels with alpha 0, which stand for the undecided band; the decided colours in the
  // scribble test have alpha 255.
  int unknown = 0;
  for (int y = 0; y < events.trimapHeight; ++y)
    for (int x = 0; x < events.trimapWidth; ++x) unknown += trimapPixel(x, y)[3] == 0;
  EXPECT_GT(unknown, 0);
  // No marks guide this cut, and the limit is looser: up to 6400 of 64000 pixels may be wrong.
  EXPECT_GE(segmentationAccuracy(), 0.9);
}

TEST_F(FrontEnds, EmptyRectangleMakesEverythingTransparent) {
  // No width, or wholly beside the photo: nothing to cut.
  const int outside[][4] = {{10, 10, 0, 50}, {photo.width + 30, 10, 60, 50}};
  for (const auto& r : outside) {
    events = Events();
    matting->grabCutInRect(r[0], r[1], r[2], r[3]);
    ASSERT_EQ(events.order, (std::vector<std::string>{"trimap", "display"})) << r[0];
    EXPECT_EQ(cv::countNonZero(matting->matte()), 0) << r[0];
    // countNonZero takes a single channel, so the alpha has to be split off first.
    std::vector<cv::Mat> channels;
    cv::split(events.result, channels);
    EXPECT_EQ(cv::countNonZero(channels[3]), 0) << r[0];
  }
}

TEST_F(FrontEnds, RectangleOnTheLastColumnIsStillCutByGrabCut) {
  // The prepared mask leaves out the last column, so this rectangle clips to nothing there; GrabCut clips it to
  // the whole image and still cuts it, which leaves its probable labels in the mask.
  const int last = matting->width() - 1;
  ASSERT_EQ(matting->cutoutWithGrabcutRect({last, 0, 1, matting->height()}), 0);
  // GC_BGD is 0, so this counts pixels with any other label. The next check finds none before the
  // last column, as colRange leaves out its end; together they place every such label in that
  // column.
  EXPECT_GT(cv::countNonZero(matting->labelMask()), 0);
  EXPECT_EQ(cv::countNonZero(matting->labelMask().colRange(0, last)), 0);
}

TEST_F(FrontEnds, StoppedTrimapPassMakesNoCallback) {
  matting->stopThread(true);
  // A stopped pass returns 0 just as a completed call does, so the return value does not tell a
  // caller that the trimap was never delivered.
  EXPECT_EQ(matting->trimapMask(), 0);
  EXPECT_TRUE(events.order.empty());
}

TEST_F(FrontEnds, WatershedLabelsThreeBlobsOneToThree) {
  cv::Mat markers(matting->height(), matting->width(), CV_8UC1, cv::Scalar(0));
  cv::circle(markers, {40, 40}, 10, cv::Scalar(255), cv::FILLED);
  cv::circle(markers, {160, 100}, 10, cv::Scalar(255), cv::FILLED);
  cv::rectangle(markers, {260, 150}, {290, 180}, cv::Scalar(255), cv::FILLED);
  cv::Mat copy = markers.clone();
  int count = 0;
  cv::Mat labels = matting->watershedSegmentation(copy, count);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(labels.type(), CV_32SC1);
  // Drawing takes x, y but at() takes row, column, so the circle at (160, 100) is read at (100,
  // 160). The labels are sorted because the test does not fix which blob gets which number.
  std::vector<int> seen{labels.at<int>(40, 40), labels.at<int>(100, 160), labels.at<int>(165, 275)};
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  double lo, hi;
  cv::minMaxLoc(labels, &lo, &hi);
  EXPECT_EQ(lo, -1);  // boundaries between the regions
  EXPECT_EQ(hi, 3);

  cv::Mat empty(markers.size(), CV_8UC1, cv::Scalar(0));
  // With no blob to label the count keeps the caller's value, so 5 must survive; callers have to
  // set it before the call.
  count = 5;
  cv::Mat none = matting->watershedSegmentation(empty, count);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(cv::countNonZero(none), 0);
}

// The watershed of a full-size photo is one OpenCV call that hears no stop: a stop raised before it seeds
// nothing and floods nothing.
TEST_F(FrontEnds, AStoppedWatershedSeedsAndFloodsNothing) {
  cv::Mat markers(matting->height(), matting->width(), CV_8UC1, cv::Scalar(0));
  cv::circle(markers, {40, 40}, 10, cv::Scalar(255), cv::FILLED);
  cv::circle(markers, {160, 100}, 10, cv::Scalar(255), cv::FILLED);
  // The two blobs above would give labels in a normal run, so the empty result below comes from
  // the stop.
  matting->stopThread(true);
  int count = 0;
  cv::Mat labels = matting->watershedSegmentation(markers, count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(cv::countNonZero(labels), 0);
}

// Each source pixel holds row x 10 + column, so a copied value tells where it came from. Going
// from 4 rows to 2 gives a factor of 2, and target (1, 3) reads (2, 6).
TEST(MaskResize, NearestUsesTheRowFactorForBothAxes) {
  cv::Mat src(4, 8, CV_8UC1);
  for (int i = 0; i < src.rows; ++i)
    for (int j = 0; j < src.cols; ++j) src.at<uchar>(i, j) = static_cast<uchar>(i * 10 + j);
  cv::Mat dst(2, 4, CV_8UC1, cv::Scalar(0));
  SharedMatting::resizeMask(src, dst);
  EXPECT_EQ(dst.at<uchar>(1, 3), 26);  // src(2, 6)
  cv::Mat wide(2, 8, CV_8UC1, cv::Scalar(0));
  SharedMatting::resizeMask(src, wide);  // factor 2 from rows: columns past the source clamp to its last
  // Column 7 times 2 asks for column 14, which is clamped to 7, the last one.
  EXPECT_EQ(wide.at<uchar>(0, 7), 7);
  // A float target is left alone: the 9 it was filled with must still be there.
  cv::Mat floats(2, 4, CV_32FC1, cv::Scalar(9));
  SharedMatting::resizeMask(src, floats);
  EXPECT_EQ(floats.at<float>(0, 0), 9.0f);
}

}  // namespace
