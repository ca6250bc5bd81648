/*
 * Turns painted level marks into a map of blur levels and resamples that map into radii.
 * seedMarkersFromLevelLayer encodes the marks as seeds; build takes them together with the
 * watershed's labels, lists the marks found in each region and passes the lists to fill. There,
 * regions with one mark value are set directly, the others go through levelsOfMixedRegion, and the
 * boundaries follow last because they average finished region pixels. The passes work on a local
 * matrix, and replace swaps it in under the mutex, so the lock is not held during the long loops.
 */
#include "plugin/BlurLevelMap.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "matting/KDTree.h"
#include "matting/SharedMatting.h"

namespace plugin {

namespace {

// Relaxed order says nothing about other memory, so the result may serve to stop early but not to
// conclude that data written before the flag is visible.
bool raised(const std::atomic<bool>& stop) { return stop.load(std::memory_order_relaxed); }

// Level 5 is the farthest background: it blurs a fifth more than its share of the strength.
int radiusOfLevel(int level, int strength) {
  // With strength 10, level 4 gives 40 and level 5 gives 60 instead of 50. With strength 45, level
  // 5 would give 270 and is held at 255.
  double r = level == 5 ? std::trunc(level * strength * 1.2) : static_cast<double>(level) * strength;
  // A radius beyond a byte would wrap round to a small one; the largest radius is the sound answer.
  return static_cast<int>(std::clamp(r, 0.0, 255.0));
}

}  // namespace

int markLevelOfRed(unsigned char red) {
  // The xor gives 255 - red, and adding 0.5 before truncating rounds to the nearest level: red 255
  // is level 0, 204 is 1, 127 is 3 (2.51 rounded) and 0 is 5.
  return static_cast<int>(std::trunc(((red ^ 255) * 5) / 255.0 + 0.5));
}

cv::Mat seedMarkersFromLevelLayer(const unsigned char* rgba, int width, int height, const std::atomic<bool>& stop) {
  cv::Mat markers(height, width, CV_8UC1, cv::Scalar(0));
  if (!rgba || width <= 0 || height <= 0) return markers;
  auto red = [&](int x, int y) {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return rgba[(static_cast<size_t>(y) * width + x) * 4];
  };
  for (int y = 0; y < height; ++y) {
    if (raised(stop)) return cv::Mat();
    // Row 0 of the layer is the bottom one, so it goes to the last matrix row.
    unsigned char* row = markers.ptr<unsigned char>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = rgba + (static_cast<size_t>(y) * width + x) * 4;
      if (p[3] == 0) continue;
      const unsigned char r = p[0];
      // Coordinates are clamped, so a pixel on the image edge is compared with itself there and
      // passes this test.
      if (r != red(x + 1, y) && r != red(x - 1, y) && r != red(x, y + 1) && r != red(x, y - 1)) continue;
      const int v = markLevelOfRed(r);
      // Levels 1-5 are stored as 2-6, which leaves 0 to mean unmarked; readers subtract 1 to get
      // the level back.
      if (v > 0) row[x] = static_cast<unsigned char>(v + 1);
    }
  }
  return markers;
}

cv::Mat contourImageOfLabels(const cv::Mat& labels, bool thick) {
  cv::Mat image(labels.rows, labels.cols, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  for (int y = 0; y < labels.rows; ++y) {
    const int* l = labels.ptr<int>(y);
    cv::Vec4b* p = image.ptr<cv::Vec4b>(y);
    for (int x = 0; x < labels.cols; ++x)
      if (l[x] == -1) p[x] = cv::Vec4b(255, 255, 0, 255);
  }
  // The empty kernel stands for a 3x3 one. Dilation takes the maximum of each channel, and as only
  // yellow and all-zero pixels occur, the widened line has no mixed colours.
  if (thick && !image.empty())
    cv::dilate(image, image, cv::Mat(), cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar::all(0));
  return image;
}

void BlurLevelMap::build(const cv::Mat& labels, const cv::Mat& markers, int count, int workingWidth,
                         int workingHeight) {
  if (raised(stop_)) return;
  // The loops below read rows through typed pointers and use the same x and y for both matrices,
  // so other types or unequal sizes must not get past here.
  if (labels.type() != CV_32SC1 || markers.type() != CV_8UC1 || labels.size() != markers.size()) return;
  if (workingWidth <= 0 || workingHeight <= 0) return;

  RegionLevels regions;
  for (int y = 0; y < labels.rows; ++y) {
    if (raised(stop_)) break;
    const int* l = labels.ptr<int>(y);
    const unsigned char* m = markers.ptr<unsigned char>(y);
    for (int x = 0; x < labels.cols; ++x) {
      if (m[x] == 0 || l[x] < 1 || l[x] > count) continue;
      // Each list holds the distinct marker values of one region, still as level + 1; its length
      // later decides between the direct fill and the nearest-edge search.
      std::vector<int>& list = regions[l[x]];
      if (std::find(list.begin(), list.end(), m[x]) == list.end()) list.push_back(m[x]);
    }
  }
  // Without a single usable mark the whole picture counts as farthest background, level 5.
  if (regions.empty()) {
    replace(cv::Mat(workingHeight, workingWidth, CV_8UC1, cv::Scalar(5)));
    return;
  }
  if (labels.rows == workingHeight && labels.cols == workingWidth) {
    fill(labels, regions, markers, count);
    return;
  }
  // The per-pixel passes run at the working size whatever size the watershed ran at.
  cv::Mat smallLabels(workingHeight, workingWidth, CV_32SC1);
  cv::Mat smallMarkers(workingHeight, workingWidth, CV_8UC1);
  // The lists were gathered before this reduction, so a region with one level keeps it even if its
  // marks vanish at the smaller size.
  matting::SharedMatting::resizeMask(labels, smallLabels);
  matting::SharedMatting::resizeMask(markers, smallMarkers);
  fill(smallLabels, regions, smallMarkers, count);
}

void BlurLevelMap::fill(const cv::Mat& labels, RegionLevels& regions, const cv::Mat& markers, int count) {
  if (raised(stop_)) return;
  const int w = labels.cols;
  const int h = labels.rows;
  cv::Mat levels(h, w, CV_8UC1, cv::Scalar(4));

  for (int y = 0; y < h && !raised(stop_); ++y) {
    const int* l = labels.ptr<int>(y);
    unsigned char* out = levels.ptr<unsigned char>(y);
    for (int x = 0; x < w; ++x) {
      if (l[x] < 1 || l[x] > count) continue;
      // For a region without marks the lookup adds an empty list. The next loop then hands that
      // region to levelsOfMixedRegion, which leaves it at the initial level 4 when it finds no
      // mark edge.
      const std::vector<int>& list = regions[l[x]];
      if (list.size() == 1) out[x] = static_cast<unsigned char>(list[0] - 1);
    }
  }
  for (const auto& [label, list] : regions) {
    if (raised(stop_)) break;
    if (list.size() != 1) levelsOfMixedRegion(label, labels, markers, levels);
  }
  // Boundary pixels take the mean of the region pixels three steps away; only region pixels are read, so the
  // result does not depend on the scan order.
  for (int y = 0; y < h && !raised(stop_); ++y) {
    const int* l = labels.ptr<int>(y);
    for (int x = 0; x < w; ++x) {
      if (l[x] != -1) continue;
      // Three steps lead clear of a thin outline. At the image edge the clamped point may be on
      // the boundary itself and is then left out of the mean.
      const cv::Point around[4] = {{std::min(x + 3, w - 1), y}, {std::max(x - 3, 0), y},
                                   {x, std::min(y + 3, h - 1)}, {x, std::max(y - 3, 0)}};
      int sum = 0;
      int n = 0;
      for (const cv::Point& p : around) {
        if (labels.at<int>(p) == -1) continue;
        sum += levels.at<unsigned char>(p);
        ++n;
      }
      // The division rounds down: neighbours of 2, 2, 5 and 5 give 14 / 4 = 3. With no region
      // pixel around, the initial 4 stays.
      if (n != 0) levels.at<unsigned char>(y, x) = static_cast<unsigned char>(sum / n);
    }
  }
  // Replicated edges: a constant border would count as a neighbour of the largest level and push every edge
  // pixel of the photo to the strongest blur.
  if (!raised(stop_))
    cv::dilate(levels, levels, cv::Mat::ones(3, 3, CV_8UC1), cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
  replace(std::move(levels));
}

void BlurLevelMap::levelsOfMixedRegion(int label, const cv::Mat& labels, const cv::Mat& markers,
                                       cv::Mat& levels) const {
  if (raised(stop_)) return;
  const int w = labels.cols;
  const int h = labels.rows;
  auto unmarked = [&](int x, int y) {
    // Nothing outside the image is read: the image edge is not a mark edge.
    return x >= 0 && x < w && y >= 0 && y < h && markers.at<unsigned char>(y, x) == 0;
  };
  std::vector<int> edge;
  for (int y = 0; y < h; ++y) {
    if (raised(stop_)) break;
    for (int x = 0; x < w; ++x) {
      if (labels.at<int>(y, x) != label || markers.at<unsigned char>(y, x) < 2) continue;
      // Rim pixels are enough for the search: from inside a mark, a step towards an unmarked pixel
      // is still on the mark and nearer, so the rim is reached first. This keeps the tree small.
      if (unmarked(x - 1, y) || unmarked(x + 1, y) || unmarked(x, y - 1) || unmarked(x, y + 1)) {
        edge.push_back(x);
        edge.push_back(y);
      }
    }
  }
  if (edge.empty()) return;

  const int n = static_cast<int>(edge.size() / 2);
  KDTree2::ExamplarSet points;
  points.create(n, 2);
  // The flat list holds x, y pairs, hence n is half its size. The query must use the same order,
  // and the result is read back with nearest[1] as the row.
  points.readData(edge.data(), static_cast<int>(edge.size()));
  KDTree2::KDTree2 tree;
  // Built over every mark edge of the region: it gives way to a stop, and a tree cut short is not queried.
  tree.create(points, [this] { return raised(stop_); });
  if (raised(stop_)) {
    tree.destroy();
    return;
  }
  KDTree2::_Examplar query(2);
  for (int y = 0; y < h; ++y) {
    if (raised(stop_)) break;
    for (int x = 0; x < w; ++x) {
      if (labels.at<int>(y, x) != label) continue;
      const int own = markers.at<unsigned char>(y, x);
      int mark = own;
      // A marked pixel keeps its own mark, so only unmarked ones pay for a tree search.
      if (own == 0) {
        query[0] = x;
        query[1] = y;
        const KDTree2::_Examplar nearest = tree.findNearest(query).first;
        mark = markers.at<unsigned char>(static_cast<int>(nearest[1]), static_cast<int>(nearest[0]));
      }
      levels.at<unsigned char>(y, x) = static_cast<unsigned char>(std::max(mark - 1, 0));
    }
  }
  tree.destroy();
}

void BlurLevelMap::fullRadiusMap(int strength, unsigned char* out, int width, int height) const {
  if (!out || width <= 0 || height <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (levels_.empty()) return;
  cv::Mat radii(levels_.size(), CV_8UC1);
  for (int y = 0; y < levels_.rows; ++y)
    for (int x = 0; x < levels_.cols; ++x)
      radii.at<unsigned char>(y, x) =
          static_cast<unsigned char>(radiusOfLevel(levels_.at<unsigned char>(y, x), strength));
  // The matrix is only a header over the caller's bytes, without row padding, so what is written
  // to target lands in out.
  cv::Mat target(height, width, CV_8UC1, out);
  matting::SharedMatting::resizeMask(radii, width, height, target, 0);
}

void BlurLevelMap::smallRadiusMap(unsigned char* out, int width, int height) const {
  if (!out || width <= 0 || height <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (levels_.empty()) return;
  cv::Mat target(height, width, CV_8UC1, out);
  matting::SharedMatting::resizeMask(levels_, width, height, target, 0);
}

void BlurLevelMap::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  levels_.release();
}

cv::Mat BlurLevelMap::levels() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A deep copy, because a plain cv::Mat copy would share its pixels with levels_ outside the
  // lock.
  return levels_.clone();
}

void BlurLevelMap::replace(cv::Mat levels) {
  std::lock_guard<std::mutex> lock(mutex_);
  levels_ = std::move(levels);
}

}  // namespace plugin
