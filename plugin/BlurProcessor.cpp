#include "plugin/BlurProcessor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "kits/appkit/MainThread.h"
#include "kits/appkit/NotificationCenter.h"
#include "kits/appkit/Trace.h"
#include "matting/SharedMatting.h"
#include "plugin/WatershedStep.h"

namespace plugin {

namespace {

const char* statusOf(int code) {
  switch (code) {
    case 1: case 2: case 5: case 8: case 9: case 10: case 11:
      return "Image processing is in progress...";
    case 3:
      return "Detailed processing...";
    case 4: case 6: case 7:
      return "Fine processing is in progress...";
    default:
      return nullptr;
  }
}

// A trimap from an RGBA picture of one: first byte set = background, else second byte set = subject, else
// unknown. flip: the picture's rows run the other way round from the trimap's.
std::vector<unsigned char> trimapOf(const unsigned char* rgba, int w, int h, bool flip, const std::atomic<bool>& stop) {
  std::vector<unsigned char> trimap(size_t(w) * h, 128);
  if (!rgba) return trimap;
  for (int r = 0; r < h && !stop; ++r) {
    const unsigned char* src = rgba + size_t(r) * w * 4;
    unsigned char* dst = &trimap[size_t(flip ? h - 1 - r : r) * w];
    for (int x = 0; x < w; ++x) dst[x] = src[x * 4] ? 0 : src[x * 4 + 1] ? 255 : 128;
  }
  return trimap;
}

}  // namespace

BlurProcessor::BlurProcessor(CommandSource* source, ResultViews* views)
    : source_(source),
      views_(views),
      full_(newMatting(false)),
      low_(newMatting(true)),
      alive_(std::make_shared<BlurProcessor*>(this)),
      worker_([this](const Command& c) { dispatch(c); },
              [this](bool stop) {
                stop_ = stop;
                if (low_) low_->stopThread(stop);
                if (full_) full_->stopThread(stop);
                if (views_) views_->stopThread(stop);
              }) {}

BlurProcessor::~BlurProcessor() {
  worker_.shutdown();
  *alive_ = nullptr;  // hand-offs still queued to the main thread find nobody
}

std::unique_ptr<matting::SharedMatting> BlurProcessor::newMatting(bool lowResolution) {
  (void)lowResolution;  // both report through the same two callbacks; neither posts status texts
  return std::make_unique<matting::SharedMatting>(
      [this](const cv::Mat& result) { handMatte(result); },
      [this](std::vector<unsigned char> rgba, int w, int h) { handTrimapMask(std::move(rgba), w, h); });
}

PreparedPhoto::PreparedPhoto() = default;
PreparedPhoto::~PreparedPhoto() = default;

std::unique_ptr<PreparedPhoto> BlurProcessor::preparePhoto(const unsigned char* rgba, int width, int height) {
  if (!rgba || width <= 0 || height <= 0) return nullptr;
  auto photo = std::make_unique<PreparedPhoto>();
  photo->full = newMatting(false);
  photo->low = newMatting(true);
  photo->width = width;
  photo->height = height;
  if (photo->full->loadImageWithBuffer(rgba, width, height, 4) != 0) return nullptr;
  if (photo->low->loadSmallImageWithBuffer(rgba, width, height, 4) != 0) return nullptr;
  if (photo->full->setImageBuffer(rgba, width, height, 4) != 0 || photo->low->setImageBuffer(rgba, width, height, 4) != 0)
    return nullptr;
  return photo;
}

void BlurProcessor::commitPhoto(std::unique_ptr<PreparedPhoto> photo) {
  worker_.cancelAndWait();
  // Results of earlier commands still on their way to the main thread belong to the old photo.
  worker_.stop();
  if (!photo) return;
  full_ = std::move(photo->full);
  low_ = std::move(photo->low);
  pendingPixels_.reset();
  takeUpPhoto(photo->width, photo->height);
}

void BlurProcessor::commitPhotoToPrepare(std::shared_ptr<const std::vector<unsigned char>> rgba, int width,
                                         int height) {
  worker_.cancelAndWait();
  worker_.stop();
  if (!rgba || width <= 0 || height <= 0 || rgba->size() < size_t(width) * height * 4) return;
  // The previous photo's objects stay until then: nothing runs on them, as no command is queued before the
  // new ones are made.
  pendingPixels_ = std::move(rgba);
  takeUpPhoto(width, height);
}

void BlurProcessor::prepareCommittedPhoto() {
  if (!pendingPixels_) return;
  const std::shared_ptr<const std::vector<unsigned char>> pixels = std::move(pendingPixels_);
  pendingPixels_.reset();
  appkit::traceMark("matting-prepare");
  std::unique_ptr<PreparedPhoto> photo = preparePhoto(pixels->data(), imageWidth_, imageHeight_);
  appkit::traceMark("matting-prepared");
  if (!photo) {
    // Pixels checked on commit are always taken; should the objects refuse them, no command works on them.
    std::fprintf(stderr, "background blur: the matting cannot take the photo\n");
    photoLoaded_ = false;
    return;
  }
  full_ = std::move(photo->full);
  low_ = std::move(photo->low);
}

void BlurProcessor::takeUpPhoto(int width, int height) {
  imageWidth_ = width;
  imageHeight_ = height;
  smallWidth_ = width;
  smallHeight_ = height;
  matting::SharedMatting::resetImageSize(smallWidth_, smallHeight_);
  photoLoaded_ = true;
  // Nothing of the previous photo may be read against this one.
  levels_.clear();
  trimapMask_.reset();
  trimapMaskWidth_ = trimapMaskHeight_ = 0;
  segmentationOwed_ = false;
  if (views_) views_->setContour(nullptr);
}

int BlurProcessor::setPhoto(const unsigned char* rgba, int width, int height) {
  worker_.cancelAndWait();
  worker_.stop();
  // Loaded into new objects first: a photo that cannot be taken leaves the previous one working.
  auto photo = preparePhoto(rgba, width, height);
  if (!photo) return -1;
  commitPhoto(std::move(photo));
  return 0;
}

std::shared_ptr<const CommandInputs> BlurProcessor::capture(int code) const {
  auto in = std::make_shared<CommandInputs>();
  if (source_) *in = source_->captureInputs(code);
  in->photoLoaded = photoLoaded_;
  in->imageWidth = imageWidth_;
  in->imageHeight = imageHeight_;
  in->smallWidth = smallWidth_;
  in->smallHeight = smallHeight_;
  in->trimapMask = trimapMask_;
  in->trimapMaskWidth = trimapMaskWidth_;
  in->trimapMaskHeight = trimapMaskHeight_;
  if (in->boundWidth <= 0 || in->boundHeight <= 0) {
    in->boundLeft = in->boundTop = 0;
    in->boundWidth = imageWidth_;
    in->boundHeight = imageHeight_;
  }
  return in;
}

void BlurProcessor::queueCommand(int code) {
  // The worker is idle until a photo committed to be prepared has its matting objects: none was queued since.
  prepareCommittedPhoto();
  auto inputs = capture(code);
  appkit::traceMark("captured", code);
  worker_.stopAndQueue(code, std::move(inputs));
}
void BlurProcessor::changeRectangleSegmentMask() { queueCommand(0); }
void BlurProcessor::grabCutWithScribble() {
  segmentationOwed_ = true;
  queueCommand(views_ && views_->imageCutAlgorithm() == 2 ? 5 : 1);
}
void BlurProcessor::sharedMatting(bool fast) { queueCommand(fast ? 2 : 3); }
void BlurProcessor::watershedSegmentation(bool fast) { queueCommand(fast ? 8 : 6); }
void BlurProcessor::blurBackground(bool fast) { queueCommand(fast ? 9 : 7); }
void BlurProcessor::blurBackgroundSmallAndBig() {
  if (!photoLoaded_) return;
  if (segmentationOwed_) {
    grabCutWithScribble();
  } else {
    queueCommand(10);
  }
}
void BlurProcessor::watershedSegmentAndBlur() {
  if (segmentationOwed_ && photoLoaded_) {
    grabCutWithScribble();
  } else {
    queueCommand(11);
  }
}

void BlurProcessor::postStatus(const std::string& text) {
  appkit::NotificationCenter::defaultCenter().post(kStatusNotification, this, {{"text", text}});
}

void BlurProcessor::dispatch(const Command& command) {
  running_ = command.serial;
  segmenting_ = command.code == 0 || command.code == 1 || command.code == 5;
  segmentMatte_.reset();
  segmentMask_.reset();
  appkit::traceMark("start", command.code);
  if (observer_) observer_(command.code, true);
  try {
    if (const char* status = statusOf(command.code)) postStatus(status);
    runSteps(command);
  } catch (...) {
    // The matting and OpenCV code may throw on inputs they cannot take: the command ends, queueing nothing.
  }
  postStatus("");
  appkit::traceMark("end", command.code);
  if (observer_) observer_(command.code, false);
}

void BlurProcessor::runSteps(const Command& command) {
  const CommandInputs& in = *command.inputs;
  auto next = [&](int code) {
    if (!stop_) worker_.queueSuccessor(code, command.inputs);
  };
  switch (command.code) {
    case 0:
      grabCutWithRect(in);
      handSegmentation();
      break;
    case 1:
    case 5:
      segmentScribbles(in, command.code == 5 ? 2 : 1);
      handSegmentation();
      break;
    case 2:
      matteFromTrimap(in, true, false);
      next(3);
      break;
    case 3: matteFromTrimap(in, false, false); break;
    case 4:
      matteFromTrimap(in, false, true);
      next(6);
      break;
    case 6:
      watershedLevels(command, false);
      next(7);
      break;
    case 7: previewBlur(false); break;
    case 8:
      watershedLevels(command, true);
      next(9);
      break;
    case 9:
      previewBlur(true);
      if (in.blurMode == 2) next(6);
      else if (in.blurMode == 1) next(4);
      break;
    case 10:
      previewBlur(true);
      next(7);
      break;
    case 11:
      watershedLevels(command, true);
      if (!stop_) previewBlur(true);
      if (!stop_) watershedLevels(command, false);
      if (views_) next(7);
      break;
    default: break;
  }
}

void BlurProcessor::grabCutWithRect(const CommandInputs& in) {
  if (!in.photoLoaded || stop_) return;
  low_->grabCutInRect(int(in.markerX), int(in.markerY), int(in.markerWidth), int(in.markerHeight));
}

void BlurProcessor::segmentScribbles(const CommandInputs& in, int algorithm) {
  if (!in.photoLoaded || stop_) return;
  // The segmentation reads one byte for every photo pixel: unmarked (3) wherever the layer copy does not reach.
  const int w = in.imageWidth;
  const int h = in.imageHeight;
  std::vector<unsigned char> mask(size_t(w) * h, 3);
  if (in.scribbleLayer && in.scribbleLayer->size() >= size_t(in.boundWidth) * in.boundHeight * 4) {
    const int rows = std::min(h, in.boundHeight);
    const int cols = std::min(w, in.boundWidth);
    // On the preview's path: the rows are shared out among OpenCV's threads.
    cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range& part) {
      for (int r = part.start; r < part.end && !stop_; ++r) {
        const unsigned char* src = in.scribbleLayer->data() + size_t(r) * in.boundWidth * 4;
        unsigned char* dst = &mask[size_t(h - 1 - r) * w];
        for (int x = 0; x < cols; ++x) {
          const unsigned char* p = src + x * 4;
          dst[x] = p[0] >= 240 ? 1 : p[3] != 0 ? 0 : 3;
        }
      }
    });
  }
  if (stop_) return;
  low_->changeGrabCutScibbleBuffer(int(in.markerX), int(in.markerY), int(in.markerWidth), int(in.markerHeight),
                                   mask.data(), w, h, algorithm);
}

void BlurProcessor::matteFromTrimap(const CommandInputs& in, bool fast, bool fromMask) {
  if (!in.photoLoaded || stop_) return;
  const int w = in.imageWidth;
  const int h = in.imageHeight;
  const unsigned char* source = nullptr;
  if (fromMask) {
    // A mask of another photo's size would be read past its end.
    if (!in.trimapMask || in.trimapMaskWidth != w || in.trimapMaskHeight != h ||
        in.trimapMask->size() < size_t(w) * h * 4)
      return;
    source = in.trimapMask->data();
  }
  // Without a trimap layer (there is none after an import) the whole trimap is unknown.
  std::vector<unsigned char> trimap = trimapOf(source, w, h, false, stop_);
  if (stop_) return;
  if (fast) {
    low_->loadTrimapWithLowResolution(trimap.data(), w, h, 1);
    low_->solveAlpha();
  } else {
    full_->loadTrimap(trimap.data(), w, h, 1);
    full_->solveAlpha();
  }
}

void BlurProcessor::watershedLevels(const Command& command, bool fast) {
  const CommandInputs& in = *command.inputs;
  if (!in.photoLoaded || stop_) return;
  // The level layer copy covers the photo's rectangle; without one (or of another size) no level is marked.
  std::vector<unsigned char> blank;
  const unsigned char* layer = nullptr;
  if (in.levelLayer && in.boundWidth == in.imageWidth && in.boundHeight == in.imageHeight &&
      in.levelLayer->size() >= size_t(in.imageWidth) * in.imageHeight * 4) {
    layer = in.levelLayer->data();
  } else {
    blank.assign(size_t(in.imageWidth) * in.imageHeight * 4, 0);
    layer = blank.data();
  }
  WatershedInput step{layer, in.imageWidth, in.imageHeight, in.smallWidth, in.smallHeight};
  cv::Mat contour = runWatershedStep(fast ? *low_ : *full_, step, fast, levels_, stop_);
  if (fast || contour.empty() || stop_ || !views_) return;
  auto image = std::make_shared<const cv::Mat>(std::move(contour));
  const std::uint64_t serial = command.serial;
  std::weak_ptr<BlurProcessor*> alive = alive_;
  appkit::runOnMainThread(
      [alive, serial, image] {
        auto self = alive.lock();
        if (!self || !*self || (*self)->worker_.wasStopped(serial)) return;
        (*self)->views_->setContour(image);
      },
      false);
}

void BlurProcessor::previewBlur(bool fast) {
  if (stop_ || !views_) return;
  views_->blurBackground(fast, levels_);
}

void BlurProcessor::handMatte(const cv::Mat& result) {
  if (stop_ || !views_ || result.empty() || result.type() != CV_8UC4) return;
  // The view gets pixels of its own: the matting object reuses its result at the next run.
  auto image = std::make_shared<cv::Mat>();
  cv::cvtColor(result, *image, cv::COLOR_BGRA2RGBA);
  if (segmenting_) {
    segmentMatte_ = std::move(image);
    return;
  }
  const std::uint64_t serial = running_;
  std::shared_ptr<const cv::Mat> shown = image;
  std::weak_ptr<BlurProcessor*> alive = alive_;
  appkit::runOnMainThread(
      [alive, serial, shown] {
        auto self = alive.lock();
        if (!self || !*self || (*self)->worker_.wasStopped(serial)) return;
        appkit::traceMark("matte-handed");
        (*self)->views_->setMatte(shown);
      },
      true);
}

void BlurProcessor::handTrimapMask(std::vector<unsigned char> rgba, int width, int height) {
  if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * height * 4) return;
  auto mask = std::make_shared<const std::vector<unsigned char>>(std::move(rgba));
  if (segmenting_) {
    segmentMask_ = std::move(mask);
    segmentMaskWidth_ = width;
    segmentMaskHeight_ = height;
    return;
  }
  const std::uint64_t serial = running_;
  std::weak_ptr<BlurProcessor*> alive = alive_;
  appkit::runOnMainThread(
      [alive, serial, mask, width, height] {
        auto self = alive.lock();
        if (self && *self) (*self)->keepTrimapMask(serial, mask, width, height);
      },
      false);
}

void BlurProcessor::handSegmentation() {
  if (!segmentMatte_ && !segmentMask_) return;
  // One pass of the main loop takes both, without holding the worker: the matte first, so that the chain the
  // mask starts blurs under it, then the mask, which queues that chain at once. Work the new matte schedules
  // on the main thread (its subject filter) comes after, beside the chain rather than before it.
  const std::uint64_t serial = running_;
  std::shared_ptr<const cv::Mat> matte = std::move(segmentMatte_);
  PixelBlock mask = std::move(segmentMask_);
  const int width = segmentMaskWidth_, height = segmentMaskHeight_;
  std::weak_ptr<BlurProcessor*> alive = alive_;
  appkit::runOnMainThread(
      [alive, serial, matte, mask, width, height] {
        auto self = alive.lock();
        if (!self || !*self) return;
        appkit::traceMark("segmentation-handed");
        if (matte && !(*self)->worker_.wasStopped(serial)) (*self)->views_->setMatte(matte);
        if (mask) (*self)->keepTrimapMask(serial, mask, width, height);
      },
      false);
}

void BlurProcessor::keepTrimapMask(std::uint64_t serial, PixelBlock mask, int width, int height) {
  // The mask of a photo that has been replaced since is of no use.
  if (width != imageWidth_ || height != imageHeight_) return;
  trimapMask_ = std::move(mask);
  trimapMaskWidth_ = width;
  trimapMaskHeight_ = height;
  // Kept even when the user has started something else since; only the chain does not go on, and a stopped
  // segmentation is still owed.
  if (worker_.wasStopped(serial)) return;
  segmentationOwed_ = false;
  watershedSegmentation(true);
}

}  // namespace plugin
