#pragma once
// The real photographs of tests/data/photo (see its README for sources and licences), each with the marks a user
// would draw on it: a few strokes along the subject and a few over the ground beside it. A camera's photo comes
// to the plug-in at its working width (1472), so each photograph is enlarged to that width, and the marks (given
// as fractions of the photo's sides) are placed on the enlarged one. Shared by the matting tests and the
// benchmarks.

#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace matting_test {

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

// One mark as a line on the photo at its working width.
struct PlacedMark {
  cv::Point from, to;
  int mark;  // 1 subject, 0 background
};

inline std::string realPhotoPath(const RealPhoto& photo) {
  return std::string(QUELLANE_TEST_DATA_DIR "/photo/") + photo.file;
}

// A photograph decoded (BGR, top row first) enlarged to `width` as the benchmarks and tests use it, and its
// marks placed on it.
inline cv::Mat enlargedTo(const cv::Mat& decoded, int width) {
  cv::Mat bgr;
  const int height = (decoded.rows * width + decoded.cols / 2) / decoded.cols;
  cv::resize(decoded, bgr, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
  return bgr;
}

inline std::vector<PlacedMark> placedMarks(const RealPhoto& photo, int width, int height) {
  std::vector<PlacedMark> lines;
  for (const RealPhoto::Mark& m : photo.marks)
    lines.push_back({cv::Point(int(m.x0 * width), int(m.y0 * height)), cv::Point(int(m.x1 * width), int(m.y1 * height)),
                     m.mark});
  return lines;
}

// The marks as the segmentation reads them: one byte a photo pixel, 1 subject, 0 background, 3 unmarked, drawn
// `brush` pixels wide.
inline std::vector<unsigned char> scribbleBytes(const std::vector<PlacedMark>& lines, int width, int height,
                                                int brush) {
  cv::Mat marks(height, width, CV_8UC1, cv::Scalar(3));
  for (const PlacedMark& line : lines) cv::line(marks, line.from, line.to, cv::Scalar(line.mark), brush);
  return std::vector<unsigned char>(marks.datastart, marks.dataend);
}

}  // namespace matting_test
