#pragma once
// The watershed step of the blur chain: seeds the level marks into a watershed of the photo and rebuilds the
// blur-level map from its regions. Runs on the processing worker.

#include <atomic>

#include <opencv2/core.hpp>

#include "plugin/BlurLevelMap.h"

namespace matting {
class SharedMatting;
}

namespace plugin {

struct WatershedInput {
  const unsigned char* levelLayer = nullptr;  // the level layer inside the photo's rectangle, RGBA, bottom row first
  int width = 0;                              // photo size
  int height = 0;
  int workingWidth = 0;  // the low-resolution working size
  int workingHeight = 0;
};

// fast: the watershed of the low-resolution object on markers reduced to the working size; otherwise the
// full-size object's. Returns the region outlines (RGBA) after a full-size run, an empty matrix otherwise or when
// stopped.
cv::Mat runWatershedStep(matting::SharedMatting& matting, const WatershedInput& input, bool fast, BlurLevelMap& map,
                         const std::atomic<bool>& stop);

}  // namespace plugin
