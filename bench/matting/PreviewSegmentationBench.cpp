// The preview's segmentation step on the real photographs with the marks a user would draw
// (tests/matting/RealPhotoMarks.h), on a low-resolution matting object loaded as the plug-in's worker loads it,
// and where its time goes. Each figure is the median of the iterations (ms), after one untimed run on the same
// object (the worker's objects have run before a user's second mark):
//   total_ms   the whole scribble front end (marks, OneCut, trimap, matting, cut-out, trimap picture)
//   marks_ms   the marker rectangle and the marks into the label mask
//   cut_ms     the OneCut segmentation (its graph built, the flow, the labels read back)
//   whole_ms   the same cut on the whole graph (every pixel a node, fixed ones too), for comparison
//   matte_ms   the trimap loaded and matted, with the full-size cut-out handed to the display callback
//   picture_ms the full-size trimap picture handed to the trimap callback
// Run it on two cores (taskset) as the goals are set for; OpenCV and the matting use the cores they are given.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "matting/MaxFlowGraph.h"
#include "matting/OneCut.h"
#include "matting/SharedMatting.h"
#include "tests/matting/MattingFixtures.h"
#include "tests/matting/RealPhotoMarks.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWorkingWidth = 1472;
constexpr int kBrush = 14;

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_PreviewSegmentation(benchmark::State& state) {
  const matting_test::RealPhoto& photo = matting_test::realPhotos().at(size_t(state.range(0)));
  const cv::Mat decoded = cv::imread(matting_test::realPhotoPath(photo), cv::IMREAD_COLOR);
  if (decoded.empty()) return state.SkipWithError("the photo cannot be read");
  const cv::Mat bgr = matting_test::enlargedTo(decoded, kWorkingWidth);
  const int w = bgr.cols, h = bgr.rows;
  const std::vector<unsigned char> rgba = matting_test::rgbaBottomUp(bgr);
  const std::vector<unsigned char> marks =
      matting_test::scribbleBytes(matting_test::placedMarks(photo, w, h), w, h, kBrush);
  const cv::Rect marker(w / 6, h / 6, 2 * w / 3, 2 * h / 3);  // the marker rectangle after an import

  std::vector<unsigned char> picture;
  matting::SharedMatting low([](const cv::Mat&) {},
                             [&](std::vector<unsigned char> p, int, int) { picture = std::move(p); });
  low.loadSmallImageWithBuffer(rgba.data(), w, h, 4);
  low.setImageBuffer(rgba.data(), w, h, 4);
  const auto segment = [&] {
    low.changeGrabCutScibbleBuffer(marker.x, marker.y, marker.width, marker.height, marks.data(), w, h, 2);
  };
  segment();

  // The same work step by step, on the object's own working image, bins and masks.
  const cv::Mat image = low.workingImage();
  cv::Mat bins(image.size(), CV_32FC1);
  int usedBins = 0;
  float variance = 0;
  matting::getBinPerPixel(bins, image, 64, usedBins);
  matting::getEdgeVariance(image, 1, variance);
  const int pixels = image.rows * image.cols;
  matting::OneCutGraph graph(pixels + usedBins, pixels * 12), whole(pixels + usedBins, pixels * 12);

  std::vector<double> total, marking, cutting, wholeCutting, matting, picturing;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    segment();
    total.push_back(msSince(t0));

    const float s = float(h) / float(low.height());
    t0 = Clock::now();
    const cv::Rect rect = low.setRectInMask({int(marker.x / s), int(marker.y / s), int(marker.width / s),
                                             int(marker.height / s)});
    low.changeMask(marks.data(), w, h);
    marking.push_back(msSince(t0));
    cv::Mat labels = low.labelMask().clone();

    t0 = Clock::now();
    matting::oneCut(image, labels, bins, usedBins, variance, rect, 20.0f, 1.0f, 1, graph);
    cutting.push_back(msSince(t0));
    labels = low.labelMask().clone();
    t0 = Clock::now();
    whole.reset();
    whole.add_node(pixels + usedBins);
    matting::addSmoothnessAndL1SeparationTerm(&whole, image, labels, bins, rect, usedBins, variance, 20.0f, 1.0f, 1);
    matting::addWeights(&whole, image, labels);
    whole.maxflow();
    for (int i = 0; i < pixels; ++i)
      labels.data[i] = whole.what_segment(i, matting::OneCutGraph::SOURCE) == matting::OneCutGraph::SOURCE;
    wholeCutting.push_back(msSince(t0));

    cv::Mat binary = low.binaryMask().clone();
    t0 = Clock::now();
    low.loadTrimapWithLowResolution(binary.data, binary.cols, binary.rows, 1);
    low.solveAlpha();
    matting.push_back(msSince(t0));
    t0 = Clock::now();
    low.trimapMask();
    picturing.push_back(msSince(t0));
    benchmark::DoNotOptimize(picture.data());
  }
  state.counters["total_ms"] = median(total);
  state.counters["marks_ms"] = median(marking);
  state.counters["cut_ms"] = median(cutting);
  state.counters["whole_ms"] = median(wholeCutting);
  state.counters["matte_ms"] = median(matting);
  state.counters["picture_ms"] = median(picturing);
  state.counters["bins"] = usedBins;
  state.SetLabel(std::string(photo.name) + " " + std::to_string(image.cols) + "x" + std::to_string(image.rows));
}
BENCHMARK(BM_PreviewSegmentation)->ArgName("photo")->DenseRange(0, 2)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
