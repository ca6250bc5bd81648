/*
 * Builds the plug-in's main view (tool column, status line, brush-size bar and hint panels) and
 * turns its controls into calls on the scribble view. Tool state such as mode, brush, level and
 * blur type is read back from the scribble view, and the buttons are repainted to match it.
 * Notifications bring in photos, zoom changes, status text and the host's undo and redo. Work
 * handed to the main thread holds a weak reference to alive_, so it does nothing once the view is
 * gone. The constructor builds the controls once, and layout() must then place them for each
 * window size.
 */
#include "plugin/ImageMattingView.h"

#include <cmath>
#include <initializer_list>
#include <cstdio>

#include "kits/appkit/Alert.h"
#include "kits/appkit/Application.h"
#include "kits/appkit/MainThread.h"
#include "kits/appkit/SavePanel.h"
#include "kits/appkit/Window.h"
#include "plugin/CanvasColour.h"
#include "plugin/HelpWindow.h"
#include "plugin/MarkHistory.h"
#include "plugin/MyCustomedSliderCell.h"
#include "plugin/RatingPrompt.h"
#include "plugin/RectangleMarkerView.h"
#include "plugin/ScribbleSide.h"
#include "plugin/ScribbleView.h"
#include "plugin/ShowImageView.h"

#ifndef QUELLANE_VERSION
// Used when the build defines no version: the status line then reads "v0". The same string ends
// the rating prompt's key, so a new version has a key of its own.
#define QUELLANE_VERSION "0"
#endif

namespace plugin {

namespace {

// Mark colours (0x00BBGGRR) and brushes of the tool buttons.
constexpr int kSubjectColour = 0x0000FF;
// Read as 0x00BBGGRR this is blue 0x6F, green 0x35 and red 0. levelColour returns the same value
// for its default case.
constexpr int kBackgroundColour = 0x6F3500;
constexpr const char* kPen = "pen_1.bru";
constexpr const char* kEraser = "eraser_1.bru";

// Tags 306 and 307 both take the default. For 307 the colour hardly matters, because
// onBlurLevelBtn switches to the eraser brush right after setting it.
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

// Level images count from 0 while their tags count from 301: tag 304 when active gives
// "mat-blur-3-a.png". Tag 307 is outside that range and has an image of its own. An unknown tag
// leaves the base empty, so only the suffix comes back.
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

constexpr double kToolSide = 40;  // a tool button; its art is 32 x 32
// One button of 40 plus a gap of 4. The bars' heights are multiples of this step, so seven level
// buttons need 308.
constexpr double kToolStep = 44;
constexpr int kToolBarGrey = 18;
constexpr int kStatusGrey = 221;

}  // namespace

// Frames of zero size are placeholders that layout() fills in. The tool bars get their real
// heights here, since layout() only moves them and computes their positions from those heights.
ImageMattingView::ImageMattingView()
    : appkit::View(appkit::Rect(0, 0, 1000, 700)),
      leftActionBg_(appkit::Rect(0, 0, 0, 0), kToolBarGrey),
      modeTools_(appkit::Rect(0, 0, MainViewLayout::kToolColumnWidth, 2 * kToolStep)),
      defaultTools_(appkit::Rect(0, 0, MainViewLayout::kToolColumnWidth, 4 * kToolStep + 8)),
      highTools_(appkit::Rect(0, 0, MainViewLayout::kToolColumnWidth, 7 * kToolStep)),
      moveBtn_(appkit::Rect(8, 0, kToolSide, kToolSide)),
      statusBg_(appkit::Rect(0, 0, 0, 0), kStatusGrey, 4),
      zoomLabel_(appkit::Rect(0, 3, 60, 18)),
      versionLabel_(appkit::Rect(0, 3, 64, 18)),
      infoLabel_(appkit::Rect(28, 3, 400, 18)),
      statusInfoLabel_(appkit::Rect(0, 3, 200, 18)),
      tutorialBtn_(appkit::Rect(0, 2, 76, 20)),
      busyFrame_(6, 4, 16, 16),
      scribbleBar_(appkit::Rect(0, 0, 0, 0), kToolBarGrey),
      radiusLabel_(appkit::Rect(12, 0, 76, 18), "Brush size"),
      radiusSlider_(appkit::Rect(92, 0, 180, 24)),
      clearBtn_(appkit::Rect(284, 0, 96, 26)),
      helpLeft_(appkit::Rect(0, 0, 0, 0), kToolBarGrey),
      helpRight_(appkit::Rect(0, 0, 0, 0), kToolBarGrey),
      helpLeftTitle_(appkit::Rect(0, 0, 0, 0), "Open a photo to begin"),
      helpLeftText_(appkit::Rect(0, 0, 0, 0), "File \u25b8 Open..., drop it here, or paste it"),
      helpRightText_(appkit::Rect(0, 0, 0, 0), "The photo with its background blurred appears here"),
      accessory_(appkit::Rect(0, 0, 423, 58)),
      formatPopUp_(appkit::Rect(167, 18, 173, 21)),
      formatLabel_(appkit::Rect(90, 20, 68, 19), "Format:") {
  setName("ImageMattingView");
  initView();
}

ImageMattingView::~ImageMattingView() {
  // This goes first: blocks still queued for the main thread then fail to lock their weak pointer
  // and leave the dying view alone. The timers, observers and menu items that could call back into
  // it are taken away next.
  alive_.reset();
  for (auto& t : timers_) t->invalidate();
  for (auto id : observers_) appkit::NotificationCenter::defaultCenter().removeObserver(id);
  removeMenus();
  // The accessory view is a member of this object, so the panel has to let go of it before the
  // members are destroyed.
  if (savePanel_) savePanel_->setAccessoryView(nullptr);
  if (preview_) preview_->controlsView().removeFromSuperview();
  // The hints are members of this view but children of the drop target, so they must leave that
  // parent before they are destroyed.
  for (appkit::View* hint : {static_cast<appkit::View*>(&helpLeft_), static_cast<appkit::View*>(&helpRight_)}) {
    hint->removeFromSuperview();
  }
  if (dropView_) dropView_->removeFromSuperview();
}

void ImageMattingView::addToolButton(appkit::View& bar, int tag) {
  auto button = std::make_unique<appkit::Button>(appkit::Rect(8, 0, kToolSide, kToolSide));
  button->setTag(tag);
  button->setBordered(false);
  button->setName("ToolButton" + std::to_string(tag));
  // The hundreds of the tag choose the handler: 101 and 102 set the mode, 201 to 203 the brush,
  // and 301 to 307 the blur level.
  button->setAction([this, tag](appkit::Button&) {
    if (tag < 200) onBlurMode(tag);
    else if (tag < 300) onDefaultModeBrush(tag);
    else onBlurLevelBtn(tag);
  });
  bar.addSubview(button.get());
  // The map owns the button and the bar only gets a raw pointer. The button must be in the map
  // before setButtonImage runs, because that finds it by tag.
  buttons_[tag] = std::move(button);
  setButtonImage(tag, toolImage(tag, false));
}

void ImageMattingView::initView() {
  // The tool column: the two modes, then the bar of the current mode.
  leftActionBg_.setName("LeftActionView");
  addSubview(&leftActionBg_);
  leftActionBg_.addSubview(&modeTools_);
  leftActionBg_.addSubview(&defaultTools_);
  leftActionBg_.addSubview(&highTools_);
  // The buttons are created here and positioned below through buttons_[tag]. A tag missing from
  // this step would give a null entry there and a crash.
  for (int tag : {101, 102}) addToolButton(modeTools_, tag);
  for (int tag : {201, 202, 203}) addToolButton(defaultTools_, tag);
  for (int tag = 301; tag <= 307; ++tag) addToolButton(highTools_, tag);
  // Top down within each bar.
  for (int tag : {101, 102}) buttons_[tag]->setFrameOrigin(appkit::Point{8, kToolStep * (102 - tag) + 2});
  // Origins grow upwards, so the lowest tag gets the highest place: 201 sits at 140, 202 at 96 and
  // 203 at 52. The extra step and 8 points leave the bottom slot free for the move button at 2.
  for (int tag : {201, 202, 203}) buttons_[tag]->setFrameOrigin(appkit::Point{8, kToolStep * (203 - tag) + kToolStep + 8});
  for (int tag = 301; tag <= 307; ++tag) buttons_[tag]->setFrameOrigin(appkit::Point{8, kToolStep * (307 - tag) + 2});
  moveBtn_.setBordered(false);
  moveBtn_.setName("MoveRectangleButton");
  moveBtn_.setAction([this](appkit::Button&) { onMoveRectangle(); });
  moveBtn_.setFrameOrigin(appkit::Point{8, 2});
  defaultTools_.addSubview(&moveBtn_);
  // Tag 0 stands for the move button, which is a member and not an entry of buttons_.
  setButtonImage(0, "mat-move.png");
  // Both bars and the move button stay hidden until changeBlurModeUI shows those of the chosen
  // mode.
  defaultTools_.setHidden(true);
  highTools_.setHidden(true);
  moveBtn_.setHidden(true);

  // The status line.
  statusBg_.setName("StatusBar");
  // Its rounded corners lie over the canvas where only the scribble view's part of it is drawn: they show the
  // canvas's own colour rather than whatever it last drew there.
  statusBg_.setCornerBackdrop(kCanvasColour.red, kCanvasColour.green, kCanvasColour.blue);
  addSubview(&statusBg_);
  zoomLabel_.setStringValue("");
  zoomLabel_.setHidden(true);
  infoLabel_.setStringValue("");
  statusInfoLabel_.setStringValue("");
  versionLabel_.setStringValue(std::string("v") + QUELLANE_VERSION);
  versionLabel_.setAlignment(appkit::TextAlignment::Right);
  zoomLabel_.setAlignment(appkit::TextAlignment::Right);
  tutorialBtn_.setTitle("Tutorial");
  tutorialBtn_.setFontSize(11);
  tutorialBtn_.setName("TutorialButton");
  tutorialBtn_.setAction([this](appkit::Button&) { onTutorial(); });
  for (appkit::View* v : std::initializer_list<appkit::View*>{&infoLabel_, &statusInfoLabel_, &tutorialBtn_,
                                                              &zoomLabel_, &versionLabel_}) {
    statusBg_.addSubview(v);
  }

  // The brush-size bar.
  scribbleBar_.setName("ScribbleBar");
  addSubview(&scribbleBar_);
  radiusLabel_.setTextColor(0.85, 0.85, 0.85);
  radiusSlider_.setTag(50);
  radiusSlider_.setCell(std::make_unique<MyCustomedSliderCell>());
  // onRadius passes this value on unscaled, so the range 1 to 5 is also the range of radii the
  // scribble view is given.
  radiusSlider_.setMinValue(1);
  radiusSlider_.setMaxValue(5);
  radiusSlider_.setDoubleValue(2.5);
  radiusSlider_.setAction([this](appkit::Slider&) { onRadius(); });
  clearBtn_.setTitle("Clear marks");
  clearBtn_.setName("ClearMarksButton");
  clearBtn_.setAction([this](appkit::Button&) { onClear(); });
  for (appkit::View* v : std::initializer_list<appkit::View*>{&radiusLabel_, &radiusSlider_, &clearBtn_}) {
    scribbleBar_.addSubview(v);
  }

  // The hint panels (placed over the views when the drop target comes).
  helpLeft_.setName("HelpLeftView");
  helpRight_.setName("HelpRightView");
  helpLeftTitle_.setFontSize(20);
  for (appkit::Label* l : {&helpLeftTitle_, &helpLeftText_, &helpRightText_}) {
    l->setTextColor(0.8, 0.8, 0.8);
    l->setAlignment(appkit::TextAlignment::Center);
  }
  helpLeft_.addSubview(&helpLeftTitle_);
  helpLeft_.addSubview(&helpLeftText_);
  helpRight_.addSubview(&helpRightText_);

  formatPopUp_.addItemsWithTitles({"PNG", "JPEG", "BMP", "TIFF", "GIF"});
  formatPopUp_.selectItemAtIndex(0);
  formatPopUp_.setTag(100);
  formatPopUp_.setAction([this](appkit::PopUpButton&) { changeFileFormat(); });
  accessory_.addSubview(&formatLabel_);
  accessory_.addSubview(&formatPopUp_);

  // The menu items' actions capture this view, so the destructor has to undo this call with
  // removeMenus.
  installMenus();

  auto& centre = appkit::NotificationCenter::defaultCenter();
  observers_.push_back(centre.addObserver(this, "openImage", nullptr, [this](const appkit::Notification& n) {
    std::vector<std::string> paths = n.value<std::vector<std::string>>("paths");
    // Without a "paths" value the notification's object is taken as the list. The cast is
    // unchecked, so a poster that sets an object must point it at a vector of strings.
    if (paths.empty() && n.object) paths = *static_cast<const std::vector<std::string>*>(n.object);
    // Posted by the shell or a drop on the main thread; a post from elsewhere waits for it.
    std::weak_ptr<ImageMattingView*> alive = alive_;
    // The paths are captured by value, since the block may run after the notification and its
    // object are gone.
    appkit::runOnMainThread(
        [alive, paths] {
          if (auto self = alive.lock()) (*self)->openImage(paths);
        },
        appkit::isMainThread());
  }));
  observers_.push_back(centre.addObserver(this, "setZoom", nullptr, [this](const appkit::Notification&) { setZoomLabel(); }));
  // The host's undo and redo are the marks' while a photo is held.
  observers_.push_back(centre.addObserver(this, kMarkHistoryNotification, nullptr, [this](const appkit::Notification& n) {
    // The poster supplies a shared record and the observer fills it in. Listening is set even with
    // no photo, so the poster can tell a view without a photo from no view at all; the other
    // fields are written only when the canvas has a scale.
    auto answer = n.value<std::shared_ptr<MarkHistory>>("answer");
    if (!answer) return;
    answer->listening = true;
    if (!scribble_ || !(scribble_->getCanvasScale() > 0.0f)) return;
    answer->holdsPhoto = true;
    answer->canUndo = canUndoMark();
    answer->canRedo = canRedoMark();
  }));
  observers_.push_back(centre.addObserver(this, kUndoMarkNotification, nullptr, [this](const appkit::Notification&) { onUndo(); }));
  observers_.push_back(centre.addObserver(this, kRedoMarkNotification, nullptr, [this](const appkit::Notification&) { onRedo(); }));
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

// The preview is held as a plain pointer and is not deleted here. The old preview's controls leave
// before the pointer changes, and null simply detaches them. New controls get their frame at the
// next layout().
void ImageMattingView::setShowImageView(ShowImageView* preview) {
  if (preview_) preview_->controlsView().removeFromSuperview();
  preview_ = preview;
  if (preview_) addSubview(&preview_->controlsView());
}

void ImageMattingView::setDragDropView(appkit::View* dropView) {
  // Passing the same drop target again skips the removal. For a different one, or null, the hints
  // leave first, so they are not left as children of a view this object no longer tracks.
  if (dropView_ && dropView_ != dropView) {
    helpLeft_.removeFromSuperview();
    helpRight_.removeFromSuperview();
    dropView_->removeFromSuperview();
  }
  dropView_ = dropView;
  if (!dropView_) return;
  if (dropView_->superview() != this) addSubview(dropView_);
  // Over the views, and inside the drop target so that a photo dropped on a hint still opens.
  dropView_->addSubview(&helpLeft_);
  dropView_->addSubview(&helpRight_);
}

// Everything is placed from the given layout, in coordinates that grow upwards. The drop target
// and preview are optional, so they get frames only if set by now; setting one later needs another
// layout().
void ImageMattingView::layout(const MainViewLayout& l) {
  const double w = l.statusBar.size.width;
  // The tool column stands on top of the status bar, so their heights add up to the height of the
  // whole view.
  const double h = l.statusBar.size.height + l.toolColumn.size.height;
  setFrame(appkit::Rect(0, 0, w, h));

  leftActionBg_.setFrame(l.toolColumn);
  const double column = l.toolColumn.size.height;
  // Stacked from the top down. In a column 600 high the mode bar of 88 starts at 506 and the lower
  // bars must end at 492, which puts the default bar (184 high) at 308 and the level bar (308
  // high) at 184. Those two share the space, as only one is shown at a time.
  modeTools_.setFrameOrigin(appkit::Point{0, column - modeTools_.frame().size.height - 6});
  const double below = modeTools_.frame().origin.y - 14;
  defaultTools_.setFrameOrigin(appkit::Point{0, below - defaultTools_.frame().size.height});
  highTools_.setFrameOrigin(appkit::Point{0, below - highTools_.frame().size.height});

  statusBg_.setFrame(l.statusBar);
  // The left labels scale with the width and the right group keeps fixed distances from the edge.
  // At a width of 1000 the info label is 450 wide, the second label starts at 486, and the
  // tutorial button, zoom and version start at 774, 858 and 926.
  infoLabel_.setFrameSize(appkit::Size{std::max(0.0, w * 0.45), 18});
  statusInfoLabel_.setFrameOrigin(appkit::Point{28 + w * 0.45 + 8, 3});
  tutorialBtn_.setFrameOrigin(appkit::Point{w - 226, 2});
  zoomLabel_.setFrameOrigin(appkit::Point{w - 142, 3});
  versionLabel_.setFrameOrigin(appkit::Point{w - 74, 3});
  // Kept as a member because the spinner comes and goes: dealRefreshInfoStatus creates the next
  // one with this frame, and one already showing is moved here.
  busyFrame_ = appkit::Rect(6, 4, 16, 16);
  if (busy_) busy_->setFrame(busyFrame_);

  scribbleBar_.setFrame(l.scribbleBar);
  // The controls hang from the bar's top edge, so a taller bar adds its space below them.
  const double barTop = l.scribbleBar.size.height;
  radiusLabel_.setFrameOrigin(appkit::Point{12, barTop - 32});
  radiusSlider_.setFrameOrigin(appkit::Point{92, barTop - 35});
  clearBtn_.setFrameOrigin(appkit::Point{284, barTop - 36});
  if (preview_) preview_->controlsView().setFrame(l.previewBar);

  if (dropView_) {
    dropView_->setFrame(l.workArea);
    const appkit::Point o = l.workArea.origin;
    // The hints are children of the drop target, whose origin is the work area's, so that origin
    // is subtracted. With the work area at x 50, a rectangle at x 60 gets x 10.
    auto inArea = [&o](const appkit::Rect& r) { return appkit::Rect(r.origin.x - o.x, r.origin.y - o.y, r.size.width, r.size.height); };
    helpLeft_.setFrame(inArea(l.scribble));
    helpRight_.setFrame(inArea(l.preview));
  }
  const double sw = l.scribble.size.width, sh = l.scribble.size.height;
  helpLeftTitle_.setFrame(appkit::Rect(0, sh / 2 + 8, sw, 30));
  helpLeftText_.setFrame(appkit::Rect(0, sh / 2 - 24, sw, 20));
  helpRightText_.setFrame(appkit::Rect(0, sh / 2 - 8, l.preview.size.width, 20));
}

void ImageMattingView::setHintsVisible(bool visible) {
  helpLeft_.setHidden(!visible);
  helpRight_.setHidden(!visible);
}

appkit::Button* ImageMattingView::toolButton(int tag) {
  auto it = buttons_.find(tag);
  return it == buttons_.end() ? nullptr : it->second.get();
}

// The name is recorded even when no button has the tag, and buttonImage() answers from that
// record.
void ImageMattingView::setButtonImage(int tag, const std::string& image) {
  buttonImages_[tag] = image;
  appkit::Button* button = tag == 0 ? &moveBtn_ : toolButton(tag);
  if (button) button->setImage(appkit::Image::named(image));
}

// A canvas scale above zero is the sign that a photo is held. A true answer also means scribble_
// is not null, and callers use it without a further check.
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
  // While the matting thread has not ended the copy is refused with an alert, so the preview is
  // copied only between runs.
  if (!scribble_->isEndThreadStatus()) return showAlert("", "Being matting, please wait...");
  if (preview_) preview_->copyToClipboard();
}

void ImageMattingView::onUndo() {
  if (!scribble_) return;
  scribble_->undo();
  showBlurTypeInEffect();
}
void ImageMattingView::onRedo() {
  if (!scribble_) return;
  scribble_->redo();
  showBlurTypeInEffect();
}
void ImageMattingView::showBlurTypeInEffect() {
  // Passing over a blur type takes its lines back or brings them back with the mark.
  const int type = scribble_->getBlurType();
  // Types 1 to 4 become the tags 401 to 404, so type 3 gives 403. Other values leave the preview's
  // controls as they are.
  if (preview_ && type >= 1 && type <= 4) preview_->changeBlurTypeUI(400 + type);
}
// The Edit menu's enabling and the answer to the host's history request both rest on this test and
// the one below, so they agree with each other.
bool ImageMattingView::canUndoMark() const { return scribble_ && scribble_->getCanvasScale() > 0.0f && scribble_->canUndo(); }
bool ImageMattingView::canRedoMark() const { return scribble_ && scribble_->getCanvasScale() > 0.0f && scribble_->canRedo(); }
void ImageMattingView::onClear() {
  if (scribble_) scribble_->clearScribble();
}
void ImageMattingView::onRadius() {
  if (scribble_) scribble_->changeBrushRadius(radiusSlider_.floatValue());
}

void ImageMattingView::onZoomOut() {
  if (!scribble_ || scribble_->getImageFilePath().empty()) return;
  // The step starts from the canvas's present scale and not from the stored scale_, because
  // fitting or the normal view may have changed it since. A scale of 0.5 goes to 0.4.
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
  // The cast cuts off the fraction, so a scale of 0.256 reads "25%".
  snprintf(text, sizeof text, "%d%%", static_cast<int>(scribble_->getCanvasScale() * 100));
  zoomLabel_.setStringValue(text);
}

// ---- tool buttons ----

void ImageMattingView::onBlurMode(int tag) {
  if (!photoLoaded() || (tag != 101 && tag != 102)) return;
  const int mode = tag - 100;
  // Choosing the mode already in effect does nothing, so its brush and blur type are not applied
  // again.
  if (mode == scribble_->getBlurMode()) return;
  // The scribble view takes the mode first, because changeBlurModeUI then reads the brush, level
  // and type back from it.
  scribble_->setBlurMode(mode);
  changeBlurModeUI(tag);
}

// Needs a scribble view: unlike the marker and preview, it is used without a check. Besides
// swapping the bars, it shows the marker and move button for tag 101 only and hides the preview's
// blur types for tag 102.
void ImageMattingView::changeBlurModeUI(int tag) {
  setButtonImage(101, toolImage(101, false));
  setButtonImage(102, toolImage(102, false));
  setButtonImage(tag, toolImage(tag, true));
  defaultTools_.setHidden(tag != 101);
  highTools_.setHidden(tag != 102);
  moveBtn_.setHidden(tag != 101);
  if (marker_) marker_->setHidden(tag != 101);
  if (preview_) preview_->hideBlurType(tag == 102);
  if (tag == 101) {
    const int status = scribble_->getPaintStatus();
    // With no brush chosen yet (status 0) the subject pen, 201, is picked. A stored status 2 gives
    // 202, and onDefaultModeBrush then returns early because that status is already in effect,
    // leaving its button image as it was.
    onDefaultModeBrush(status == 0 ? 201 : status + 200);
    // Sets the type to its own present value, which hands it to the scribble view again after the
    // mode change. This is skipped while resuming_ is set.
    if (!resuming_) scribble_->setBlurType(scribble_->getBlurType());
  } else {
    const int level = scribble_->getBlurLevel();
    // Works as for the brushes: level 0 means none chosen and picks 306, while a stored level 4
    // gives 304 and changes nothing.
    onBlurLevelBtn(level == 0 ? 306 : level + 300);
  }
}

void ImageMattingView::onDefaultModeBrush(int tag) {
  if (!photoLoaded() || tag < 201 || tag > 203) return;
  const int status = tag - 200;
  if (status == scribble_->getPaintStatus()) return;
  scribble_->setPaintStatus(status);
  if (tag == 203) {
    // The eraser leaves the colour alone. Going back to either pen sets both colour and brush, so
    // nothing of the eraser remains.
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
  // The pen is needed only when coming from no level (0) or from the eraser (7): going from 3 to 5
  // changes just the colour. From 0 straight to 7 both lines run, and the eraser wins because it
  // comes last.
  if (previous == 0 || previous == 7) scribble_->changeBrush(kPen);
  if (level == 7) scribble_->changeBrush(kEraser);
  changeBlurLevelUI(tag);
}

void ImageMattingView::changeBlurLevelUI(int tag) {
  // All seven are reset first, so exactly one button looks active and the previous tag need not be
  // known.
  for (int t = 301; t <= 307; ++t) setButtonImage(t, toolImage(t, false));
  setButtonImage(tag, toolImage(tag, true));
}

void ImageMattingView::onMoveRectangle() {
  if (!marker_) return;
  const bool on = !marker_->isCanMove();
  marker_->setCanMove(on);
  setButtonImage(0, on ? "mat-move-a.png" : "mat-move.png");
}

void ImageMattingView::onTutorial() {
  // A tutorial is already running. Its modal loop still handles events, so the button can be
  // pressed again under it.
  if (tutorial_) return;
  const appkit::Rect f = window_ ? window_->frame() : appkit::Rect();
  const double x = f.origin.x, y = f.origin.y, w = f.size.width, h = f.size.height;
  // Four fifths of the window, centred: a window of 1000 by 700 at the origin gives 800 by 560 at
  // (100, 70).
  HelpWindow help(appkit::Rect(x + w / 10, y + h / 10, w * 4 / 5, h * 4 / 5),
                  appkit::kWindowTitled | appkit::kWindowClosable, helpDefaults_);
  help.hideCheckButton(true);
  // Points at a local object, so it is valid only during the modal run and is cleared after it.
  tutorial_ = &help;
  // Copied to the stack before the run, because alive_ itself cannot be read afterwards if the
  // view has been destroyed.
  std::weak_ptr<ImageMattingView*> alive = alive_;
  help.runModal();
  // The modal run may have outlived this view (the program ending under it).
  if (alive.lock()) tutorial_ = nullptr;
}

// ---- events that no child view took ----

void ImageMattingView::mouseDragged(const appkit::Event&) {
  // The pointer left a held corner handle: its drag ends.
  if (marker_ && marker_->getResponserViewTag() != -1) appkit::NotificationCenter::defaultCenter().post("mouseRangeOut");
}

void ImageMattingView::mouseUp(const appkit::Event& e) {
  // Only a release that belongs to mouse work the scribble input is still busy with is passed on;
  // others end here.
  if (!scribbleWidget_ || !scribbleWidget_->input() || !scribbleWidget_->input()->beResponsingMouseEvents()) return;
  appkit::Event up = e;
  // The release reached this view, so its position is worked out again from the window in the
  // scribble widget's own coordinates.
  up.locationInView = scribbleWidget_->convertPointFromView(e.locationInWindow, nullptr);
  scribbleWidget_->mouseUp(up);
}

void ImageMattingView::rightMouseDown(const appkit::Event& e) {
  rightMouseDown_ = true;
  appkit::View::rightMouseDown(e);
}

void ImageMattingView::rightMouseDragged(const appkit::Event& e) {
  // A drag with no press seen before it is treated as the press: it sets the flag, and the next
  // drag pans.
  if (!rightMouseDown_) return rightMouseDown(e);
  // The canvas pans first; then the marker and the preview follow the photo.
  appkit::View::rightMouseDragged(e);
  appkit::NotificationCenter::defaultCenter().post("changeGrabcutViewFrame");
}

void ImageMattingView::rightMouseUp(const appkit::Event& e) {
  appkit::View::rightMouseUp(e);
  rightMouseDown_ = false;
}

// ---- status line ----

void ImageMattingView::dealRefreshInfoStatus(const std::string& text) {
  infoLabel_.setStringValue(text);
  // Empty text means the work is over: the label is hidden and the spinner is stopped before it is
  // destroyed. Other text shows the label and starts a new spinner in place of the old one.
  if (text.empty()) {
    infoLabel_.setHidden(true);
    if (busy_) busy_->stopAnimation();
    busy_.reset();
    return;
  }
  infoLabel_.setHidden(false);
  busy_ = std::make_unique<appkit::ProgressIndicator>(busyFrame_);
  busy_->setInverted(true);  // white, as the Mac's colour-inverted spinner
  statusBg_.addSubview(busy_.get());
  busy_->startAnimation();
}

// ---- rating ----

void ImageMattingView::rateApp() {
  // There is no store page to open: either first answer only stops the prompt for this version.
  askForRating({"Like Quellane?",
                "If you enjoy using Quellane, would you mind taking a moment to rate it? Thanks for your support!",
                std::string("haveRate") + "Quellane" + QUELLANE_VERSION},
               window_ ? window_->gtkWindow() : nullptr);
}

}  // namespace plugin
