#include "plugin/WatershedStep.h"

#include "matting/SharedMatting.h"

namespace plugin {

cv::Mat runWatershedStep(matting::SharedMatting& matting, const WatershedInput& input, bool fast, BlurLevelMap& map,
                         const std::atomic<bool>& stop) {
  if (stop.load() || input.width <= 0 || input.height <= 0) return cv::Mat();
  cv::Mat markers = seedMarkersFromLevelLayer(input.levelLayer, input.width, input.height, stop);
  if (markers.empty() || stop.load()) return cv::Mat();

  // The watershed numbers the regions after count: it must start from none.
  int count = 0;
  if (fast) {
    if (input.workingWidth <= 0 || input.workingHeight <= 0) return cv::Mat();
    cv::Mat small(input.workingHeight, input.workingWidth, CV_8UC1);
    matting::SharedMatting::resizeMask(markers, small);
    const cv::Mat seeds = small.clone();  // the watershed may change its input
    cv::Mat labels = matting.watershedSegmentation(small, count);
    // A labelling the matting object gave up on is unfinished: it must not become the map.
    if (stop.load() || matting.isStopped()) return cv::Mat();
    map.build(labels, seeds, count, input.workingWidth, input.workingHeight);
    return cv::Mat();
  }
  const cv::Mat seeds = markers.clone();
  cv::Mat labels = matting.watershedSegmentation(markers, count);
  if (stop.load() || matting.isStopped()) return cv::Mat();
  map.build(labels, seeds, count, input.workingWidth, input.workingHeight);
  if (stop.load()) return cv::Mat();
  return contourImageOfLabels(labels, labels.rows == input.height);
}

}  // namespace plugin
