#pragma once
// The OpenCV baseline the background blur is measured against: one disc cv::filter2D per distinct radius over
// the matte-weighted photo (and over the weights), the mean picked per pixel by its radius.

#include <cmath>
#include <set>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace benchblur {

// photo, matte: CV_8UC4 (the matte's alpha weighs); radius: CV_8UC1, a byte v is v x 256 / 255 pixels.
inline cv::Mat discBankBlur(const cv::Mat& photo8, const cv::Mat& radius, const cv::Mat& matte) {
  std::set<int> radii;
  for (int y = 0; y < radius.rows; ++y) {
    for (int x = 0; x < radius.cols; ++x) radii.insert(int(std::lround(radius.at<uint8_t>(y, x) * 256.0 / 255.0)));
  }
  cv::Mat photo, weight;
  photo8.convertTo(photo, CV_32FC4, 1.0 / 255);
  std::vector<cv::Mat> alpha;
  cv::split(matte, alpha);
  alpha[3].convertTo(weight, CV_32F, -1.0 / 255, 1.0);
  cv::Mat weighted, weight4;
  cv::merge(std::vector<cv::Mat>(4, weight), weight4);
  cv::multiply(photo, weight4, weighted);
  cv::Mat out(photo.size(), CV_32FC4, cv::Scalar::all(0));
  for (int r : radii) {
    cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * r + 1, 2 * r + 1));
    kernel.convertTo(kernel, CV_32F);
    cv::Mat sum, total;
    cv::filter2D(weighted, sum, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    cv::filter2D(weight, total, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    const cv::Mat mask = radius == cvRound(r * 255.0 / 256.0);
    cv::Mat total4;
    cv::merge(std::vector<cv::Mat>(4, total + 1e-6f), total4);
    cv::Mat mean;
    cv::divide(sum, total4, mean);
    mean.copyTo(out, mask);
  }
  return out;
}

}  // namespace benchblur
