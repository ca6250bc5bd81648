#pragma once
// The benchmarks' real photographs with the marks a user would draw (tests/matting/RealPhotoMarks.h), decoded as
// the program decodes a photo.

#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bench/matting/MattingScene.h"
#include "kits/imageio/ImageDecoder.h"
#include "tests/matting/RealPhotoMarks.h"

namespace mattingbench {

using matting_test::RealPhoto;
using matting_test::realPhotos;

// The photo at `width` (8UC3, top row first) and its marks as scribble lines on it; empty when the file is
// missing.
inline cv::Mat realPhotoAt(const RealPhoto& photo, int width, std::vector<ScribbleLine>& lines) {
  imageio::Bitmap decoded;
  if (!imageio::decodeFile(matting_test::realPhotoPath(photo), decoded, imageio::AlphaMode::Straight))
    return cv::Mat();
  cv::Mat read;
  cv::cvtColor(cv::Mat(decoded.height, decoded.width, CV_8UC4, decoded.rgba.data()), read, cv::COLOR_RGBA2BGR);
  const cv::Mat bgr = matting_test::enlargedTo(read, width);
  lines.clear();
  for (const matting_test::PlacedMark& m : matting_test::placedMarks(photo, bgr.cols, bgr.rows))
    lines.push_back({m.from, m.to, m.mark});
  return bgr;
}

}  // namespace mattingbench
