#pragma once
// The blur-level map: one byte a pixel of the low-resolution working image, holding the blur level 0-5 that the
// background blur turns into a radius. It is built from the level marks the user paints, seeded into a
// watershed of the photo: a region marked with one level takes it, a region holding several levels takes, pixel
// by pixel, the level of the nearest mark edge, region boundaries take the mean of their surroundings, and a 3x3
// dilation finishes the map. The radius maps that the blur reads are resampled from it.
//
// Every pass tests the stop flag it is given and returns early once it is raised. The map is written and read on
// the processing worker; a mutex keeps the import's clear (main thread) apart from it.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include <opencv2/core.hpp>

namespace plugin {

// The level that a mark of this red byte stands for (0 = no level, the subject colour).
int markLevelOfRed(unsigned char red);

// Seed markers of the level marks: rgba is the level layer's copy, width x height pixels, bottom row first as
// the document copies layers out. A marked pixel is kept only when its red byte equals that of one of its four
// neighbours (anti-aliased edges are dropped); it becomes level + 1 in an 8-bit matrix flipped to the matting
// images' row order (top row first).
// Pixels of level 0 give no seed. Returns an empty matrix when stopped.
cv::Mat seedMarkersFromLevelLayer(const unsigned char* rgba, int width, int height, const std::atomic<bool>& stop);

// The region outlines: opaque yellow (RGBA 255, 255, 0, 255) where the label is -1, transparent elsewhere;
// widened to three pixels when thick is set (the full-size picture).
cv::Mat contourImageOfLabels(const cv::Mat& labels, bool thick);

class BlurLevelMap {
 public:
  explicit BlurLevelMap(const std::atomic<bool>& stop) : stop_(stop) {}

  // Builds the map at workingWidth x workingHeight from a watershed's labels (32-bit, 1..count regions, -1
  // boundaries) and the seed markers as they were before the watershed (8-bit, 2-6). Both have the same size:
  // the working size (small) or the photo's, in which case they are resampled first.
  void build(const cv::Mat& labels, const cv::Mat& markers, int count, int workingWidth, int workingHeight);

  // Radius map at the photo's size: level k gives k x strength pixels (level 5 a fifth more), at most 255.
  // Leaves out untouched while there is no map. out holds width x height bytes.
  void fullRadiusMap(int strength, unsigned char* out, int width, int height) const;
  // The map itself resampled to width x height (a level means that many pixels of an image reduced by the
  // strength). Leaves out untouched while there is no map.
  void smallRadiusMap(unsigned char* out, int width, int height) const;

  // A new photo: the old map does not belong to it.
  void clear();
  // A copy of the map (empty while there is none).
  cv::Mat levels() const;

 private:
  using RegionLevels = std::map<int, std::vector<int>>;
  void fill(const cv::Mat& labels, RegionLevels& regions, const cv::Mat& markers, int count);
  void levelsOfMixedRegion(int label, const cv::Mat& labels, const cv::Mat& markers, cv::Mat& levels) const;
  void replace(cv::Mat levels);

  const std::atomic<bool>& stop_;
  mutable std::mutex mutex_;  // guards levels_
  cv::Mat levels_;            // 8UC1, working size; empty until the first build
};

}  // namespace plugin
