// The preview's picture of one layer at a zoom: a 1472 x 981 photo whose place on screen is zoom times its size,
// centred on a 1280 x 800 view, scaled again for every iteration (as after each move of the zoomed photo).
// Counters: kept_MB, the picture the layer keeps; peak_MB, how far the process's peak memory rose over the run.
// Manual time is one scaling. Zoom 0.33 shrinks the photo to a third (area averaging). BM_WholeLayerAtZoom
// scales the whole layer to its place, as the preview did before it scaled only the part on screen (past the
// toolkit's largest picture, 32767 pixels a side, it fails).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>

#include <opencv2/core.hpp>

#include "plugin/PreviewLayer.h"

namespace {

double peakMB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

void BM_LayerAtZoom(benchmark::State& state) {
  const double zoom = state.range(0) / 100.0;
  auto photo = std::make_shared<cv::Mat>(981, 1472, CV_8UC4);
  cv::randu(*photo, cv::Scalar::all(0), cv::Scalar::all(256));
  std::shared_ptr<const cv::Mat> shown = photo;
  const plugin::DeviceRect view{0, 0, 1280, 800};
  const int w = int(1472 * zoom), h = int(981 * zoom);
  const double before = peakMB();
  plugin::LayerPicture layer;
  int shift = 0;
  for (auto _ : state) {
    // A place one pixel off the last one: the picture is made again.
    const plugin::DeviceRect place{640 - w / 2 + (shift++ % 2), 400 - h / 2, w, h};
    const auto t0 = std::chrono::steady_clock::now();
    cairo_surface_t* s = layer.get(shown, place, view);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (!s || cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return state.SkipWithError("no picture");
  }
  state.counters["kept_MB"] = cairo_image_surface_get_stride(layer.surface()) *
                              double(cairo_image_surface_get_height(layer.surface())) / (1024 * 1024);
  state.counters["peak_MB"] = peakMB() - before;
}
BENCHMARK(BM_LayerAtZoom)->ArgName("zoom_pct")->Arg(33)->Arg(100)->Arg(400)->Arg(800)->Arg(3200)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_WholeLayerAtZoom(benchmark::State& state) {
  const double zoom = state.range(0) / 100.0;
  cv::Mat photo(981, 1472, CV_8UC4);
  cv::randu(photo, cv::Scalar::all(0), cv::Scalar::all(256));
  const double before = peakMB();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    cairo_surface_t* s = plugin::scaledLayerSurface(photo, int(1472 * zoom), int(981 * zoom));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
    if (ok)
      state.counters["kept_MB"] = cairo_image_surface_get_stride(s) * double(cairo_image_surface_get_height(s)) /
                                  (1024 * 1024);
    cairo_surface_destroy(s);
    if (!ok) return state.SkipWithError("past the toolkit's largest picture");
  }
  state.counters["peak_MB"] = peakMB() - before;
}
BENCHMARK(BM_WholeLayerAtZoom)->ArgName("zoom_pct")->Arg(100)->Arg(400)->Arg(800)->Arg(3200)->UseManualTime()
    ->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
