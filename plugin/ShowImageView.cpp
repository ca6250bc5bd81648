#include "plugin/ShowImageView.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "kits/appkit/BandedPaint.h"
#include "kits/appkit/MainThread.h"
#include "kits/appkit/NotificationCenter.h"
#include "kits/appkit/Pasteboard.h"
#include "kits/appkit/Trace.h"
#include "kits/fileio/AtomicWrite.h"
#include "kits/gpufilter/BackgroundBlur.h"
#include "kits/imageio/ImageEncoder.h"
#include "plugin/BlurLevelMap.h"
#include "plugin/MyCustomedSliderCell.h"
#include "plugin/PreviewComposer.h"
#include "plugin/PreviewLayer.h"
#include "plugin/ScribbleSide.h"

namespace plugin {

namespace {

constexpr int kBarGrey = kPreviewPanelGrey;

// The widget's size and scale, and in its device pixels the photo's rectangle r (points, origin bottom left)
// and the whole view.
struct Placement {
  int width, height, scale;
  DeviceRect place, view;
};

Placement placementOf(GtkWidget* widget, const appkit::Rect& r) {
  const int width = gtk_widget_get_allocated_width(widget), height = gtk_widget_get_allocated_height(widget);
  const int scale = gtk_widget_get_scale_factor(widget);
  const double top = height - (r.origin.y + r.size.height);
  return Placement{width, height, scale, deviceRectOf(r.origin.x, top, r.size.width, r.size.height, scale),
                   DeviceRect{0, 0, std::max(1, width * scale), std::max(1, height * scale)}};
}

}  // namespace

// The preview as last composed, as large as the part of the photo's rectangle that shows (the panel round it is
// painted): the toolkit repaints the whole window for every frame of the canvas, and scaling the photo twice
// each time would cost more than the frame. A new picture is asked of the composer's thread when either image,
// the photo's rectangle or the view's size changes; until it comes the previous one is painted at the new
// place of the photo.
struct ShowImageView::SurfaceCache {
  struct Key {
    SharedImage bg, fg;
    appkit::Rect rect;
    int width = 0, height = 0, scale = 0;
    bool operator==(const Key& o) const {
      return bg == o.bg && fg == o.fg && rect.origin.x == o.rect.origin.x && rect.origin.y == o.rect.origin.y &&
             rect.size.width == o.rect.size.width && rect.size.height == o.rect.size.height && width == o.width &&
             height == o.height && scale == o.scale;
    }
  };
  struct Picture {
    cairo_surface_t* surface = nullptr;
    DeviceRect at;     // its place in the view, device pixels
    DeviceRect place;  // the photo's rectangle it was composed for, device pixels
    int scale = 1;
    void reset(cairo_surface_t* s = nullptr, DeviceRect a = {}, DeviceRect p = {}, int sc = 1) {
      if (surface) cairo_surface_destroy(surface);
      surface = s, at = a, place = p, scale = sc;
    }
    // The picture for the photo at `newPlace` in `view`, made from itself: moved, or scaled nearest (which is
    // quick); what is not in it shows the panel.
    void moveTo(const DeviceRect& newPlace, const DeviceRect& view, int newScale) {
      const double kx = double(newPlace.width) / place.width, ky = double(newPlace.height) / place.height;
      const double x = newPlace.x + (at.x - place.x) * kx, y = newPlace.y + (at.y - place.y) * ky;
      const DeviceRect newAt = intersection(newPlace, view);
      const DeviceRect mapped = deviceRectOf(x, y, at.width * kx, at.height * ky, 1);
      if (!surface || newAt.empty() || intersection(mapped, view).empty()) {
        reset();
        return;
      }
      if (newScale == scale && newPlace.width == place.width && newPlace.height == place.height) {
        // Moved only: painted where it now lies, clipped to the view.
        at = {at.x + newPlace.x - place.x, at.y + newPlace.y - place.y, at.width, at.height};
        place = newPlace;
        return;
      }
      cairo_surface_t* moved = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, newAt.width, newAt.height);
      cairo_t* cr = cairo_create(moved);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      if (!(intersection(mapped, newAt) == newAt)) {
        cairo_set_source_rgb(cr, kBarGrey / 255.0, kBarGrey / 255.0, kBarGrey / 255.0);
        cairo_paint(cr);
      }
      // Old device pixels to new ones; the old picture's units are `scale` of its pixels.
      cairo_translate(cr, x - newAt.x, y - newAt.y);
      cairo_scale(cr, kx * scale, ky * scale);
      cairo_set_source_surface(cr, surface, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
      cairo_rectangle(cr, 0, 0, double(at.width) / scale, double(at.height) / scale);
      cairo_fill(cr);
      cairo_destroy(cr);
      cairo_surface_set_device_scale(moved, newScale, newScale);
      reset(moved, newAt, newPlace, newScale);
    }
  };
  Picture shown;
  // The newest request, and the serial of the one whose picture is shown.
  Key askedKey;
  DeviceRect askedPlace;
  int askedScale = 1;
  std::uint64_t asked = 0, composed = 0;
  // A picture held back from the pane (holdPictures), and its serial.
  bool held = false;
  Picture parked;
  std::uint64_t parkedSerial = 0;
  ~SurfaceCache() {
    shown.reset();
    parked.reset();
  }
};

ShowImageView::ShowImageView()
    : appkit::View(gtk_drawing_area_new()),
      alive_(std::make_shared<ShowImageView*>(this)),
      controls_(appkit::Rect(0, 0, 470, 72), kBarGrey),
      blurTypeView_(appkit::Rect(8, 37, 4 * 36 + 4, 34), kBarGrey),
      blurMetricsLabel_(appkit::Rect(166, 44, 60, 18), "Strength"),
      filterLabel_(appkit::Rect(8, 9, 56, 18), "Subject"),
      blurMetricsSlider_(appkit::Rect(228, 41, 150, 24)),
      filterPopBtn_(appkit::Rect(66, 5, 130, 26)),
      filterParaPopBtn_(appkit::Rect(202, 5, 110, 26)),
      filterSlider_(appkit::Rect(318, 6, 140, 24)),
      surfaces_(std::make_unique<SurfaceCache>()) {
  std::weak_ptr<ShowImageView*> alive = alive_;
  subjectFilter_ = std::make_unique<SubjectFilter>([alive](std::uint64_t serial, SharedImage shown) {
    appkit::runOnMainThread(
        [alive, serial, shown] {
          if (auto self = alive.lock()) (*self)->takeFilteredSubject(serial, shown);
        },
        false);
  });
  composer_ = std::make_unique<PreviewComposer>([alive](std::uint64_t serial, cairo_surface_t* picture,
                                                      const DeviceRect& at) {
    appkit::runOnMainThread(
        [alive, serial, picture, at] {
          if (auto self = alive.lock())
            (*self)->takePicture(serial, picture, at);
          else if (picture)
            cairo_surface_destroy(picture);
        },
        false);
  });
  g_signal_connect(widget(), "draw", G_CALLBACK(onDraw), this);
  initView();
}

ShowImageView::~ShowImageView() {
  subjectFilter_.reset();
  composer_.reset();
  g_signal_handlers_disconnect_by_data(widget(), this);
  removeFromSuperview();
  controls_.removeFromSuperview();
  alive_.reset();
  if (rectTimer_) rectTimer_->invalidate();
}

void ShowImageView::initView() {
  setName("ShowImageView");
  controls_.setName("PreviewBar");
  blurTypeView_.setName("BlurTypeView");
  controls_.addSubview(&blurTypeView_);
  for (int i = 0; i < 4; ++i) {
    const int tag = 401 + i;
    auto button = std::make_unique<appkit::Button>(appkit::Rect(2 + 36 * i, 1, 32, 32));
    button->setTag(tag);
    button->setBordered(false);
    button->setName("BlurTypeButton" + std::to_string(tag));
    button->setAction([this, tag](appkit::Button&) { onBlurType(tag); });
    button->setImage(appkit::Image::named(blurTypeImage(tag)));
    blurTypeView_.addSubview(button.get());
    blurTypeButtons_[i] = std::move(button);
  }
  for (appkit::Label* l : {&blurMetricsLabel_, &filterLabel_}) l->setTextColor(0.85, 0.85, 0.85);
  for (appkit::View* v : std::initializer_list<appkit::View*>{&blurMetricsLabel_, &blurMetricsSlider_, &filterLabel_,
                                                              &filterPopBtn_, &filterParaPopBtn_, &filterSlider_}) {
    controls_.addSubview(v);
  }
  for (appkit::Slider* s : {&blurMetricsSlider_, &filterSlider_}) s->setCell(std::make_unique<MyCustomedSliderCell>());
  blurMetricsSlider_.setMinValue(1);
  blurMetricsSlider_.setMaxValue(10);
  blurMetricsSlider_.setIncrement(1);
  blurMetricsSlider_.setAction([this](appkit::Slider& s) {
    {
      std::lock_guard<std::mutex> lock(imagesMutex_);
      blurMetrics_ = std::max(1, s.intValue());
    }
    appkit::NotificationCenter::defaultCenter().post("blurBackgroundSmallAndBig");
  });
  filterPopBtn_.removeAllItems();
  filterPopBtn_.addItemWithTitle("Null");
  for (int i = 0; i < GetFiltersCount(); ++i) filterPopBtn_.addItemWithTitle(GetFilterName(i));
  // Without a subject no filter applies: the pop-up shows none rather than its first item's "Null".
  filterPopBtn_.selectItemAtIndex(-1);
  filterPopBtn_.setEnabled(false);
  filterPopBtn_.setAction([this](appkit::PopUpButton&) { onForegroundFilter(); });
  filterParaPopBtn_.removeAllItems();
  filterParaPopBtn_.setEnabled(false);
  filterParaPopBtn_.setAction([this](appkit::PopUpButton&) { onForegroundFilterPara(); });
  filterSlider_.setEnabled(false);
  filterSlider_.setAction([this](appkit::Slider&) { onForegroundFilterSlider(); });
}

// ---- set-up ----

void ShowImageView::setImageSize(int width, int height) {
  std::lock_guard<std::mutex> lock(imagesMutex_);
  imageWidth_ = std::max(0, width);
  imageHeight_ = std::max(0, height);
}

appkit::Size ShowImageView::imageSize() const {
  std::lock_guard<std::mutex> lock(imagesMutex_);
  return appkit::Size{double(imageWidth_), double(imageHeight_)};
}

void ShowImageView::setBlurMetrics(int metrics) {
  // It divides the image size in the fast pass.
  metrics = std::max(1, metrics);
  {
    std::lock_guard<std::mutex> lock(imagesMutex_);
    blurMetrics_ = metrics;
  }
  blurMetricsSlider_.setIntValue(metrics);
}

int ShowImageView::blurMetrics() const {
  std::lock_guard<std::mutex> lock(imagesMutex_);
  return blurMetrics_;
}

void ShowImageView::changeImageRect(const appkit::Rect& rect) {
  imageRect_ = rect;
  if (rectTimer_) rectTimer_->invalidate();
  rectTimer_ = appkit::Timer::schedule(0.2, false, [this](appkit::Timer&) { refresh(); });
}

void ShowImageView::refresh() {
  // The picture is asked for now, not at the paint: the composer works while the window waits for its paint.
  askForPicture();
  if (refreshing_) return;
  refreshing_ = true;
  setNeedsDisplay();
}

void ShowImageView::askForPicture() {
  const appkit::Rect r = imageRect_;
  const Placement p = placementOf(widget(), r);
  if (!cgShowBgImage_ || !cgShowImage_ || r.size.width <= 0 || r.size.height <= 0 || p.width <= 1 || p.height <= 1)
    return;
  SurfaceCache& cache = *surfaces_;
  const SurfaceCache::Key key{cgShowBgImage_, cgShowImage_, r, p.width, p.height, p.scale};
  if (cache.askedKey == key && cache.asked != 0) return;
  PreviewComposer::Request request;
  request.serial = ++cache.asked;
  request.background = key.bg;
  request.subject = key.fg;
  request.place = p.place;
  request.view = p.view;
  request.scale = p.scale;
  cache.askedKey = key;
  cache.askedPlace = request.place;
  cache.askedScale = key.scale;
  composer_->compose(std::move(request));
}

bool ShowImageView::hasImages() const {
  std::lock_guard<std::mutex> lock(imagesMutex_);
  return showImage_ && showBgImage_;
}

// ---- blur types ----

void ShowImageView::onBlurType(int tag) {
  if (tag < 401 || tag > 404 || !scribble_) return;
  const int type = tag - 400;
  if (type == scribble_->getBlurType()) return;
  scribble_->stopCutOutImageThread();
  changeBlurTypeUI(tag);
  std::weak_ptr<ShowImageView*> alive = alive_;
  appkit::Timer::schedule(0.2, false, [alive, type](appkit::Timer&) {
    auto self = alive.lock();
    if (self && (*self)->scribble_) (*self)->scribble_->setBlurType(type);
  });
}

void ShowImageView::changeBlurTypeUI(int tag) {
  blurTypeTag_ = tag >= 401 && tag <= 404 ? tag : 0;
  for (int t = 401; t <= 404; ++t) blurTypeButtons_[t - 401]->setImage(appkit::Image::named(blurTypeImage(t)));
}

void ShowImageView::hideBlurType(bool hide) { blurTypeView_.setHidden(hide); }

appkit::Button* ShowImageView::blurTypeButton(int tag) {
  return tag >= 401 && tag <= 404 ? blurTypeButtons_[tag - 401].get() : nullptr;
}

std::string ShowImageView::blurTypeImage(int tag) const {
  if (tag < 401 || tag > 404) return "";
  return "mat-blur-type-" + std::to_string(tag - 400) + (tag == blurTypeTag_ ? "-a.png" : ".png");
}

// ---- images ----

void ShowImageView::setImage(SharedImage subject) {
  if (!subject || subject->empty()) return;
  {
    std::lock_guard<std::mutex> lock(imagesMutex_);
    showImage_ = subject;
  }
  // Until the new subject is filtered, the one filtered before stays: the screen goes from one sharpened subject
  // to the next. Any filtering under way is for an outdated subject.
  filterSerial_++;
  subjectFilter_->startOver(filterSerial_, subject);
  // Not inline: the worker may be waiting on the main thread for this very call.
  std::weak_ptr<ShowImageView*> alive = alive_;
  const bool queued = appkit::runOnMainThread(
      [alive] {
        if (auto self = alive.lock()) (*self)->refreshFilterUI();
      },
      false);
  // The program is ending: no filter will follow, and nothing may wait for one.
  if (!queued) subjectCaughtUp(filterSerial_);
}

void ShowImageView::setBGImage(SharedImage photo) {
  if (!photo || photo->empty()) return;
  {
    std::lock_guard<std::mutex> lock(imagesMutex_);
    showBgImage_ = photo;
  }
  // A new photo shows with its own subject filtered, never under the previous photo's subject.
  if (isFiltering()) {
    photoPending_ = true;
    pendingBackground_ = photo;
  } else {
    cgShowBgImage_ = photo;
  }
}

void ShowImageView::setBgCGImage(SharedImage background, std::uint64_t generation) {
  if (!background || background->empty()) return;
  // A background of a stopped command belongs to marks that have changed since.
  if (generation != stopGeneration_.load() || stop_.load()) return;
  if (photoPending_) {
    pendingBackground_ = std::move(background);
    return;
  }
  cgShowBgImage_ = std::move(background);
  refresh();
}

// ---- blur passes ----

void ShowImageView::stopThread(bool stop) {
  if (stop) stopGeneration_.fetch_add(1);
  stop_.store(stop);
}

bool ShowImageView::dealBlurBackgroundImage(bool fast, const BlurLevelMap& levels) {
  if (stop_.load()) return false;
  const std::uint64_t generation = stopGeneration_.load();
  // One consistent set of inputs for the whole pass, whatever the main thread sets meanwhile.
  SharedImage subject, photo;
  int W = 0, H = 0, k = 1;
  {
    std::lock_guard<std::mutex> lock(imagesMutex_);
    subject = showImage_;
    photo = showBgImage_;
    W = imageWidth_;
    H = imageHeight_;
    k = blurMetrics_;
  }
  if (!subject || !photo || W <= 0 || H <= 0) return false;
  const int w = fast ? static_cast<int>(static_cast<float>(W) / k) : W;
  const int h = fast ? static_cast<int>(static_cast<float>(H) / k) : H;
  if (w <= 0 || h <= 0) return false;  // a tiny photo has no reduced grid
  cv::Mat radius = cv::Mat::zeros(h, w, CV_8UC1);
  if (!stop_.load()) {
    if (fast) {
      levels.smallRadiusMap(radius.data, w, h);
    } else {
      levels.fullRadiusMap(k, radius.data, w, h);
    }
  }
  const cv::Mat photoIn = reducedPhoto(photo, w, h);
  const cv::Mat matteIn = matteAtSize(*subject, w, h);
  cv::Mat blurred = gpufilter::blurBackground(photoIn, radius, matteIn, stop_);
  if (blurred.empty() || stop_.load()) return false;
  appkit::traceMark(fast ? "fast-blur-done" : "full-blur-done");
  if (blurred.cols != W || blurred.rows != H) {
    cv::Mat up;
    cv::resize(blurred, up, cv::Size(W, H), 0, 0, cv::INTER_LINEAR);
    blurred = up;
  }
  auto result = std::make_shared<const cv::Mat>(std::move(blurred));
  std::weak_ptr<ShowImageView*> alive = alive_;
  bool handed = false;
  appkit::runOnMainThread(
      [alive, result, generation, fast, &handed] {
        auto self = alive.lock();
        if (!self) return;
        (*self)->setBgCGImage(result, generation);
        handed = (*self)->cgShowBgImage_ == result || (*self)->pendingBackground_ == result;
        if (handed) appkit::traceMark(fast ? "fast-background-handed" : "full-background-handed");
      },
      true);
  return handed;
}

namespace {

cv::Mat resizedForPass(const cv::Mat& m, int w, int h) {
  cv::Mat r;
  cv::resize(m, r, cv::Size(w, h), 0, 0, m.cols > w ? cv::INTER_AREA : cv::INTER_LINEAR);
  return r;
}

}  // namespace

cv::Mat ShowImageView::reducedPhoto(const SharedImage& photo, int w, int h) {
  if (photo->cols == w && photo->rows == h) return *photo;
  // The photo stays the same from pass to pass: its reduced rendition is made once.
  if (reducedSource_ != photo || reducedPhoto_.cols != w || reducedPhoto_.rows != h) {
    reducedPhoto_ = resizedForPass(*photo, w, h);
    reducedSource_ = photo;
  }
  return reducedPhoto_;
}

cv::Mat ShowImageView::matteAtSize(const cv::Mat& subject, int w, int h) {
  if (subject.cols == w && subject.rows == h) return subject;
  // The pass reads only the matte's alpha: the colour channels are not resized (each channel is resized on its
  // own, so the alpha comes out as it would with them).
  cv::extractChannel(subject, matteAlpha_, 3);
  cv::resize(matteAlpha_, reducedAlpha_, cv::Size(w, h), 0, 0, matteAlpha_.cols > w ? cv::INTER_AREA : cv::INTER_LINEAR);
  // The colour channels stay 0 from when the matrix was made; only the alpha is written again.
  if (reducedMatte_.cols != w || reducedMatte_.rows != h) reducedMatte_ = cv::Mat(h, w, CV_8UC4, cv::Scalar::all(0));
  cv::insertChannel(reducedAlpha_, reducedMatte_, 3);
  return reducedMatte_;
}

// ---- output ----

bool ShowImageView::composedImage(imageio::Bitmap& out) {
  waitForSubjectFilter();
  if (!hasImages() || !cgShowImage_ || !cgShowBgImage_) return false;
  appkit::Size size = imageSize();
  int W = static_cast<int>(size.width), H = static_cast<int>(size.height);
  if (W <= 0 || H <= 0) {
    W = cgShowImage_->cols;
    H = cgShowImage_->rows;
  }
  auto atSize = [W, H](const cv::Mat& m) {
    if (m.cols == W && m.rows == H) return m;
    cv::Mat r;
    cv::resize(m, r, cv::Size(W, H), 0, 0, cv::INTER_LINEAR);
    return r;
  };
  const cv::Mat bg = atSize(*cgShowBgImage_);
  const cv::Mat fg = atSize(*cgShowImage_);
  imageio::Bitmap b;
  b.width = W;
  b.height = H;
  b.premultiplied = true;
  b.rgba.resize(static_cast<size_t>(W) * H * 4);
  bool translucent = false;
  for (int y = 0; y < H; ++y) {
    const cv::Vec4b* s = fg.ptr<cv::Vec4b>(y);
    const cv::Vec4b* d = bg.ptr<cv::Vec4b>(y);
    uint8_t* o = b.rgba.data() + static_cast<size_t>(y) * W * 4;
    for (int x = 0; x < W; ++x, o += 4) {
      const unsigned keep = 255u - s[x][3];
      for (int c = 0; c < 4; ++c) o[c] = static_cast<uint8_t>(s[x][c] + (d[x][c] * keep + 127) / 255);
      translucent = translucent || o[3] != 255;
    }
  }
  b.hasAlpha = translucent;
  out = std::move(b);
  return true;
}

bool ShowImageView::saveImage(const std::string& path, std::string* error) {
  return saveImage(path, imageio::encodeFormatForPath(path), error);
}

bool ShowImageView::saveImage(const std::string& path, imageio::EncodeFormat format, std::string* error) {
  if (error) error->clear();
  imageio::Bitmap picture;
  if (!composedImage(picture)) return false;
  std::vector<uint8_t> data;
  if (!imageio::encodeImage(picture, format, data, error)) return false;
  return fileio::writeFileAtomically(path, data.data(), data.size(), error);
}

bool ShowImageView::copyToClipboard() {
  imageio::Bitmap picture;
  if (!composedImage(picture)) return false;
  appkit::Pasteboard& board = appkit::Pasteboard::general();
  board.clearContents();
  return board.writeImage(picture);
}

// ---- subject filters ----

void ShowImageView::refreshFilterUI() {
  appkit::traceMark("subject-filter");
  filterParaPopBtn_.setEnabled(false);
  filterSlider_.setEnabled(false);
  currentFilterIndex_ = -1;
  if (hasImages() || cgShowImage_) {
    filterPopBtn_.setEnabled(true);
    setForegroundFilter(1);
  } else {
    filterPopBtn_.selectItemAtIndex(-1);
    filterPopBtn_.setEnabled(false);
  }
}

void ShowImageView::setForegroundFilter(int index) {
  filterPopBtn_.selectItemAtIndex(index);
  onForegroundFilter();
}

void ShowImageView::setForegroundFilterPara(int index) {
  filterParaPopBtn_.selectItemAtIndex(index);
  onForegroundFilterPara();
}

void ShowImageView::setForegroundFilterSlider(float value) {
  filterSlider_.setDoubleValue(value);
  onForegroundFilterSlider();
}

void ShowImageView::onForegroundFilter() {
  const int k = filterPopBtn_.indexOfSelectedItem();
  if (k == currentFilterIndex_) return;
  SharedImage subject;
  {
    std::lock_guard<std::mutex> lock(imagesMutex_);
    subject = showImage_;
  }
  if (k <= 0) {
    filterParaPopBtn_.removeAllItems();
    filterParaPopBtn_.setEnabled(false);
    filterSlider_.setEnabled(false);
    // The subject as it is, at once; whatever the filter thread is still making is outdated.
    filterSerial_++;
    subjectFilter_->startOver(filterSerial_, subject);
    if (subject) cgShowImage_ = subject;
    subjectCaughtUp(filterSerial_);
    refresh();
  } else {
    const int row = k - 1;
    filterParaPopBtn_.removeAllItems();
    if (GetFilterParaCount(row) > 0) {
      filterParaPopBtn_.setEnabled(true);
      for (int p = 0; p < GetFilterParaCount(row); ++p) filterParaPopBtn_.addItemWithTitle(GetFilterParamName(row, p));
      filterParaPopBtn_.selectItemAtIndex(0);
      filterSlider_.setEnabled(true);
      filterSlider_.setMinValue(GetFilterParamMin(row, 0));
      filterSlider_.setMaxValue(GetFilterParamMax(row, 0));
      filterSlider_.setDoubleValue(GetFilterParamDefault(row, 0));
    } else {
      filterParaPopBtn_.setEnabled(false);
      filterSlider_.setEnabled(false);
    }
    dealFilterForegroundImage();
  }
  currentFilterIndex_ = k;
}

void ShowImageView::dealFilterForegroundImage() {
  SharedImage subject;
  {
    std::lock_guard<std::mutex> lock(imagesMutex_);
    subject = showImage_;
  }
  if (!subject) return;
  // The new filter starts from its own defaults; the filter thread makes it on the image shown last, so filters
  // chosen one after another stack.
  liveFilterRow_ = filterPopBtn_.indexOfSelectedItem() - 1;
  liveFilterParameters_ = CreateFilterParameters(liveFilterRow_);
  const appkit::Size size = imageSize();
  filterSerial_++;
  subjectFilter_->apply(filterSerial_, subject, liveFilterRow_, static_cast<int>(size.width),
                        static_cast<int>(size.height));
}

void ShowImageView::onForegroundFilterPara() {
  filterSlider_.setEnabled(true);
  const int row = filterPopBtn_.indexOfSelectedItem() - 1;
  const int p = filterParaPopBtn_.indexOfSelectedItem();
  if (row < 0 || p < 0) return;
  const float lo = GetFilterParamMin(row, p), hi = GetFilterParamMax(row, p);
  if (lo < hi) {
    filterSlider_.setMinValue(lo);
    filterSlider_.setMaxValue(hi);
    filterSlider_.setDoubleValue(liveFilterParameters_ ? FilterParm(*liveFilterParameters_, liveFilterRow_, p) : 0.0f);
  } else {
    filterSlider_.setEnabled(false);
  }
}

void ShowImageView::onForegroundFilterSlider() {
  if (!liveFilterParameters_) return;
  const int p = filterParaPopBtn_.indexOfSelectedItem();
  const float value = filterSlider_.floatValue();
  SetFilterParm(*liveFilterParameters_, liveFilterRow_, p, value);
  // The filter's input stays the image it was made on: the slider does not stack.
  const appkit::Size size = imageSize();
  filterSerial_++;
  subjectFilter_->modify(filterSerial_, p, value, static_cast<int>(size.width), static_cast<int>(size.height));
}

void ShowImageView::takeFilteredSubject(std::uint64_t serial, SharedImage shown) {
  // A subject or a setting superseded while it was being filtered.
  if (serial != filterSerial_) return;
  if (shown && !shown->empty()) {
    cgShowImage_ = std::move(shown);
    appkit::traceMark("subject-filtered");
  }
  subjectCaughtUp(serial);
  refresh();
}

void ShowImageView::subjectCaughtUp(std::uint64_t serial) {
  shownFilterSerial_ = serial;
  if (!photoPending_) return;
  photoPending_ = false;
  cgShowBgImage_ = std::move(pendingBackground_);
  pendingBackground_.reset();
}

void ShowImageView::waitForSubjectFilter() {
  if (isFiltering()) appkit::waitOnMainThread([this] { return !isFiltering(); });
}

// ---- drawing and events ----

int ShowImageView::onDraw(GtkWidget* widget, void* crp, void* data) {
  auto* self = static_cast<ShowImageView*>(data);
  auto* cr = static_cast<cairo_t*>(crp);
  appkit::traceMark("preview-draw");
  if (!self->paintTraced_ && appkit::traceEnabled()) {
    // The window's paint around the preview's draw, for the measure of when the preview reaches the screen.
    if (GdkFrameClock* clock = gtk_widget_get_frame_clock(widget)) {
      self->paintTraced_ = true;
      g_signal_connect(clock, "paint", G_CALLBACK(+[](GdkFrameClock*, void*) { appkit::traceMark("paint"); }), nullptr);
      g_signal_connect_after(clock, "paint", G_CALLBACK(+[](GdkFrameClock*, void*) { appkit::traceMark("paint-done"); }),
                             nullptr);
    }
  }
  self->refreshing_ = false;
  const appkit::Rect r = self->imageRect_;
  cairo_set_source_rgb(cr, kBarGrey / 255.0, kBarGrey / 255.0, kBarGrey / 255.0);
  cairo_paint(cr);
  // Without both images the backing panel alone: the canvas under the overlay must not show through.
  if (!self->cgShowBgImage_ || !self->cgShowImage_ || r.size.width <= 0 || r.size.height <= 0) return FALSE;
  SurfaceCache& cache = *self->surfaces_;
  self->askForPicture();
  const Placement p = placementOf(widget, r);
  const int scale = p.scale;
  SurfaceCache::Picture& shown = cache.shown;
  if (shown.surface && !(shown.place == p.place && shown.scale == scale)) {
    // The photo has moved or the view has changed size: until the new picture has been composed, the previous
    // one moved (and scaled, coarsely) to where the photo is now.
    shown.moveTo(p.place, p.view, scale);
  }
  if (shown.surface) {
    // Painted 1:1: the picture is made at the pixels it covers.
    cairo_save(cr);
    cairo_translate(cr, static_cast<double>(shown.at.x) / scale, static_cast<double>(shown.at.y) / scale);
    cairo_set_source_surface(cr, shown.surface, 0, 0);
    appkit::fillInBands(cr, (shown.at.width + scale - 1) / scale, (shown.at.height + scale - 1) / scale, scale);
    cairo_restore(cr);
  }
  appkit::traceMark("preview-drawn");
  return FALSE;
}

void ShowImageView::takePicture(std::uint64_t serial, cairo_surface_t* picture, const DeviceRect& at) {
  SurfaceCache& cache = *surfaces_;
  if (serial != cache.asked) {
    // A newer picture is on its way.
    if (picture) cairo_surface_destroy(picture);
    return;
  }
  if (cache.held) {
    cache.parked.reset(picture, at, cache.askedPlace, cache.askedScale);
    cache.parkedSerial = serial;
    return;
  }
  cache.shown.reset(picture, at, cache.askedPlace, cache.askedScale);
  cache.composed = serial;
  appkit::traceMark("preview-composed");
  refresh();
}

void ShowImageView::holdPictures(bool hold) {
  SurfaceCache& cache = *surfaces_;
  cache.held = hold;
  if (hold || !cache.parkedSerial) return;
  const std::uint64_t serial = cache.parkedSerial;
  cache.parkedSerial = 0;
  if (serial == cache.asked) {
    std::swap(cache.shown, cache.parked);
    cache.composed = serial;
    refresh();
  }
  cache.parked.reset();
}

bool ShowImageView::isComposing() const { return surfaces_->composed != surfaces_->asked; }

size_t ShowImageView::pictureBytes() const {
  size_t bytes = composer_->layerBytes();
  if (cairo_surface_t* s = surfaces_->shown.surface)
    bytes += static_cast<size_t>(cairo_image_surface_get_stride(s)) * cairo_image_surface_get_height(s);
  return bytes;
}

void ShowImageView::scrollWheel(const appkit::Event& e) {
  if (onScroll_) onScroll_(e);
}

}  // namespace plugin
