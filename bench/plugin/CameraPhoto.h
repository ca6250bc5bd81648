#pragma once
// A camera photograph the benchmarks run on beside their own photos, so that the figures they report are the
// ones a user sees on a photo straight from a camera (decoded from the file as it is, shrunk by the import):
//   QUELLANE_BENCH_PHOTO=/path/to/photo.jpg   the photo (any size the import takes)
//   QUELLANE_BENCH_MARKS="s x0 y0 x1 y1; b x0 y0 x1 y1; ..."
//                                             its marks, optional: s subject, b background, the ends as fractions
//                                             of the photo's width and height (0 0 top left, 1 1 bottom right)
// Without marks, those a user draws on a photo whose subject stands in the middle: two strokes through the
// middle, then strokes down the left and right edges and along the top and bottom.
// A camera JPEG of 4224 x 3168 (13.4 MP; CC BY-SA 4.0) is in Debian's lomiri-wallpapers-16.04:
//   apt-get download lomiri-wallpapers-16.04 && dpkg -x lomiri-wallpapers-16.04_*.deb /tmp/lw
//   QUELLANE_BENCH_PHOTO=/tmp/lw/usr/share/backgrounds/Dragonfly_by_Bolly.jpg
//   QUELLANE_BENCH_MARKS="s 0.50 0.38 0.64 0.41; b 0.05 0.08 0.06 0.90; b 0.95 0.10 0.93 0.90;
//                         s 0.66 0.50 0.70 0.90; b 0.15 0.05 0.85 0.06; b 0.10 0.95 0.60 0.94"
// (the dragonfly's wings and the stem it sits on are the subject). It is a progressive JPEG, as photos passed on
// through the web often are: its decode takes about five times a baseline JPEG's of the same size (libjpeg keeps
// every coefficient of a progressive file), so import figures should say which kind they ran on.

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench/matting/MattingScene.h"
#include "kits/imageio/ImageDecoder.h"
#include "plugin/PhotoImport.h"

namespace plugin_bench {

struct CameraPhoto {
  std::string path;
  int width = 0, height = 0;  // as the import shrinks it: the size the marks are placed on
  std::vector<mattingbench::ScribbleLine> lines;
};

// The marks of QUELLANE_BENCH_MARKS (or the default ones) placed on a photo of width x height; empty when the
// text does not parse.
inline std::vector<mattingbench::ScribbleLine> cameraPhotoMarks(const char* text, int width, int height) {
  const std::string marks = text != nullptr ? text
                                            : "s 0.50 0.35 0.50 0.65; s 0.40 0.50 0.60 0.50; b 0.04 0.05 0.04 0.95;"
                                              "b 0.96 0.05 0.96 0.95; b 0.10 0.04 0.90 0.04; b 0.10 0.96 0.90 0.96";
  std::vector<mattingbench::ScribbleLine> lines;
  std::istringstream all(marks);
  std::string one;
  while (std::getline(all, one, ';')) {
    std::istringstream in(one);
    std::string kind;
    double x0, y0, x1, y1;
    if (!(in >> kind)) continue;  // an empty piece, e.g. after the last ';'
    if (!(in >> x0 >> y0 >> x1 >> y1) || (kind != "s" && kind != "b")) return {};
    lines.push_back({cv::Point(int(x0 * (width - 1)), int(y0 * (height - 1))),
                     cv::Point(int(x1 * (width - 1)), int(y1 * (height - 1))), kind == "s" ? 1 : 0});
  }
  return lines;
}

// The photo of QUELLANE_BENCH_PHOTO with its marks; an empty path when none is given. A photo that cannot be
// read or marks that do not parse end the benchmark program: its figures would be about something else.
inline const CameraPhoto& cameraPhoto() {
  static const CameraPhoto photo = [] {
    CameraPhoto p;
    const char* path = std::getenv("QUELLANE_BENCH_PHOTO");
    if (path == nullptr || *path == '\0') return p;
    std::string error;
    if (!imageio::readImageSize(path, p.width, p.height, &error)) {
      std::fprintf(stderr, "QUELLANE_BENCH_PHOTO: %s\n", error.c_str());
      std::exit(2);
    }
    plugin::shrinkToPhotoSide(p.width, p.height);
    p.lines = cameraPhotoMarks(std::getenv("QUELLANE_BENCH_MARKS"), p.width, p.height);
    if (p.lines.empty()) {
      std::fprintf(stderr, "QUELLANE_BENCH_MARKS: give marks as \"s x0 y0 x1 y1; b x0 y0 x1 y1; ...\"\n");
      std::exit(2);
    }
    p.path = path;
    return p;
  }();
  return photo;
}

}  // namespace plugin_bench
