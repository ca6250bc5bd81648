/*
 * Passes the preview's requests on to the image view it holds, and sets that view up afresh when a
 * photo comes in. Matting results arrive later through setMatte, which replaces the shown image
 * but not the background.
 */
#include "plugin/ShowImagePreview.h"

#include "plugin/ShowImageView.h"

namespace plugin {

namespace {

constexpr int kOneCut = 2;
constexpr int kFirstBlurTypeTag = 401;
constexpr int kImportBlurMetrics = 2;

}  // namespace

appkit::View& ShowImagePreview::view() { return view_; }
void ShowImagePreview::stopThread(bool stop) { view_.stopThread(stop); }
int ShowImagePreview::imageCutAlgorithm() const { return view_.getImageCutAlgorithm(); }

void ShowImagePreview::blurBackground(bool fast, const BlurLevelMap& levels) {
  view_.dealBlurBackgroundImage(fast, levels);
}

void ShowImagePreview::setMatte(std::shared_ptr<const cv::Mat> rgba) { view_.setImage(std::move(rgba)); }

// Resets the algorithm, blur type and strength on every import, so a caller wanting other values
// must set them afterwards. A null or empty photo leaves the view as it was.
void ShowImagePreview::photoImported(std::shared_ptr<const cv::Mat> rgba) {
  if (!rgba || rgba->empty()) return;
  view_.setImageSize(rgba->cols, rgba->rows);
  view_.setImageCutAlgorithm(kOneCut);
  view_.changeBlurTypeUI(kFirstBlurTypeTag);
  view_.setBlurMetrics(kImportBlurMetrics);
  view_.setImage(rgba);
  // Image and background share the same pixels here; no copy is made.
  view_.setBGImage(rgba);
}

int ShowImagePreview::blurStrength() const { return view_.blurMetrics(); }
void ShowImagePreview::setBlurStrength(int strength) { view_.setBlurMetrics(strength); }

void ShowImagePreview::changeImageRect(const appkit::Rect& rect) { view_.changeImageRect(rect); }

}  // namespace plugin
