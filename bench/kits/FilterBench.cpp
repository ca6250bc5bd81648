// The background blur on the GPU (llvmpipe when headless) against the CPU blur, its CPU reference and an OpenCV
// baseline of the same radii, at the fast-pass and full sizes of a 1472 x 981 photo; and the subject filters at
// full size.
#include "bench/kits/DiscBankBlur.h"
#include "kits/coreimage/CIFilter.h"
#include "kits/gpufilter/BackgroundBlur.h"
#include "kits/gpufilter/CpuBackgroundBlur.h"
#include "kits/gpufilter/FilterContext.h"
#include "kits/gpufilter/ThreeInputBlurFilter.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>


namespace {

struct Scene {
  cv::Mat photo, radius, matte;
};

// A subject disc (matte 255 with a soft edge) on a textured background whose radius grows with the distance
// from the subject, in the plug-in's levels' range.
Scene makeScene(int width, int height) {
  Scene s;
  cv::RNG rng(1);
  s.photo.create(height, width, CV_8UC4);
  rng.fill(s.photo, cv::RNG::UNIFORM, 0, 256);
  cv::GaussianBlur(s.photo, s.photo, cv::Size(0, 0), 2.0);
  s.photo.reshape(1, int(s.photo.total())).col(3).setTo(255);
  s.radius.create(height, width, CV_8UC1);
  s.matte = cv::Mat::zeros(height, width, CV_8UC4);
  const double cx = width * 0.45, cy = height * 0.55, r0 = height * 0.3;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double d = std::hypot(x - cx, y - cy);
      s.matte.at<cv::Vec4b>(y, x)[3] = uint8_t(std::clamp((r0 + 3 - d) / 6 * 255, 0.0, 255.0));
      s.radius.at<uint8_t>(y, x) = uint8_t(std::clamp((d - r0) / r0 * 40.0 * width / 1472.0, 0.0, 60.0));
    }
  }
  return s;
}

const Scene& scene(int width) {
  static const Scene fast = makeScene(736, 490);
  static const Scene full = makeScene(1472, 981);
  return width == 736 ? fast : full;
}

void BM_BlurGpu(benchmark::State& state) {
  const Scene& s = scene(int(state.range(0)));
  if (gpufilter::FilterContext::current() == nullptr) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  std::atomic<bool> stop{false};
  for (auto _ : state) benchmark::DoNotOptimize(gpufilter::blurBackgroundOnGpu(s.photo, s.radius, s.matte, stop));
}

void BM_BlurCpu(benchmark::State& state) {
  const Scene& s = scene(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(gpufilter::blurBackgroundOnCpu(s.photo, s.radius, s.matte));
}

void BM_BlurCpuReference(benchmark::State& state) {
  const Scene& s = scene(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(gpufilter::blurOnCpu(s.photo, s.radius, s.matte));
}

// One disc cv::filter2D per distinct radius over the matte-weighted photo (and the weights), picked per pixel.
void BM_BlurDiscBank(benchmark::State& state) {
  const Scene& s = scene(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(benchblur::discBankBlur(s.photo, s.radius, s.matte));
}

void BM_SharpenSubject(benchmark::State& state) {
  const Scene& s = scene(1472);
  const auto image = coreimage::CIImage::withPremultipliedRGBA(s.photo.data, s.photo.cols, s.photo.rows, s.photo.step);
  for (auto _ : state) {
    auto filter = coreimage::CIFilter::filterWithName("CISharpenLuminance");
    filter->setInputImage(image);
    benchmark::DoNotOptimize(filter->outputImage());
  }
}

// The slowest subject filter a caller can ask for: any radius beyond the filter's range (1e6 once ran for
// minutes) is held to the largest one.
void BM_UnsharpSubjectAtTheLargestRadius(benchmark::State& state) {
  const Scene& s = scene(1472);
  const auto image = coreimage::CIImage::withPremultipliedRGBA(s.photo.data, s.photo.cols, s.photo.rows, s.photo.step);
  for (auto _ : state) {
    auto filter = coreimage::CIFilter::filterWithName("CIUnsharpMask");
    filter->setInputImage(image);
    filter->setValue("inputRadius", 1e6f);
    benchmark::DoNotOptimize(filter->outputImage());
  }
}

BENCHMARK(BM_BlurGpu)->Arg(736)->Arg(1472)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlurCpu)->Arg(736)->Arg(1472)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlurCpuReference)->Arg(736)->Arg(1472)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlurDiscBank)->Arg(736)->Arg(1472)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SharpenSubject)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnsharpSubjectAtTheLargestRadius)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
