#pragma once
// The benchmarks' real photographs (tests/data/photo, see its README for sources and licences), each with the
// marks a user would draw on it: a few strokes along the subject and a few over the ground beside it. The
// photographs are small; a camera's photo comes to the plug-in at its working width (1472), so each is enlarged
// to that width, and the marks (given as fractions of the photo's sides) are placed on the enlarged one.

#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bench/matting/MattingScene.h"
#include "kits/imageio/ImageDecoder.h"

namespace mattingbench {

struct RealPhoto {
  const char* name;
  const char* file;  // in tests/data/photo
  struct Mark {
    double x0, y0, x1, y1;
    int mark;  // 1 subject, 0 background
  };
  std::vector<Mark> marks;
};

inline const std::vector<RealPhoto>& realPhotos() {
  static const std::vector<RealPhoto> photos = {
      {"astronaut", "astronaut.png",
       {{0.44, 0.18, 0.44, 0.37, 1},    // the face down to the chin
        {0.30, 0.60, 0.58, 0.64, 1},    // across the suit
        {0.14, 0.62, 0.12, 0.90, 1},    // down the left arm
        {0.05, 0.06, 0.09, 0.50, 0},    // the flag
        {0.64, 0.04, 0.68, 0.24, 0},    // the wall right of the head
        {0.93, 0.08, 0.95, 0.56, 0}}},  // behind the model shuttle
      {"cat", "chelsea.png",
       {{0.33, 0.50, 0.66, 0.66, 1},    // across the face
        {0.44, 0.13, 0.58, 0.33, 1},    // the forehead
        {0.58, 0.77, 0.55, 0.96, 1},    // the chin
        {0.89, 0.50, 0.95, 0.93, 0},    // the room right of the cat
        {0.02, 0.07, 0.06, 0.33, 0}}},  // the room at the top left
      {"coffee", "coffee.png",
       {{0.38, 0.15, 0.58, 0.42, 1},    // into the cup
        {0.20, 0.62, 0.42, 0.85, 1},    // the saucer's front
        {0.60, 0.55, 0.74, 0.66, 1},    // the saucer's right
        {0.05, 0.75, 0.13, 0.97, 0},    // the table at the left
        {0.83, 0.12, 0.93, 0.75, 0},    // the table at the right
        {0.03, 0.38, 0.10, 0.62, 0}}}};  // the table's edge at the left
  return photos;
}

// The photo at `width` (8UC3, top row first) and its marks as scribble lines on it; empty when the file is
// missing.
inline cv::Mat realPhotoAt(const RealPhoto& photo, int width, std::vector<ScribbleLine>& lines) {
  imageio::Bitmap decoded;
  if (!imageio::decodeFile(std::string(QUELLANE_TEST_DATA_DIR "/photo/") + photo.file, decoded,
                           imageio::AlphaMode::Straight))
    return cv::Mat();
  cv::Mat read;
  cv::cvtColor(cv::Mat(decoded.height, decoded.width, CV_8UC4, decoded.rgba.data()), read, cv::COLOR_RGBA2BGR);
  cv::Mat bgr;
  const int height = (read.rows * width + read.cols / 2) / read.cols;
  cv::resize(read, bgr, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
  lines.clear();
  for (const RealPhoto::Mark& m : photo.marks)
    lines.push_back({cv::Point(int(m.x0 * width), int(m.y0 * height)), cv::Point(int(m.x1 * width), int(m.y1 * height)),
                     m.mark});
  return bgr;
}

}  // namespace mattingbench
