/*
 * Blurs a photo's background on the GPU or the CPU. Each pass checks its inputs, chooses a path
 * and logs it; a GPU pass that yields nothing without having been stopped is followed by a CPU
 * one. The renderer's facts are shared by all threads under a mutex, while filter contexts belong
 * to single threads. The stop flag is polled between steps, and a stopped GPU pass gives an empty
 * picture.
 */
#include "kits/gpufilter/BackgroundBlur.h"

#include "kits/gpufilter/BlurPath.h"
#include "kits/gpufilter/CpuBackgroundBlur.h"
#include "kits/gpufilter/FilterContext.h"
#include "kits/gpufilter/PictureSource.h"
#include "kits/gpufilter/ThreeInputBlurFilter.h"

#include <mutex>
#include <optional>

namespace gpufilter {
namespace {

bool stopped(const std::atomic<bool>& stop) { return stop.load(std::memory_order_acquire); }

// Both other pictures must match the photo's size, since the radius rows are later read by the
// photo's width and height without further checks.
bool inputsAgree(const cv::Mat& photo, const cv::Mat& radius, const cv::Mat& matte) {
  return !photo.empty() && photo.type() == CV_8UC4 && radius.type() == CV_8UC1 && matte.type() == CV_8UC4 &&
         radius.size() == photo.size() && matte.size() == photo.size();
}

// The renderer is the same for every context of the process: the first pass that needs to know asks its own
// thread's filter context, and every later pass takes that answer.
RendererFacts rendererFacts() {
  static std::mutex factsMutex;  // guards facts
  static std::optional<RendererFacts> facts;
  // Held during the first query too, so that threads arriving together wait for one answer instead
  // of each asking.
  std::lock_guard<std::mutex> lock(factsMutex);
  if (!facts) {
    RendererFacts found;
    if (const FilterContext* context = FilterContext::current()) {
      found.contextMade = true;
      found.renderer = context->renderer();
      found.softwareDevice = context->softwareDevice();
    }
    // Stored even when no context could be had, so later passes do not try again.
    facts = found;
  }
  return *facts;
}

BlurPathChoice choosePathForThisPass() {
  const std::optional<BlurPath> forced = forcedBlurPath();
  // A forced CPU path needs no facts, so it returns before any context is asked for.
  if (forced == BlurPath::Cpu) return chooseBlurPath(forced, RendererFacts());
  // Read before rendererFacts, which may give this thread a context; one that was there earlier
  // must not be released below.
  const bool hadContext = FilterContext::existsOnThisThread();
  BlurPathChoice choice = chooseBlurPath(forced, rendererFacts());
  // A context made only to learn the renderer is not kept on a thread that blurs on the CPU.
  if (choice.path == BlurPath::Cpu && !hadContext) FilterContext::releaseForThisThread();
  return choice;
}

}  // namespace

cv::Mat blurBackground(const cv::Mat& photo, const cv::Mat& radius, const cv::Mat& matte,
                       const std::atomic<bool>& stop) {
  if (!inputsAgree(photo, radius, matte) || stopped(stop)) return cv::Mat();
  BlurPathChoice choice = choosePathForThisPass();
  logBlurPath(choice);
  if (choice.path == BlurPath::Gpu) {
    cv::Mat result = blurBackgroundOnGpu(photo, radius, matte, stop);
    // An empty result means failure only if nobody asked to stop; after a stop the CPU pass would
    // be wasted work.
    if (!result.empty() || stopped(stop)) return result;
    logBlurPath({BlurPath::Cpu, "the GPU pass failed"});
  }
  return blurBackgroundOnCpu(photo, radius, matte, &stop);
}

cv::Mat blurBackgroundOnGpu(const cv::Mat& photo, const cv::Mat& radius, const cv::Mat& matte,
                            const std::atomic<bool>& stop) {
  // The context is asked for last, so bad inputs or an early stop do not cost one.
  if (!inputsAgree(photo, radius, matte) || stopped(stop) || FilterContext::current() == nullptr) return cv::Mat();
  const int w = photo.cols;
  const int h = photo.rows;
  ThreeInputBlurFilter filter;
  if (!filter.isValid()) return cv::Mat();
  // One pixel's step in texture coordinates: a photo 400 wide gives 0.0025.
  filter.setTexelWidth(1.0f / float(w));
  filter.setTexelHeight(1.0f / float(h));
  if (stopped(stop)) return cv::Mat();
  // Declared after the filter, so the sources that were handed its address are destroyed before
  // it.
  PictureSource photoSource(photo);
  photoSource.addTarget(&filter, 0);

  cv::Mat radiusPicture(h, w, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  for (int y = 0; y < h; ++y) {
    if (stopped(stop)) return cv::Mat();
    const uint8_t* src = radius.ptr<uint8_t>(y);
    uint8_t* dst = radiusPicture.ptr<uint8_t>(y);
    // The radius travels in the fourth byte of each pixel and the other three stay 0: the radius
    // at x = 2 lands in byte 11.
    for (int x = 0; x < w; ++x) dst[x * 4 + 3] = src[x];
  }
  PictureSource radiusSource(radiusPicture);
  PictureSource matteSource(matte);
  if (!photoSource.isValid() || !radiusSource.isValid() || !matteSource.isValid()) return cv::Mat();
  radiusSource.addTarget(&filter, 1);
  radiusSource.processImage();
  if (stopped(stop)) return cv::Mat();
  matteSource.addTarget(&filter, 2);
  matteSource.processImage();
  if (stopped(stop)) return cv::Mat();
  // Requested just before the photo, the last of the three inputs, is processed; the result is
  // then read from the filter's framebuffer.
  filter.useNextFrameForImageCapture();
  photoSource.processImage();
  cv::Mat result = filter.imageFromCurrentFramebuffer();
  // A picture finished after the stop is dropped, so the caller sees the same empty result as from
  // an earlier stop.
  if (stopped(stop)) return cv::Mat();
  return result;
}

}  // namespace gpufilter
