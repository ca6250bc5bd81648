#include "matting/OneCut.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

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
