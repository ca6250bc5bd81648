// Quality and speed of the matting chain on a synthetic photo whose subject and soft alpha edge are known,
// with scribbles like a user's (a few strokes inside the subject, a few outside) inside the plug-in's default
// marker rectangle (the central two thirds of the photo).
//
//  - segmentation at the working size (as the plug-in runs it): OneCut against OpenCV's GrabCut (5 iterations,
//    mask initialised from the same rectangle and scribbles); counter IoU = intersection over union of the
//    subject, scaled up to the photo, with the true subject (alpha >= 0.5);
//  - matting: the low-resolution chain (scribbles -> OneCut -> trimap -> shared matting at the working size,
//    the preview) and the full-size pass on the trimap picture it hands over (as the plug-in's fine pass);
//    counters SAD (sum of |alpha error|, alpha in 0..1, in thousands) and MSE (alpha in 0..1) against the true
//    alpha at full size, and SAD_work / MSE_work against the true alpha reduced to the working size.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "matting/OneCut.h"
#include "matting/SharedMatting.h"
#include "bench/matting/MattingScene.h"
#include "tests/matting/MattingFixtures.h"

namespace {

using matting::SharedMatting;
using mattingbench::kHeight;
using mattingbench::kWidth;
using mattingbench::Scene;
using mattingbench::scene;

double iou(const cv::Mat& a, const cv::Mat& b) {
  const double inter = cv::countNonZero(a & b), uni = cv::countNonZero(a | b);
  return uni > 0 ? inter / uni : 1.0;
}

// The rectangle and scribbles in a working-size GrabCut label mask, as the scribble front end prepares it.
cv::Mat labelMask(cv::Size working, cv::Rect& rect) {
  const Scene& s = scene();
  const float f = static_cast<float>(kHeight) / working.height;
  cv::Mat mask(working, CV_8UC1, cv::Scalar(cv::GC_BGD));
  rect = cv::Rect(static_cast<int>(s.markerRect.x / f), static_cast<int>(s.markerRect.y / f),
                  static_cast<int>(s.markerRect.width / f), static_cast<int>(s.markerRect.height / f)) &
         cv::Rect(0, 0, working.width - 1, working.height - 1);
  mask(rect).setTo(cv::GC_PR_FGD);
  cv::Mat marks(kHeight, kWidth, CV_8UC1, const_cast<unsigned char*>(s.scribbles.data())), small(working, CV_8UC1);
  SharedMatting::resizeMask(marks, small);
  mask.setTo(cv::GC_FGD, small == 1);
  mask.setTo(cv::GC_BGD, small == 0);
  return mask;
}

cv::Mat workingImage(cv::Size& working) {
  int w = kWidth, h = kHeight;
  SharedMatting::resetImageSize(w, h);
  working = cv::Size(w, h);
  cv::Mat small;
  cv::resize(scene().bgr, small, working, 0, 0, cv::INTER_LINEAR);
  return small;
}

double subjectIoU(const cv::Mat& workingSubject) {
  cv::Mat up;
  cv::resize(workingSubject, up, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_LINEAR);
  if (std::getenv("MATTING_BENCH_DEBUG")) {
    cv::Mat fp = (up >= 128) & ~scene().subject, fn = ~(up >= 128) & scene().subject;
    cv::Rect a = cv::boundingRect(fp), b = cv::boundingRect(fn);
    std::fprintf(stderr, "false subject %d px in (%d,%d %dx%d), missed subject %d px in (%d,%d %dx%d)\n",
                 cv::countNonZero(fp), a.x, a.y, a.width, a.height, cv::countNonZero(fn), b.x, b.y, b.width, b.height);
  }
  return iou(up >= 128, scene().subject);
}

void BM_Segmentation_OneCut(benchmark::State& state) {
  cv::Size working;
  cv::Mat image = workingImage(working);
  cv::Mat bins(working, CV_32FC1);
  int usedBins = 0;
  float variance = 0;
  matting::getBinPerPixel(bins, image, 64, usedBins);
  matting::getEdgeVariance(image, 1, variance);
  cv::Mat mask;
  for (auto _ : state) {
    cv::Rect rect;
    mask = labelMask(working, rect);
    matting::oneCut(image, mask, bins, usedBins, variance, rect, 20.0f, 1.0f, 1);
  }
  state.counters["IoU"] = subjectIoU(mask * 255);
  state.SetLabel(std::to_string(working.width) + "x" + std::to_string(working.height));
}

void BM_Segmentation_GrabCut5(benchmark::State& state) {
  cv::Size working;
  cv::Mat image = workingImage(working);
  cv::Mat mask;
  for (auto _ : state) {
    cv::Rect rect;
    mask = labelMask(working, rect);
    cv::Mat bgd, fgd;
    cv::grabCut(image, mask, rect, bgd, fgd, 5, cv::GC_INIT_WITH_MASK);
  }
  state.counters["IoU"] = subjectIoU(((mask & 1) != 0));
  state.SetLabel(std::to_string(working.width) + "x" + std::to_string(working.height));
}

struct AlphaError {
  double sad;  // thousands
  double mse;
};

AlphaError alphaError(const cv::Mat& matte8u, const cv::Mat& truth) {
  cv::Mat estimate;
  matte8u.convertTo(estimate, CV_32FC1, 1.0 / 255.0);
  cv::Mat diff = cv::abs(estimate - truth);
  return {cv::sum(diff)[0] / 1000.0, cv::sum(diff.mul(diff))[0] / static_cast<double>(truth.total())};
}

void reportMatte(benchmark::State& state, const cv::Mat& matte) {
  cv::Mat full = matte;
  if (matte.size() != scene().alpha.size()) {
    cv::Mat truthSmall;
    cv::resize(scene().alpha, truthSmall, matte.size(), 0, 0, cv::INTER_AREA);
    AlphaError w = alphaError(matte, truthSmall);
    state.counters["SAD_work"] = w.sad;
    state.counters["MSE_work"] = w.mse;
    cv::resize(matte, full, scene().alpha.size(), 0, 0, cv::INTER_LINEAR);
  }
  AlphaError e = alphaError(full, scene().alpha);
  state.counters["SAD"] = e.sad;
  state.counters["MSE"] = e.mse;
  state.SetLabel(std::to_string(matte.cols) + "x" + std::to_string(matte.rows));
}

// The preview: scribbles -> OneCut -> trimap -> matte, on the low-resolution object (trimap picture included).
void BM_Matting_Preview(benchmark::State& state) {
  const Scene& s = scene();
  SharedMatting low([](const cv::Mat&) {}, [](std::vector<unsigned char>, int, int) {});
  low.loadSmallImageWithBuffer(s.rgbaBottomUp.data(), kWidth, kHeight, 4);
  low.setImageBuffer(s.rgbaBottomUp.data(), kWidth, kHeight, 4);
  for (auto _ : state)
    low.changeGrabCutScibbleBuffer(s.markerRect.x, s.markerRect.y, s.markerRect.width, s.markerRect.height,
                                   s.scribbles.data(), kWidth, kHeight, 2);
  reportMatte(state, low.matte());
}

// The fine pass: the full-size object mats the trimap picture that the preview handed over.
void BM_Matting_FullSize(benchmark::State& state) {
  const Scene& s = scene();
  std::vector<unsigned char> picture;
  SharedMatting low([](const cv::Mat&) {},
                    [&](std::vector<unsigned char> rgba, int, int) { picture = std::move(rgba); });
  low.loadSmallImageWithBuffer(s.rgbaBottomUp.data(), kWidth, kHeight, 4);
  low.setImageBuffer(s.rgbaBottomUp.data(), kWidth, kHeight, 4);
  low.changeGrabCutScibbleBuffer(s.markerRect.x, s.markerRect.y, s.markerRect.width, s.markerRect.height,
                                 s.scribbles.data(), kWidth, kHeight, 2);
  std::vector<unsigned char> trimap(static_cast<size_t>(kWidth) * kHeight);
  for (size_t i = 0; i < trimap.size(); ++i)
    trimap[i] = picture[i * 4] ? 0 : (picture[i * 4 + 1] ? 255 : 128);

  SharedMatting full([](const cv::Mat&) {}, nullptr);
  full.loadImageWithBuffer(s.rgbaBottomUp.data(), kWidth, kHeight, 4);
  full.setImageBuffer(s.rgbaBottomUp.data(), kWidth, kHeight, 4);
  for (auto _ : state) {
    full.loadTrimap(trimap.data(), kWidth, kHeight, 1);
    full.solveAlpha();
  }
  reportMatte(state, full.matte());
  state.counters["unknown_px"] =
      static_cast<double>(std::count(trimap.begin(), trimap.end(), static_cast<unsigned char>(128)));
}

// The matting alone, at full size, on a trimap with a band of 8 px each side of the true edge (no segmentation
// error): what the shared sampling itself achieves.
void BM_Matting_FullSize_TrueBand(benchmark::State& state) {
  const Scene& s = scene();
  cv::Mat fg = s.alpha >= 0.999f, bg = s.alpha <= 0.001f, fgCore, bgCore;
  cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(17, 17));
  cv::erode(fg, fgCore, kernel);
  cv::erode(bg, bgCore, kernel);
  cv::Mat trimap(s.alpha.size(), CV_8UC1, cv::Scalar(128));
  trimap.setTo(255, fgCore);
  trimap.setTo(0, bgCore);
  SharedMatting full([](const cv::Mat&) {}, nullptr);
  full.loadImageWithBuffer(s.rgbaBottomUp.data(), kWidth, kHeight, 4);
  full.setImageBuffer(s.rgbaBottomUp.data(), kWidth, kHeight, 4);
  for (auto _ : state) {
    full.loadTrimap(trimap.data, kWidth, kHeight, 1);
    full.solveAlpha();
  }
  reportMatte(state, full.matte());
  state.counters["unknown_px"] = cv::countNonZero(trimap == 128);
}

BENCHMARK(BM_Segmentation_OneCut)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Segmentation_GrabCut5)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Matting_Preview)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Matting_FullSize)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Matting_FullSize_TrueBand)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
