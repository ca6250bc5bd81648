#pragma once
// The scribble view's processing side: the two matting objects (the photo at full size and a reduced working
// copy), the blur-level map, the newest trimap mask and the worker that runs the command chains on them.
//
// Commands (codes 0-11) and what each queues when it ends unstopped:
//   0 grab cut in the marker rectangle; 1/5 segmentation of the scribbles (GrabCut/OneCut), whose trimap mask,
//   once kept on the main thread, queues 8; 2 low-resolution matte from the trimap layer -> 3; 3 full matte;
//   4 full matte from the kept mask -> 6; 6 full watershed levels -> 7; 7 full blur; 8 low-resolution watershed
//   levels -> 9; 9 low-resolution blur -> 6 (blur mode 2) or 4 (mode 1); 10 low-resolution blur -> 7;
//   11 low-resolution levels, blur and full levels -> 7.
// Each command posts "refreshInfoStatus" with its status text when it starts and "" when it ends (user info
// "text"), on the worker. The queueing operations run on the main thread and capture the document there; results
// reach the views on the main thread, and none of a command stopped before it could hand them over.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plugin/BlurLevelMap.h"
#include "plugin/CommandInputs.h"
#include "plugin/ProcessingWorker.h"

namespace matting {
class SharedMatting;
}

namespace plugin {

// A photo loaded into new matting objects, not yet in use (see BlurProcessor::preparePhoto).
struct PreparedPhoto {
  PreparedPhoto();
  ~PreparedPhoto();
  std::unique_ptr<matting::SharedMatting> full;
  std::unique_ptr<matting::SharedMatting> low;
  int width = 0;
  int height = 0;
};

class BlurProcessor {
 public:
  // Told on the worker when a command starts (started true) and when it has ended.
  using CommandObserver = std::function<void(int code, bool started)>;

  // Both may be null (no document: nothing captured; no views: the blurs are skipped). Not owned.
  BlurProcessor(CommandSource* source, ResultViews* views);
  ~BlurProcessor();  // stops, joins; nothing queued earlier reaches the views afterwards
  BlurProcessor(const BlurProcessor&) = delete;
  BlurProcessor& operator=(const BlurProcessor&) = delete;

  // Main thread. Loads a photo (RGBA, bottom row first) into fresh matting objects after the running command
  // has ended. On failure everything stays as it was and -1 is returned; on success the level map, the kept
  // mask and the region outlines of the previous photo are dropped.
  int setPhoto(const unsigned char* rgba, int width, int height);
  // The two halves of setPhoto, for a caller with more to check between them: preparePhoto loads the photo
  // into new matting objects and changes nothing (null when they cannot take it); commitPhoto waits for the
  // running command and puts them in place.
  std::unique_ptr<PreparedPhoto> preparePhoto(const unsigned char* rgba, int width, int height);
  void commitPhoto(std::unique_ptr<PreparedPhoto> photo);
  // commitPhoto for a photo whose matting objects are made only when the first command is queued: a photo
  // opened shows before its preparation (a third of a second for a large one) holds up the main thread. The
  // pixels (RGBA, bottom row first) must be non-empty and width x height; they are kept until then.
  void commitPhotoToPrepare(std::shared_ptr<const std::vector<unsigned char>> rgba, int width, int height);
  // Whether a committed photo still waits for its matting objects (main thread).
  bool preparationPending() const { return pendingPixels_ != nullptr; }
  // Set once, before the first command is queued.
  void setCommandObserver(CommandObserver observer) { observer_ = std::move(observer); }

  // ---- queueing operations (main thread) ----
  void changeRectangleSegmentMask();                 // 0
  void grabCutWithScribble();                        // 5 with OneCut, otherwise 1
  void sharedMatting(bool fast);                     // 2 / 3
  void watershedSegmentation(bool fast);             // 8 / 6
  void blurBackground(bool fast);                    // 9 / 7
  // While the segmentation last asked for has not come back (stopped before its hand-off, as a blur type or
  // strength chosen meanwhile stops it), these two queue it again instead: its chain runs the levels and both
  // blurs after it, and the subject is not left unsegmented until the next mark.
  void blurBackgroundSmallAndBig();                  // 10, only with a photo
  void watershedSegmentAndBlur();                    // 11
  void queueCommand(int code);                       // any code, stopping first
  void stopCutOutImageThread() { worker_.stop(); }
  // Main thread: the region outlines go (the level marks were cleared).
  void dropContour() {
    if (views_) views_->setContour(nullptr);
  }
  void cancelCutOutImageThread() { worker_.cancelAndWait(); }
  bool isEndThreadStatus() const { return worker_.isIdle(); }

  bool photoLoaded() const { return photoLoaded_; }
  const BlurLevelMap& levelMap() const { return levels_; }
  // The newest trimap mask (main thread).
  PixelBlock keptTrimapMask() const { return trimapMask_; }
  // True from a segmentation's queueing until its mask is kept without a stop since (main thread).
  bool segmentationOwed() const { return segmentationOwed_; }

  static constexpr const char* kStatusNotification = "refreshInfoStatus";

 private:
  std::shared_ptr<const CommandInputs> capture(int code) const;
  void dispatch(const Command& command);
  void runSteps(const Command& command);
  void postStatus(const std::string& text);

  // steps (worker)
  void grabCutWithRect(const CommandInputs& in);
  void segmentScribbles(const CommandInputs& in, int algorithm);
  void matteFromTrimap(const CommandInputs& in, bool fast, bool fromMask);
  void watershedLevels(const Command& command, bool fast);
  void previewBlur(bool fast);

  // hand-offs (worker -> main)
  void handMatte(const cv::Mat& result);
  void handTrimapMask(std::vector<unsigned char> rgba, int width, int height);
  // At the end of a segmentation: its matte and its trimap mask go over together (worker).
  void handSegmentation();
  void keepTrimapMask(std::uint64_t serial, PixelBlock mask, int width, int height);
  std::unique_ptr<matting::SharedMatting> newMatting(bool lowResolution);
  // The state every committed photo starts with (main thread, the worker idle).
  void takeUpPhoto(int width, int height);
  // Makes the matting objects of a photo committed to be prepared; the worker is idle (main thread).
  void prepareCommittedPhoto();

  CommandSource* source_;
  CommandObserver observer_;
  ResultViews* views_;
  std::atomic<bool> stop_{false};  // mirrors the worker's flag for the level map's passes
  BlurLevelMap levels_{stop_};
  // Matting objects: replaced only by setPhoto, on the main thread while the worker is idle.
  std::unique_ptr<matting::SharedMatting> full_;
  std::unique_ptr<matting::SharedMatting> low_;
  // A committed photo's pixels until its matting objects are made (main thread).
  std::shared_ptr<const std::vector<unsigned char>> pendingPixels_;
  // Main-thread state captured into every command.
  bool photoLoaded_ = false;
  int imageWidth_ = 0;
  int imageHeight_ = 0;
  int smallWidth_ = 0;
  int smallHeight_ = 0;
  PixelBlock trimapMask_;
  int trimapMaskWidth_ = 0;
  int trimapMaskHeight_ = 0;
  bool segmentationOwed_ = false;
  // Serial of the command now running; a segmentation's results, kept until it ends (worker only).
  std::uint64_t running_ = 0;
  bool segmenting_ = false;
  std::shared_ptr<const cv::Mat> segmentMatte_;
  PixelBlock segmentMask_;
  int segmentMaskWidth_ = 0;
  int segmentMaskHeight_ = 0;
  // Hand-offs queued to the main thread check this before touching the processor.
  std::shared_ptr<BlurProcessor*> alive_;
  ProcessingWorker worker_;  // last: its thread starts once everything above exists, and is joined first
};

}  // namespace plugin
