#include "matting/OneCut.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace matting {

namespace {

// Squared colour distance over channels 0-2 of two pixels.
inline int colourDistance2(const uchar* p, const uchar* q) {
  int d0 = p[0] - q[0], d1 = p[1] - q[1], d2 = p[2] - q[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

inline const uchar* pixelAt(const cv::Mat& image, int r, int c) {
  return image.ptr<uchar>(r) + static_cast<size_t>(c) * image.elemSize();
}

[[noreturn]] void badArgument(const char* message, const char* function, int line) {
  cv::error(cv::Error::StsBadArg, message, function, __FILE__, line);
  std::abort();  // cv::error throws
}

}  // namespace

void stopOneCut() { g_bStopOneCut.store(true, std::memory_order_relaxed); }

void getBinPerPixel(cv::Mat& binPerPixel, const cv::Mat& image, int binsPerChannel, int& usedBins) {
  CV_Assert(image.depth() == CV_8U && image.channels() >= 3);
  CV_Assert(binPerPixel.type() == CV_32FC1 && binPerPixel.size() == image.size());
  const int n = binsPerChannel;
  std::vector<int> table(static_cast<size_t>(n) * n * n, -1);
  int next = 0;
  for (int r = 0; r < image.rows; ++r) {
    float* out = binPerPixel.ptr<float>(r);
    for (int c = 0; c < image.cols; ++c) {
      const uchar* p = pixelAt(image, r, c);
      int q0 = static_cast<int>(std::floor(p[0] * 0.00390625 * n));
      int q1 = static_cast<int>(std::floor(p[1] * 0.00390625 * n));
      int q2 = static_cast<int>(std::floor(p[2] * 0.00390625 * n));
      int& bin = table[static_cast<size_t>(q2) * n * n + static_cast<size_t>(q1) * n + q0];
      if (bin == -1) bin = next++;
      out[c] = static_cast<float>(bin);
    }
  }
  double maxBin = 0.0;
  if (!binPerPixel.empty()) cv::minMaxLoc(binPerPixel, nullptr, &maxBin);
  usedBins = static_cast<int>(maxBin) + 1;
}

void getEdgeVariance(const cv::Mat& image, int radius, float& variance) {
  float sum = 0.0f;
  int count = 0;
  for (int r = 0; r < image.rows; ++r) {
    for (int c = 0; c < image.cols; ++c) {
      const uchar* p = pixelAt(image, r, c);
      bool pixelDone = false;
      for (int dy = -radius; dy <= radius && !pixelDone; ++dy) {
        if (r + dy < 0 || r + dy >= image.rows) {
          pixelDone = true;  // the remaining offsets of this pixel are skipped
          break;
        }
        for (int dx = 0; dx <= radius; ++dx) {
          if (c + dx >= image.cols) break;
          if (dx == 0 && (dy == 0 || dy == 1 || dy == radius)) continue;
          sum += static_cast<float>(colourDistance2(p, pixelAt(image, r + dy, c + dx)));
          ++count;
        }
      }
    }
  }
  variance = sum / static_cast<float>(count);
}

int getl1penalty(const cv::Mat& binPerPixel, const cv::Mat& mask, int usedBins) {
  std::vector<int> subject(static_cast<size_t>(usedBins), 0), background(static_cast<size_t>(usedBins), 0);
  for (int r = 0; r < binPerPixel.rows; ++r) {
    const float* bins = binPerPixel.ptr<float>(r);
    const uchar* labels = mask.ptr<uchar>(r);
    for (int c = 0; c < binPerPixel.cols; ++c) {
      int b = static_cast<int>(bins[c]);
      if (b < 0 || b >= usedBins) continue;
      if (labels[c] & 0xFD)
        ++subject[static_cast<size_t>(b)];
      else
        ++background[static_cast<size_t>(b)];
    }
  }
  int penalty = 0;
  for (int b = 0; b < usedBins; ++b) penalty += std::min(subject[static_cast<size_t>(b)], background[static_cast<size_t>(b)]);
  return penalty;
}

namespace {

// The pair and bin edges in the order the graph gets them: for each pixel, rows then columns, its pairs with the
// neighbours above and to the right (within the radius), then its bin. edge(p, q, w) for each; false (and no
// edge) when the variance cannot weigh them: a flat photo has variance 0, a photo of one row none at all (not a
// number).
template <typename Edge>
bool forEachEdge(const cv::Mat& image, const cv::Mat& mask, const cv::Mat& binPerPixel, cv::Rect rect, int usedBins,
                 float edgeVariance, float smoothWeight, float l1Weight, int radius, Edge&& edge) {
  if (!(edgeVariance > 0.0f)) return false;
  const int penalty = getl1penalty(binPerPixel, mask, usedBins);
  const int weightL1 = penalty > 0
      ? static_cast<int>(static_cast<float>(rect.width * rect.height) / static_cast<float>(penalty) * l1Weight)
      : 0;
  const int pixels = image.rows * image.cols;
  for (int r = 0; r < image.rows; ++r) {
    const float* bins = binPerPixel.ptr<float>(r);
    for (int c = 0; c < image.cols; ++c) {
      const int p = r * image.cols + c;
      const uchar* colour = pixelAt(image, r, c);
      for (int dy = -radius; dy <= radius; ++dy) {
        if (r + dy < 0 || r + dy >= image.rows) continue;
        for (int dx = 0; dx <= radius; ++dx) {
          if (c + dx >= image.cols) continue;
          if (dx == 0 && dy >= 0) continue;
          if (dx * dx + dy * dy > radius * radius) continue;
          const float d2 = static_cast<float>(colourDistance2(colour, pixelAt(image, r + dy, c + dx)));
          const int w = static_cast<int>(std::exp(-d2 / (2.0f * edgeVariance)) * smoothWeight /
                                         std::sqrt(static_cast<float>(dx * dx + dy * dy)));
          edge(p, (r + dy) * image.cols + c + dx, w);
        }
      }
      edge(p, pixels + static_cast<int>(bins[c]), weightL1);
    }
  }
  return true;
}

}  // namespace

int addSmoothnessAndL1SeparationTerm(OneCutGraph* graph, const cv::Mat& image, const cv::Mat& mask,
                                     const cv::Mat& binPerPixel, cv::Rect rect, int usedBins, float edgeVariance,
                                     float smoothWeight, float l1Weight, int radius) {
  const bool weighed = forEachEdge(image, mask, binPerPixel, rect, usedBins, edgeVariance, smoothWeight, l1Weight,
                                   radius, [graph](int p, int q, int w) { graph->add_edge(p, q, w, w); });
  return weighed ? 0 : -1;
}

int addWeights(OneCutGraph* graph, const cv::Mat& image, const cv::Mat& mask) {
  for (int r = 0; r < image.rows; ++r) {
    const uchar* labels = mask.ptr<uchar>(r);
    for (int c = 0; c < image.cols; ++c) {
      const int node = r * image.cols + c;
      if (labels[c] == cv::GC_BGD)
        graph->add_tweights(node, 0, INT_MAX);
      else if (labels[c] == cv::GC_FGD)
        graph->add_tweights(node, INT_MAX, 0);
      else
        graph->add_tweights(node, 1, 0);
    }
  }
  return 0;
}

void checkMask(const cv::Mat& image, const cv::Mat& mask) {
  if (mask.empty()) badArgument("mask is empty", "checkMask", __LINE__);
  if (mask.type() != CV_8UC1) badArgument("mask must have CV_8UC1 type", "checkMask", __LINE__);
  if (mask.cols != image.cols || mask.rows != image.rows)
    badArgument("mask must have as many rows and cols as img", "checkMask", __LINE__);
  for (int r = 0; r < mask.rows; ++r) {
    const uchar* labels = mask.ptr<uchar>(r);
    for (int c = 0; c < mask.cols; ++c)
      if (labels[c] > cv::GC_PR_FGD)
        badArgument("mask element value must be equelGC_BGD or GC_FGD or GC_PR_BGD or GC_PR_FGD", "checkMask",
                    __LINE__);
  }
}

namespace {

// The checks of oneCut; the image and the mask as matrices (the mask by reference, so that writing it writes
// the caller's matrix).
void checkInputs(const cv::Mat& image, const cv::Mat& mask, const cv::Mat& binPerPixel) {
  if (image.empty()) badArgument("image is empty", "oneCut", __LINE__);
  if (image.depth() != CV_8U || image.channels() < 3) badArgument("image must have CV_8UC3 type", "oneCut", __LINE__);
  checkMask(image, mask);
  if (binPerPixel.type() != CV_32FC1 || binPerPixel.size() != image.size())
    badArgument("binPerPixel must be CV_32FC1 of the image's size", "oneCut", __LINE__);
}

// The pixels the marks and the rectangle fix: a background label ties a pixel to the sink and a subject label to
// the source with a capacity no cut can afford, so those pixels never change side. The cut is built with them
// merged into their terminal: an edge from a free node to a fixed pixel becomes part of the free node's terminal
// capacity on that side, and edges between two fixed pixels drop out. The minimum cuts of that smaller graph are
// exactly those of the whole one, and every maximum flow leaves the same nodes able to reach the sink, so the
// labels read back (the sink's side, everything else the subject) are the same pixel for pixel. Most of the photo
// lies outside the rectangle, and the colour bins lose most of their edges: the flow has far less to search.
enum class Fixed : unsigned char { No, ToSource, ToSink };

inline Fixed fixedBy(uchar label) {
  return label == cv::GC_BGD ? Fixed::ToSink : label == cv::GC_FGD ? Fixed::ToSource : Fixed::No;
}

// Terminal capacities gathered for the free nodes (64-bit: a colour bin can gather thousands of edges).
struct MergedTerminals {
  std::vector<long long> source, sink;

  void addEdge(OneCutGraph& graph, int p, Fixed pSide, int q, Fixed qSide, int capacity) {
    if (pSide == Fixed::No && qSide == Fixed::No)
      graph.add_edge(p, q, capacity, capacity);
    else if (pSide == Fixed::No)
      (qSide == Fixed::ToSource ? source : sink)[static_cast<size_t>(p)] += capacity;
    else if (qSide == Fixed::No)
      (pSide == Fixed::ToSource ? source : sink)[static_cast<size_t>(q)] += capacity;
  }
};

void buildMergedGraph(OneCutGraph& graph, const cv::Mat& image, const cv::Mat& mask, const cv::Mat& binPerPixel,
                      cv::Rect rect, int usedBins, float edgeVariance, float smoothWeight, float l1Weight,
                      int radius) {
  const int pixels = image.rows * image.cols;
  const int nodes = pixels + usedBins;
  graph.add_node(nodes);
  MergedTerminals merged{std::vector<long long>(static_cast<size_t>(nodes), 0),
                         std::vector<long long>(static_cast<size_t>(nodes), 0)};
  // The pair and bin edges as the whole graph has them (none for a flat photo).
  forEachEdge(image, mask, binPerPixel, rect, usedBins, edgeVariance, smoothWeight, l1Weight, radius,
              [&](int p, int q, int w) {
                const auto sideOf = [&](int node) {
                  return node < pixels ? fixedBy(mask.ptr<uchar>(node / image.cols)[node % image.cols]) : Fixed::No;
                };
                merged.addEdge(graph, p, sideOf(p), q, sideOf(q), w);
              });
  // A probable label's own tie to the source.
  for (int r = 0; r < image.rows; ++r) {
    const uchar* labels = mask.ptr<uchar>(r);
    for (int c = 0; c < image.cols; ++c)
      if (fixedBy(labels[c]) == Fixed::No) merged.source[static_cast<size_t>(r * image.cols + c)] += 1;
  }
  // Opposite capacities cancel (the flow straight through the node counts for nothing here); what is left beyond
  // the largest int could never be used up, as no cut of the photo costs that much.
  for (int node = 0; node < nodes; ++node) {
    const long long net = merged.source[static_cast<size_t>(node)] - merged.sink[static_cast<size_t>(node)];
    const int capacity = static_cast<int>(std::min<long long>(net < 0 ? -net : net, INT_MAX));
    if (net > 0)
      graph.add_tweights(node, capacity, 0);
    else if (net < 0)
      graph.add_tweights(node, 0, capacity);
  }
}

void cutOn(OneCutGraph& graph, const cv::Mat& image, cv::Mat& mask, const cv::Mat& binPerPixel, int usedBins,
           float edgeVariance, cv::Rect rect, float smoothWeight, float l1Weight, int radius) {
  buildMergedGraph(graph, image, mask, binPerPixel, rect, usedBins, edgeVariance, smoothWeight, l1Weight, radius);
  graph.maxflow();

  for (int r = 0; r < image.rows; ++r) {
    uchar* labels = mask.ptr<uchar>(r);
    const int first = r * image.cols;
    for (int c = 0; c < image.cols; ++c) {
      const Fixed side = fixedBy(labels[c]);
      labels[c] = side == Fixed::No ? graph.what_segment(first + c, OneCutGraph::SOURCE) == OneCutGraph::SOURCE
                                    : side == Fixed::ToSource;
    }
  }
}

}  // namespace

void oneCut(cv::InputArray imageArray, cv::InputOutputArray maskArray, cv::Mat binPerPixel, int usedBins,
            float edgeVariance, cv::Rect rect, float smoothWeight, float l1Weight, int radius) {
  g_bStopOneCut.store(false, std::memory_order_relaxed);
  cv::Mat image = imageArray.getMat();
  cv::Mat& mask = maskArray.getMatRef();
  checkInputs(image, mask, binPerPixel);
  const int pixels = image.rows * image.cols;
  OneCutGraph graph(pixels + usedBins, pixels * 12);
  cutOn(graph, image, mask, binPerPixel, usedBins, edgeVariance, rect, smoothWeight, l1Weight, radius);
}

void oneCut(cv::InputArray imageArray, cv::InputOutputArray maskArray, cv::Mat binPerPixel, int usedBins,
            float edgeVariance, cv::Rect rect, float smoothWeight, float l1Weight, int radius, OneCutGraph& graph) {
  g_bStopOneCut.store(false, std::memory_order_relaxed);
  cv::Mat image = imageArray.getMat();
  cv::Mat& mask = maskArray.getMatRef();
  checkInputs(image, mask, binPerPixel);
  graph.reset();
  cutOn(graph, image, mask, binPerPixel, usedBins, edgeVariance, rect, smoothWeight, l1Weight, radius);
}

}  // namespace matting
