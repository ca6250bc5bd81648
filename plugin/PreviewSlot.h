#pragma once
// The preview beside the scribble view, as the overlay sees it: a view of the same size as the scribble view
// and the result operations the worker and the import hand to it. The preview view implements it; without
// one the blurs are skipped.

#include <memory>

#include <opencv2/core.hpp>

#include "kits/appkit/View.h"

namespace plugin {

class BlurLevelMap;

class PreviewSlot {
 public:
  virtual ~PreviewSlot() = default;
  virtual appkit::View& view() = 0;
  // Any thread.
  virtual void stopThread(bool stop) = 0;
  // 2 for OneCut, anything else GrabCut (main thread).
  virtual int imageCutAlgorithm() const = 0;
  // Worker.
  virtual void blurBackground(bool fast, const BlurLevelMap& levels) = 0;
  // Main thread.
  virtual void setMatte(std::shared_ptr<const cv::Mat> rgba) = 0;
  virtual void photoImported(std::shared_ptr<const cv::Mat> rgba) = 0;
  // The strength slider's value (the fast pass's reduction), and setting it without its action.
  virtual int blurStrength() const { return 0; }
  virtual void setBlurStrength(int strength) { (void)strength; }
  // The photo's rectangle in the preview (bottom-left origin).
  virtual void changeImageRect(const appkit::Rect& rect) = 0;
};

}  // namespace plugin
