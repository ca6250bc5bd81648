#include "plugin/ImageMattingView.h"

#include <cmath>
#include <initializer_list>
#include <cstdio>

#include "kits/appkit/Alert.h"
#include "kits/appkit/Application.h"
#include "kits/appkit/MainThread.h"
#include "kits/appkit/SavePanel.h"
#include "kits/appkit/UserDefaults.h"
#include "kits/appkit/Window.h"
#include "plugin/ScribbleSide.h"
#include "plugin/ShowImageView.h"

#ifndef QUELLANE_VERSION
#define QUELLANE_VERSION "0"
#endif

namespace plugin {

namespace {

// Mark colours (0x00BBGGRR) and brushes of the tool buttons.
constexpr int kSubjectColour = 0x0000FF;
constexpr int kBackgroundColour = 0x6F3500;
constexpr const char* kPen = "pen_1.bru";
constexpr const char* kEraser = "eraser_1.bru";

int levelColour(int tag) {
  switch (tag) {
    case 301: return 0x0000FF;
    case 302: return 0xFFF6CC;
    case 303: return 0xFFCC99;
    case 304: return 0xFFA066;
    case 305: return 0xB36333;
    default: return 0x6F3500;
  }
}

std::string toolImage(int tag, bool active) {
  std::string base;
  if (tag == 101) base = "mat-blur-mode-default";
  if (tag == 102) base = "mat-blur-mode-high";
  if (tag == 201) base = "mat-paint-foreground";
  if (tag == 202) base = "mat-paint-background";
  if (tag == 203) base = "mat-paint-eraser";
  if (tag >= 301 && tag <= 306) base = "mat-blur-" + std::to_string(tag - 301);
  if (tag == 307) base = "mat-eraser";
  return base + (active ? "-a.png" : ".png");
}

}  // namespace

ImageMattingView::ImageMattingView()
    : root_(appkit::Rect(0, 0, 1000, 700)),
      zoomLabel_(appkit::Rect(860, 8, 60, 18)),
      versionLabel_(appkit::Rect(930, 8, 60, 18)),
      infoLabel_(appkit::Rect(40, 8, 500, 18)),
      statusInfoLabel_(appkit::Rect(560, 8, 280, 18)),
      radiusSlider_(appkit::Rect(10, 40, 120, 20)),
      statusBar_(appkit::Rect(0, 0, 1000, 32)),
      accessory_(appkit::Rect(0, 0, 423, 58)),
      formatPopUp_(appkit::Rect(167, 18, 173, 21)),
      formatLabel_(appkit::Rect(90, 20, 68, 19), "Format:") {
  initView();
}

ImageMattingView::~ImageMattingView() {
  alive_.reset();
  for (auto& t : timers_) t->invalidate();
  for (auto id : observers_) appkit::NotificationCenter::defaultCenter().removeObserver(id);
  removeMenus();
  if (savePanel_) savePanel_->setAccessoryView(nullptr);
}

void ImageMattingView::initView() {
  zoomLabel_.setStringValue("");
  zoomLabel_.setHidden(true);
  infoLabel_.setStringValue("");
  statusInfoLabel_.setStringValue("");
  versionLabel_.setStringValue(std::string("v") + QUELLANE_VERSION);
  for (appkit::Label* l : {&zoomLabel_, &versionLabel_, &infoLabel_, &statusInfoLabel_}) statusBar_.addSubview(l);
  root_.addSubview(&statusBar_);

  radiusSlider_.setTag(50);
  radiusSlider_.setMinValue(1);
  radiusSlider_.setMaxValue(100);
  radiusSlider_.setDoubleValue(20);
  radiusSlider_.setAction([this](appkit::Slider&) { onRadius(); });
  root_.addSubview(&radiusSlider_);

  for (int tag : {101, 102, 201, 202, 203, 301, 302, 303, 304, 305, 306, 307}) setButtonImage(tag, toolImage(tag, false));

  formatPopUp_.addItemsWithTitles({"PNG", "JPEG", "BMP", "TIFF", "GIF"});
  formatPopUp_.selectItemAtIndex(0);
  formatPopUp_.setTag(100);
  formatPopUp_.setAction([this](appkit::PopUpButton&) { changeFileFormat(); });
  accessory_.addSubview(&formatLabel_);
  accessory_.addSubview(&formatPopUp_);

  installMenus();

  auto& centre = appkit::NotificationCenter::defaultCenter();
  observers_.push_back(centre.addObserver(this, "openImage", nullptr, [this](const appkit::Notification& n) {
    std::vector<std::string> paths = n.value<std::vector<std::string>>("paths");
    if (paths.empty() && n.object) paths = *static_cast<const std::vector<std::string>*>(n.object);
    // Posted by the shell or a drop on the main thread; a post from elsewhere waits for it.
    std::weak_ptr<ImageMattingView*> alive = alive_;
    appkit::runOnMainThread(
        [alive, paths] {
          if (auto self = alive.lock()) (*self)->openImage(paths);
        },
        appkit::isMainThread());
  }));
  observers_.push_back(centre.addObserver(this, "setZoom", nullptr, [this](const appkit::Notification&) { setZoomLabel(); }));
  observers_.push_back(centre.addObserver(this, "refreshInfoStatus", nullptr, [this](const appkit::Notification& n) {
    const std::string text = n.value<std::string>("text");
    // Posted on the worker: the label changes on the main thread, without waiting.
    std::weak_ptr<ImageMattingView*> alive = alive_;
    appkit::runOnMainThread(
        [alive, text] {
          if (auto self = alive.lock()) (*self)->dealRefreshInfoStatus(text);
        },
        false);
  }));
}

void ImageMattingView::setShowImageView(ShowImageView* preview) {
  preview_ = preview;
  if (!preview) return;
  // The preview fills the right part above its controls; the left column keeps the tools.
  root_.placeWidget(preview->widget(), appkit::Rect(520, 110, 470, 580));
  preview->blurMetricsSlider().setFrame(appkit::Rect(520, 76, 150, 20));
  preview->filterPopUp().setFrame(appkit::Rect(520, 42, 130, 26));
  preview->filterParamPopUp().setFrame(appkit::Rect(660, 42, 120, 26));
  preview->filterSlider().setFrame(appkit::Rect(790, 46, 150, 20));
  for (appkit::Control* c : std::initializer_list<appkit::Control*>{&preview->blurMetricsSlider(), &preview->filterPopUp(),
                                                                     &preview->filterParamPopUp(), &preview->filterSlider()}) {
    root_.addSubview(c);
  }
}

bool ImageMattingView::photoLoaded() const { return scribble_ && scribble_->getCanvasScale() > 0; }

std::string ImageMattingView::buttonImage(int tag) const {
  auto it = buttonImages_.find(tag);
  return it == buttonImages_.end() ? std::string() : it->second;
}

void ImageMattingView::showAlert(const std::string& message, const std::string& info) {
  appkit::AlertOptions alert;
  alert.messageText = message;
  alert.informativeText = info;
  appkit::showAlert(alert, window_ ? window_->gtkWindow() : nullptr);
}

// ---- simple commands ----

void ImageMattingView::onCopyToClipboard() {
  if (!photoLoaded()) return;
  if (!scribble_->isEndThreadStatus()) return showAlert("", "Being matting, please wait...");
  if (preview_) preview_->copyToClipboard();
}

void ImageMattingView::onUndo() {
  if (scribble_) scribble_->undo();
}
void ImageMattingView::onRedo() {
  if (scribble_) scribble_->redo();
}
void ImageMattingView::onClear() {
  if (scribble_) scribble_->clearScribble();
}
void ImageMattingView::onRadius() {
  if (scribble_) scribble_->changeBrushRadius(radiusSlider_.floatValue());
}

void ImageMattingView::onZoomOut() {
  if (!scribble_ || scribble_->getImageFilePath().empty()) return;
  scale_ = scribble_->getCanvasScale() - 0.1f;
  scribble_->changeCanvasScale(scale_);
}

void ImageMattingView::onZoomIn() {
  if (!scribble_ || scribble_->getImageFilePath().empty()) return;
  scale_ = scribble_->getCanvasScale() + 0.1f;
  scribble_->changeCanvasScale(scale_);
}

void ImageMattingView::onFitToView() {
  if (scribble_) scribble_->onFitToView();
}
void ImageMattingView::onNormalView() {
  if (scribble_) scribble_->onNormalView();
}

void ImageMattingView::setZoomLabel() {
  if (!scribble_) return;
  char text[32];
  snprintf(text, sizeof text, "%d%%", static_cast<int>(scribble_->getCanvasScale() * 100));
  zoomLabel_.setStringValue(text);
}

// ---- tool buttons ----

void ImageMattingView::onBlurMode(int tag) {
  if (!photoLoaded() || (tag != 101 && tag != 102)) return;
  const int mode = tag - 100;
  if (mode == scribble_->getBlurMode()) return;
  scribble_->setBlurMode(mode);
  changeBlurModeUI(tag);
}

void ImageMattingView::changeBlurModeUI(int tag) {
  setButtonImage(101, toolImage(101, false));
  setButtonImage(102, toolImage(102, false));
  setButtonImage(tag, toolImage(tag, true));
  if (preview_) preview_->hideBlurType(tag == 102);
  if (tag == 101) {
    const int status = scribble_->getPaintStatus();
    onDefaultModeBrush(status == 0 ? 201 : status + 200);
    scribble_->setBlurType(scribble_->getBlurType());
  } else {
    const int level = scribble_->getBlurLevel();
    onBlurLevelBtn(level == 0 ? 306 : level + 300);
  }
}

void ImageMattingView::onDefaultModeBrush(int tag) {
  if (!photoLoaded() || tag < 201 || tag > 203) return;
  const int status = tag - 200;
  if (status == scribble_->getPaintStatus()) return;
  scribble_->setPaintStatus(status);
  if (tag == 203) {
    scribble_->changeBrush(kEraser);
  } else {
    scribble_->changeColor(tag == 202 ? kBackgroundColour : kSubjectColour);
    scribble_->changeBrush(kPen);
  }
  changeBrushStatus(tag);
}

void ImageMattingView::changeBrushStatus(int tag) {
  for (int t = 201; t <= 203; ++t) setButtonImage(t, toolImage(t, false));
  setButtonImage(tag, toolImage(tag, true));
}

void ImageMattingView::onBlurLevelBtn(int tag) {
  if (!photoLoaded() || tag < 301 || tag > 307) return;
  const int level = tag - 300;
  const int previous = scribble_->getBlurLevel();
  if (level == previous) return;
  scribble_->setPaintBlurLevel(level);
  scribble_->changeColor(levelColour(tag));
  if (previous == 0 || previous == 7) scribble_->changeBrush(kPen);
  if (level == 7) scribble_->changeBrush(kEraser);
  changeBlurLevelUI(tag);
}

void ImageMattingView::changeBlurLevelUI(int tag) {
  for (int t = 301; t <= 307; ++t) setButtonImage(t, toolImage(t, false));
  setButtonImage(tag, toolImage(tag, true));
}

// ---- status line ----

void ImageMattingView::dealRefreshInfoStatus(const std::string& text) {
  infoLabel_.setStringValue(text);
  if (text.empty()) {
    infoLabel_.setHidden(true);
    if (busy_) busy_->stopAnimation();
    busy_.reset();
    return;
  }
  infoLabel_.setHidden(false);
  busy_ = std::make_unique<appkit::ProgressIndicator>(appkit::Rect(14, 8, 16, 16));
  busy_->setInverted(true);  // white on the dark bar
  statusBar_.addSubview(busy_.get());
  busy_->startAnimation();
}

// ---- rating ----

void ImageMattingView::rateApp() {
  const std::string key = std::string("haveRate") + "Quellane" + QUELLANE_VERSION;
  auto& defaults = appkit::UserDefaults::standard();
  if (defaults.boolForKey(key)) return;
  appkit::AlertOptions alert;
  alert.messageText = "Like Quellane?";
  alert.informativeText =
      "If you enjoy using Quellane, would you mind taking a moment to rate it? Thanks for your support!";
  alert.buttons = {"Rate it now", "No,thanks", "Remind me later"};
  alert.style = appkit::AlertStyle::Informational;
  appkit::showAlert(alert, window_ ? window_->gtkWindow() : nullptr, [key](int answer) {
    // There is no store page to open; both first answers stop the prompt for this version.
    if (answer == 0 || answer == 1) appkit::UserDefaults::standard().setBool(key, true);
  });
}

}  // namespace plugin
