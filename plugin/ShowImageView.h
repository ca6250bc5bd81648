#pragma once
// The result preview: the photo with its background blurred and the subject sharp. It holds the subject (at
// first the photo, later the cut-out whose alpha is the matte) and the background source (the photo); the
// processing worker asks it for background blurs (fast on a reduced grid, then full), which run on the GPU of
// the worker's own context and come back to the main thread. It also carries the blur-metrics slider and the
// subject-filter controls (in a bar of their own, under the preview), and writes the composed result to a
// file or the clipboard.
//
// Images are premultiplied RGBA, rows top first (CV_8UC4), shared and never changed once handed over.
// Threads: everything runs on the main thread except dealBlurBackgroundImage (the worker) and stopThread
// (either). The owner joins the worker before the view goes. The subject filter works on a thread of its own
// (SubjectFilter); the main thread keeps the controls and swaps in each filtered subject it hands back, unless a
// newer subject or filter setting has been asked for since. The preview's picture is composed on a thread of its
// own too (PreviewComposer); the main thread paints the newest picture it has.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <opencv2/core.hpp>

#include "kits/appkit/Button.h"
#include "kits/appkit/Geometry.h"
#include "kits/appkit/Label.h"
#include "kits/appkit/PopUpButton.h"
#include "kits/appkit/Slider.h"
#include "kits/appkit/Timer.h"
#include "kits/appkit/View.h"
#include "kits/imageio/ImageDecoder.h"
#include "kits/imageio/ImageEncoder.h"
#include "plugin/BackingView.h"
#include "plugin/ImageFilterInfo.h"
#include "plugin/SubjectFilter.h"

typedef struct _cairo_surface cairo_surface_t;

namespace plugin {

class BlurLevelMap;
class PreviewComposer;
class ScribbleSide;
struct DeviceRect;

using SharedImage = std::shared_ptr<const cv::Mat>;

class ShowImageView : public appkit::View {
 public:
  ShowImageView();
  ~ShowImageView() override;

  // ---- set-up (main thread) ----
  void setImageSize(int width, int height);
  appkit::Size imageSize() const;
  void setImageCutAlgorithm(int algorithm) { cutAlgorithm_ = algorithm; }
  int getImageCutAlgorithm() const { return cutAlgorithm_; }
  // The fast pass's reduction; never below 1. Also moves the slider.
  // Moving the slider posts "blurBackgroundSmallAndBig" (the scribble view queues a fast and a full blur).
  void setBlurMetrics(int metrics);
  int blurMetrics() const;
  // The photo's rectangle in this view (bottom-left origin); the preview redraws 0.2 s later.
  void changeImageRect(const appkit::Rect& rect);
  appkit::Rect imageRect() const { return imageRect_; }
  // Asks the main loop for a redraw unless one is pending.
  void refresh();
  bool isRefreshing() const { return refreshing_; }
  // The bytes of the pictures kept between paints (the two images' and the preview composed of them).
  size_t pictureBytes() const;
  // Whether the preview's picture for what it shows now is still being composed (on the composer's thread; the
  // previous picture is painted meanwhile, at the photo's new place).
  bool isComposing() const;
  // Keeps composed pictures from the pane while held; the newest one comes in on release (for tests that look
  // at the pane while a picture is on its way).
  void holdPictures(bool hold);
  // The scroll wheel over the preview goes here (the scribble view zooms).
  void setScrollHandler(std::function<void(const appkit::Event&)> handler) { onScroll_ = std::move(handler); }

  // ---- blur types (main thread) ----
  // Not owned; the blur-type buttons change its blur type.
  void setScribbleView(ScribbleSide* scribble) { scribble_ = scribble; }
  // A blur-type button (tags 401 to 404): a new type stops the worker and reaches the scribble view 0.2 s
  // later.
  void onBlurType(int tag);
  void setBlurType(int type) { onBlurType(400 + type); }
  // Shows the button with the tag pressed and the others not (changes nothing else).
  void changeBlurTypeUI(int tag);
  void hideBlurType(bool hide);
  bool isBlurTypeHidden() const { return blurTypeView_.isHidden(); }
  // The image a blur-type button shows now.
  std::string blurTypeImage(int tag) const;
  // The blur-type button with the tag (401-404), or null.
  appkit::Button* blurTypeButton(int tag);
  // The bar under the preview holding the blur-type buttons, the blur-metrics slider and the subject-filter
  // controls; the main view places it.
  appkit::View& controlsView() { return controls_; }

  // ---- images (main thread) ----
  // A new subject; the subject filter starts over (asked for on the next main-loop pass). The subject shown
  // stays until the new one has been filtered. Null is ignored.
  void setImage(SharedImage subject);
  // The background source (the photo); it is also shown until the first blur. While a subject is being
  // filtered (a new photo's), the photo and the blurs that follow it are shown only with that subject. Null is
  // ignored.
  void setBGImage(SharedImage photo);
  // A blurred background of the pass with this stop generation; dropped when a stop came since.
  void setBgCGImage(SharedImage background, std::uint64_t generation);
  // What is displayed and saved: the (filtered) subject and the background.
  SharedImage shownSubject() const { return cgShowImage_; }
  SharedImage shownBackground() const { return cgShowBgImage_; }
  bool hasImages() const;

  // ---- blur passes ----
  // Any thread. Raising the stop also outdates every pass under way.
  void stopThread(bool stop);
  bool isStopped() const { return stop_.load(); }
  // Counts the stops; a pass hands its background over only while it is unchanged.
  std::uint64_t stopGeneration() const { return stopGeneration_.load(); }
  // Worker. Reads its radii from levels; hands the background to the main thread and waits for it. Returns
  // whether a background was handed over.
  bool dealBlurBackgroundImage(bool fast, const BlurLevelMap& levels);

  // ---- output (main thread) ----
  // The background under the subject at the image size, premultiplied; false before both images exist. The
  // subject is the one filtered with the last setting: a filter still at work is waited for.
  bool composedImage(imageio::Bitmap& out);
  // Encodes by the path's extension and writes atomically; false with the cause (the old file stays).
  // False with an empty cause when there is nothing to save.
  bool saveImage(const std::string& path, std::string* error = nullptr);
  // The same in the format given, whatever the path's extension.
  bool saveImage(const std::string& path, imageio::EncodeFormat format, std::string* error = nullptr);
  bool copyToClipboard();

  // ---- subject filters (main thread) ----
  appkit::PopUpButton& filterPopUp() { return filterPopBtn_; }
  appkit::PopUpButton& filterParamPopUp() { return filterParaPopBtn_; }
  appkit::Slider& filterSlider() { return filterSlider_; }
  appkit::Slider& blurMetricsSlider() { return blurMetricsSlider_; }
  int currentFilterIndex() const { return currentFilterIndex_; }
  // Whether a filtered subject asked for has not been swapped in yet.
  bool isFiltering() const { return shownFilterSerial_ != filterSerial_; }
  // Runs main-thread tasks until the subject asked for last is the one shown.
  void waitForSubjectFilter();
  // Whether the filter thread has nothing left to do (its last subject may still be on its way here).
  bool subjectFilterIdle() const { return subjectFilter_->isIdle(); }
  void refreshFilterUI();
  void setForegroundFilter(int index);
  void setForegroundFilterPara(int index);
  void setForegroundFilterSlider(float value);
  void onForegroundFilter();
  void onForegroundFilterPara();
  void onForegroundFilterSlider();

  // Mouse events stop at the preview; the wheel zooms the scribble view.
  void scrollWheel(const appkit::Event& e) override;

 private:
  void initView();
  // A blur pass's inputs at its size (worker).
  cv::Mat reducedPhoto(const SharedImage& photo, int w, int h);
  // Valid until the next pass: its pixels are the view's scratch (worker).
  cv::Mat matteAtSize(const cv::Mat& subject, int w, int h);
  void dealFilterForegroundImage();
  // A subject the filter thread has rendered for the request with this serial.
  void takeFilteredSubject(std::uint64_t serial, SharedImage shown);
  // The subject asked for with this serial is shown: so is a photo that waited for it.
  void subjectCaughtUp(std::uint64_t serial);
  static int onDraw(GtkWidget*, void* cr, void* self);
  // The composer's picture for the request with this serial (owned here from now on); null when none of the
  // photo shows.
  void takePicture(std::uint64_t serial, cairo_surface_t* picture, const DeviceRect& at);
  // Asks the composer for the picture of the images and places as they are now, unless it was asked already.
  void askForPicture();

  // Read by the worker at the start of a pass (under imagesMutex_).
  mutable std::mutex imagesMutex_;
  SharedImage showImage_;    // the subject
  SharedImage showBgImage_;  // the photo
  int imageWidth_ = 0;
  int imageHeight_ = 0;
  int blurMetrics_ = 1;

  // The photo's reduced rendition for the fast pass and the photo it was made of (the blur passes' thread).
  SharedImage reducedSource_;
  cv::Mat reducedPhoto_;
  // The fast pass's matte and the alpha it is made of, kept from pass to pass so that each pass writes into
  // pages already there (the blur passes' thread).
  cv::Mat matteAlpha_, reducedAlpha_, reducedMatte_;

  // Main thread only.
  SharedImage cgShowImage_;    // the subject as shown and saved (filtered)
  SharedImage cgShowBgImage_;  // the background as shown and saved
  appkit::Rect imageRect_;
  bool refreshing_ = false;
  bool paintTraced_ = false;
  int cutAlgorithm_ = 0;
  int currentFilterIndex_ = -1;
  // The live filter's row and parameters as the controls show them (its image is the filter thread's); null
  // before the first filter.
  int liveFilterRow_ = 0;
  std::unique_ptr<coreimage::CIFilter> liveFilterParameters_;
  // The serial of the newest request to the filter thread and of the one whose subject is shown.
  std::uint64_t filterSerial_ = 0;
  std::uint64_t shownFilterSerial_ = 0;
  // A new photo, or its newest blur, held until its subject is filtered.
  bool photoPending_ = false;
  SharedImage pendingBackground_;

  ScribbleSide* scribble_ = nullptr;
  int blurTypeTag_ = 0;  // the pressed blur-type button (0: none)

  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> stopGeneration_{0};
  std::shared_ptr<ShowImageView*> alive_;  // hand-offs queued to the main thread check it

  BackingView controls_;
  BackingView blurTypeView_;
  std::unique_ptr<appkit::Button> blurTypeButtons_[4];
  appkit::Label blurMetricsLabel_;
  appkit::Label filterLabel_;
  appkit::Slider blurMetricsSlider_;
  appkit::PopUpButton filterPopBtn_;
  appkit::PopUpButton filterParaPopBtn_;
  appkit::Slider filterSlider_;
  std::function<void(const appkit::Event&)> onScroll_;
  std::shared_ptr<appkit::Timer> rectTimer_;
  // The preview's picture as painted and the requests for the next one, main thread only.
  struct SurfaceCache;
  std::unique_ptr<SurfaceCache> surfaces_;
  // Its thread composes the preview's pictures (and keeps the two images' scaled pictures); ended in the
  // destructor.
  std::unique_ptr<PreviewComposer> composer_;
  std::unique_ptr<SubjectFilter> subjectFilter_;  // its thread; ended first in the destructor
};

}  // namespace plugin
