#pragma once
// The plug-in's own widgets over the program's window: the overlay window on the window's OpenGL view, holding
// the main view (tool column, status line, bars) with the drop view, which holds the scribble view (region
// outlines and the rectangle marker over it) and, beside it at the same size, the preview; the help window.
// The scribble view hands its strokes and wheel steps to the scribble side; the main view's commands go to it
// through a ScribbleSide over the session; the worker's results go to the preview and the outlines. Main
// thread only.

#include <memory>

#include "kits/appkit/ImageView.h"
#include "plugin/CommandInputs.h"
#include "plugin/DragDropImageView.h"
#include "plugin/ImageMattingView.h"
#include "plugin/OverLayerWindow.h"
#include "plugin/PluginViews.h"
#include "plugin/PreviewSlot.h"
#include "plugin/RectangleMarkerView.h"
#include "plugin/ScribbleView.h"

namespace appkit {
class UserDefaults;
class Window;
}

namespace plugin {

class HelpWindow;
class ScribbleSide;

class PluginOverlay : public PluginViews, public ResultViews {
 public:
  // parent: the program's window, whose content view is its OpenGL view (not owned; may be null).
  explicit PluginOverlay(appkit::Window* parent);
  ~PluginOverlay() override;

  // ---- PluginViews ----
  ResultViews* resultViews() override { return this; }
  void connect(ScribbleSession& session) override;
  void disconnect() override;
  void attach() override;
  void detach() override;
  void showHelpWindow() override;

  // ---- ResultViews: the preview's part goes to the preview (skipped without one), the outlines here ----
  void stopThread(bool stop) override;
  int imageCutAlgorithm() const override;
  void blurBackground(bool fast, const BlurLevelMap& levels) override;
  void setMatte(std::shared_ptr<const cv::Mat> rgba) override;
  void setContour(std::shared_ptr<const cv::Mat> rgba) override;
  void photoImported(std::shared_ptr<const cv::Mat> rgba) override;
  void setBlurStrength(int strength) override;

  // The preview beside the scribble view (not owned; null removes it).
  void setPreview(PreviewSlot* preview);
  PreviewSlot* preview() const { return preview_; }
  // Lays the views out for the overlay's size (MainViewLayout).
  void layout();
  // Places the marker over the marker rectangle of the photo (also on "changeGrabcutViewFrame").
  void changeGrabcutViewFrame();
  // The photo's rectangle in the scribble view (zero before a photo).
  appkit::Rect imageRectInView() const;
  // Hands the photo's rectangle to every view drawn in the photo's coordinates: the preview and, while shown,
  // the region outlines. Part of changeGrabcutViewFrame, so it follows every zoom, pan, fit and relayout.
  void changeShowImageRect();

  OverLayerWindow& overlay() { return overlay_; }
  ImageMattingView& mattingView() { return matting_; }
  // The session's side as the views ask for it (null before connect).
  ScribbleSide* scribbleSide() { return side_.get(); }
  DragDropImageView& dropView() { return drop_; }
  ScribbleView& scribbleView() { return scribble_; }
  RectangleMarkerView& markerView() { return marker_; }
  appkit::ImageView& contourView() { return contour_; }
  // Where the help window's check box writes (the standard defaults when null); for tests.
  void setHelpDefaults(appkit::UserDefaults* defaults) {
    helpDefaults_ = defaults;
    matting_.setHelpDefaults(defaults);
  }
  // The help window while it runs (null otherwise).
  HelpWindow* helpWindow() const { return help_; }

 private:
  std::shared_ptr<appkit::Cursor> toolCursor() const;
  void crossed(bool entered);
  // "changeTrimap" (an import, a handle's or the moved marker's release): the marker's rectangle as it is now,
  // then a segmentation of the marks in it.
  void grabCutWithScribble();

  appkit::Window* parent_;
  ScribbleSession* session_ = nullptr;
  PreviewSlot* preview_ = nullptr;
  std::unique_ptr<ScribbleSide> side_;
  OverLayerWindow overlay_;
  ImageMattingView matting_;
  DragDropImageView drop_{appkit::Rect(0, 0, 0, 0)};
  ScribbleView scribble_{appkit::Rect(0, 0, 0, 0)};
  appkit::ImageView contour_{appkit::Rect(0, 0, 0, 0)};
  RectangleMarkerView marker_{appkit::Rect(0, 0, 0, 0)};
  std::shared_ptr<appkit::Image> contourImage_;
  appkit::Rect placedMarker_;  // the marker's rectangle as last placed from the session's
  appkit::UserDefaults* helpDefaults_ = nullptr;
  HelpWindow* help_ = nullptr;
  unsigned long sizeHandler_ = 0;
  appkit::Size laidOut_;
  appkit::Size paneSize_;  // the scribble view's size at the last layout
};

}  // namespace plugin
