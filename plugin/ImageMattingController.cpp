#include "plugin/ImageMattingController.h"

#include "kits/appkit/Timer.h"
#include "kits/appkit/UserDefaults.h"
#include "plugin/CanvasColour.h"
#include "plugin/ScribbleSession.h"

namespace plugin {

namespace {

// The tutorial greets the user once per program start: each document the program opens runs a controller of
// its own, and a second greeting in one sitting is a nuisance.
bool& helpShownThisStart() {
  static bool shown = false;
  return shown;
}

}  // namespace

ImageMattingController::ImageMattingController(DWD_HANDLE document, void* parentWindow, PluginViewsFactory factory)
    : document_(document), parentWindow_(parentWindow), factory_(std::move(factory)) {
  if (!factory_) factory_ = makeDefaultPluginViews;
}

ImageMattingController::~ImageMattingController() {
  if (helpTimer_) helpTimer_->invalidate();
  if (views_) views_->disconnect();
  session_.reset();
  views_.reset();
}

void ImageMattingController::run() {
  active_ = true;
  // The document's paper is white; the plug-in's canvas is dark from the first frame on, photo or not.
  DWD_SetBackgroundColor(document_, kCanvasColour.red, kCanvasColour.green, kCanvasColour.blue, 255);
  if (!loaded_) {
    // Made once per controller; later runs show the same objects again.
    loaded_ = true;
    views_ = factory_(*this, parentWindow_);
    session_ = std::make_unique<ScribbleSession>(document_, views_ ? views_->resultViews() : nullptr, folder_.path());
    if (views_) views_->connect(*session_);
  }
  if (!views_) return;
  views_->attach();
  if (helpTimer_) helpTimer_->invalidate();
  helpTimer_ = appkit::Timer::schedule(kHelpDelaySeconds, false, [this](appkit::Timer&) {
    if (!active_ || !views_ || helpShownThisStart()) return;
    if (appkit::UserDefaults::standard().boolForKey(kHideHelpKey)) return;
    helpShownThisStart() = true;
    views_->showHelpWindow();
  });
}

void ImageMattingController::stop() {
  active_ = false;
  if (helpTimer_) helpTimer_->invalidate();
  if (session_) {
    // Every command handed out so far is stopped (results still on their way are dropped), and the running
    // one has ended when this returns.
    session_->processor().stopCutOutImageThread();
    session_->processor().cancelCutOutImageThread();
  }
  if (views_) views_->detach();
}

int ImageMattingController::undo(void*) {
  DWD_UndoStroke(document_);
  return 0;
}

int ImageMattingController::redo(void*) {
  DWD_RedoStroke(document_);
  return 0;
}

}  // namespace plugin
