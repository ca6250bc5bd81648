#pragma once
// Synthetic photos for the matting tests: a subject colour over a background colour, blended by a known alpha
// that is soft across a band around a circle's edge, given in the buffer order of the image-file reader (RGBA,
// bottom row first).

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace matting_test {

struct SyntheticPhoto {
  int width = 0;
  int height = 0;
  cv::Mat bgr;                    // top row first
  cv::Mat alpha;                  // CV_32FC1, 0..1, top row first
  std::vector<unsigned char> rgbaBottomUp;
};

// A BGR photo (top row first) as the image-file reader hands it over: opaque RGBA, bottom row first.
inline std::vector<unsigned char> rgbaBottomUp(const cv::Mat& bgr) {
  cv::Mat rgba;
  cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
  cv::flip(rgba, rgba, 0);
  return std::vector<unsigned char>(rgba.datastart, rgba.dataend);
}

// gradient scales how much the two colours vary across the photo.
inline SyntheticPhoto makeSoftDisc(int width, int height, float radius, float softness, float gradient = 1.0f) {
  SyntheticPhoto p;
  p.width = width;
  p.height = height;
  p.bgr.create(height, width, CV_8UC3);
  p.alpha.create(height, width, CV_32FC1);
  const float cx = width * 0.45f, cy = height * 0.5f;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
      float a = std::clamp((radius - d) / softness + 0.5f, 0.0f, 1.0f);
      // Subject: a warm gradient; background: a cool one. Both vary so that sampling has work to do.
      float fb = 40 + 0.1f * gradient * x, fg = 70 + 0.2f * gradient * y, fr = 210;
      float bb = 190, bg = 150 - 0.15f * gradient * x, br = 40 + 0.1f * gradient * y;
      p.alpha.at<float>(y, x) = a;
      p.bgr.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uchar>(a * fb + (1 - a) * bb),
                                            cv::saturate_cast<uchar>(a * fg + (1 - a) * bg),
                                            cv::saturate_cast<uchar>(a * fr + (1 - a) * br));
    }
  p.rgbaBottomUp = rgbaBottomUp(p.bgr);
  return p;
}

// 0 background, 255 subject, 128 unknown within `band` pixels of the alpha edge.
inline cv::Mat trimapFromAlpha(const cv::Mat& alpha, int band) {
  cv::Mat fg = alpha >= 0.999f, bg = alpha <= 0.001f;
  cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * band + 1, 2 * band + 1));
  cv::Mat fgCore, bgCore;
  cv::erode(fg, fgCore, kernel);
  cv::erode(bg, bgCore, kernel);
  cv::Mat trimap(alpha.size(), CV_8UC1, cv::Scalar(128));
  trimap.setTo(255, fgCore);
  trimap.setTo(0, bgCore);
  return trimap;
}

}  // namespace matting_test
