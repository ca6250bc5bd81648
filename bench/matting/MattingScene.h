#pragma once
// The matting benchmarks' photo: a rounded figure with a soft edge of known alpha on a background of sky,
// ground and noise, at the plug-in's working side (1472 x 981), with scribbles like a user's and the plug-in's
// default marker rectangle. Shared by the matting and the plug-in benchmarks.

#include <random>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "tests/matting/MattingFixtures.h"

namespace mattingbench {

constexpr int kWidth = 1472;
constexpr int kHeight = 981;

// The scribble lines of the scene (from, to; mark 1 subject, 0 background), drawn 14 pixels wide.
struct ScribbleLine {
  cv::Point from, to;
  int mark;
};
inline const std::vector<ScribbleLine>& sceneScribbleLines() {
  static const std::vector<ScribbleLine> lines = {
      // Inside: down the body, across the head, into the arm.
      {{700, 420}, {690, 740}, 1},
      {{660, 300}, {780, 310}, 1},
      {{620, 600}, {900, 520}, 1},
      // Outside: sky on both sides, the grass, around the arm.
      {{300, 200}, {420, 520}, 0},
      {{1050, 220}, {1150, 300}, 0},
      {{350, 760}, {450, 700}, 0},
      {{1050, 700}, {1100, 780}, 0}};
  return lines;
}
constexpr int kSceneBrushWidth = 14;

struct Scene {
  cv::Mat bgr;      // 8UC3, top row first
  cv::Mat alpha;    // 32FC1 in 0..1
  cv::Mat subject;  // 8UC1, 255 where alpha >= 0.5
  std::vector<unsigned char> rgbaBottomUp;
  std::vector<unsigned char> scribbles;  // 1 subject, 0 background, 3 unmarked (full size, top row first)
  cv::Rect markerRect;
};

// A rounded figure (a head, a body and an arm) inside the marker rectangle, soft-edged over a few pixels, on a
// background of sky, ground and noise.
inline Scene makeScene() {
  Scene s;
  cv::Mat hard(kHeight * 4, kWidth * 4, CV_8UC1, cv::Scalar(0));  // drawn at 4x for a smooth edge
  const int k = 4;
  cv::ellipse(hard, cv::Point(700 * k, 570 * k), cv::Size(210 * k, 230 * k), 0, 0, 360, cv::Scalar(255), cv::FILLED);
  cv::circle(hard, cv::Point(720 * k, 310 * k), 110 * k, cv::Scalar(255), cv::FILLED);
  cv::ellipse(hard, cv::Point(930 * k, 520 * k), cv::Size(60 * k, 160 * k), 25, 0, 360, cv::Scalar(255), cv::FILLED);
  cv::Mat small;
  cv::resize(hard, small, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_AREA);
  small.convertTo(s.alpha, CV_32FC1, 1.0 / 255.0);
  cv::GaussianBlur(s.alpha, s.alpha, cv::Size(0, 0), 2.0);  // soft edge, a few pixels wide
  s.subject = s.alpha >= 0.5f;

  std::mt19937 rng(2024);
  std::normal_distribution<float> noise(0.0f, 3.0f);
  s.bgr.create(kHeight, kWidth, CV_8UC3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const float a = s.alpha.at<float>(y, x);
      // Subject: warm skin-and-cloth tones shading downwards; background: sky above a horizon, grass below.
      const float fb = 60 + 0.05f * x, fg = 90 + 0.06f * y, fr = 200 - 0.03f * y;
      float bb, bg, br;
      if (y < 450) {
        bb = 230 - 0.1f * y, bg = 180 - 0.05f * y, br = 120 + 0.02f * x;
      } else {
        bb = 50 + 0.01f * x, bg = 140 - 0.04f * (y - 450), br = 60 + 0.02f * x;
      }
      const float n = noise(rng);
      s.bgr.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uchar>(a * fb + (1 - a) * bb + n),
                                            cv::saturate_cast<uchar>(a * fg + (1 - a) * bg + n),
                                            cv::saturate_cast<uchar>(a * fr + (1 - a) * br + n));
    }
  s.rgbaBottomUp = matting_test::rgbaBottomUp(s.bgr);

  cv::Mat marks(kHeight, kWidth, CV_8UC1, cv::Scalar(3));
  for (const ScribbleLine& line : sceneScribbleLines())
    cv::line(marks, line.from, line.to, cv::Scalar(line.mark), kSceneBrushWidth);
  s.scribbles.assign(marks.datastart, marks.dataend);
  s.markerRect = cv::Rect(kWidth / 6, kHeight / 6, 2 * kWidth / 3, 2 * kHeight / 3);
  return s;
}

inline const Scene& scene() {
  static const Scene s = makeScene();
  return s;
}

}  // namespace mattingbench
