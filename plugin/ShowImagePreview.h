#pragma once
// The preview slot of the overlay filled by the program's preview view: the worker's blurs, the mattes and
// a new photo go to the ShowImageView. Main thread, except where PreviewSlot says otherwise.

#include "plugin/PreviewSlot.h"

namespace plugin {

class ShowImageView;

class ShowImagePreview : public PreviewSlot {
 public:
  // Not owned; it outlives this slot.
  explicit ShowImagePreview(ShowImageView& view) : view_(view) {}

  appkit::View& view() override;
  void stopThread(bool stop) override;
  int imageCutAlgorithm() const override;
  void blurBackground(bool fast, const BlurLevelMap& levels) override;
  void setMatte(std::shared_ptr<const cv::Mat> rgba) override;
  // The photo is both the subject and the background source, at its own size; the scribbles are segmented
  // with OneCut, the first blur type shows pressed (the scribble side paints its presets itself) and the fast
  // pass halves the size.
  void photoImported(std::shared_ptr<const cv::Mat> rgba) override;
  int blurStrength() const override;
  void setBlurStrength(int strength) override;
  void changeImageRect(const appkit::Rect& rect) override;

 private:
  ShowImageView& view_;
};

}  // namespace plugin
