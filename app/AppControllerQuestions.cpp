// The questions the controller asks before something would drop the user's unsaved work: a new image, another
// document opened over the working one, and a photo opened or imported over the plug-in's marks. Closing the
// window or quitting drops nothing (the working copy is kept and opened again by the next start), so it asks
// nothing.
#include <utility>

#include "app/AppController.h"
#include "kits/appkit/Alert.h"
#include "kits/appkit/NotificationCenter.h"
#include "plugin/ImageMattingView.h"

namespace app {

namespace {
enum Answer { kSave = 0, kCancel = 1, kDontSave = 2 };
}  // namespace

void AppController::whenChangesAreSafe(std::function<void()> proceed, std::function<void()> beforeAsking) {
  DrawView* view = drawView();
  if (!view || !view->doesNeedSave()) {
    proceed();
    return;
  }
  if (m_questionOpen) return;  // one question at a time: the first one's answer decides
  m_questionOpen = true;
  if (beforeAsking) beforeAsking();
  appkit::AlertOptions alert;
  alert.messageText = "Do you want to save the changes you made to “" + m_documentTitle + "”?";
  alert.informativeText = "Your changes will be lost if you don't save them.";
  alert.buttons = {"Save", "Cancel", "Don't Save"};
  appkit::showAlert(alert, m_window ? m_window->gtkWindow() : nullptr,
                    [this, proceed = std::move(proceed)](int answer) mutable {
                      m_questionOpen = false;
                      if (answer == kDontSave) {
                        proceed();
                      } else if (answer == kSave) {
                        // Goes on once the document is in a file; a cancelled or failed save stops here.
                        m_afterSave = std::move(proceed);
                        saveButtonPressed();
                      }
                    });
}

void AppController::saveEnded(bool saved) {
  std::function<void()> next = std::move(m_afterSave);
  m_afterSave = nullptr;
  if (saved && next) next();
}

void AppController::observeQuestions() {
  // The plug-in asks before a photo replaces its marks; the marks are lost only when no saved document holds
  // them, which is what the question checks.
  appkit::NotificationCenter::defaultCenter().addObserver(
      this, plugin::ImageMattingView::kAskBeforeReplacingMarks, nullptr, [this](const appkit::Notification& n) {
        auto proceed = n.value<std::function<void()>>("proceed");
        if (proceed) whenChangesAreSafe(std::move(proceed), n.value<std::function<void()>>("beforeAsking"));
      });
  // Another photo in the document makes new work: it keeps no earlier document's name, so Save asks.
  appkit::NotificationCenter::defaultCenter().addObserver(
      this, plugin::ImageMattingView::kPhotoReplacedDocument, nullptr, [this](const appkit::Notification&) {
        if (DrawView* view = drawView()) view->forgetDocumentName();
        setDocumentTitle("Untitled");
      });
}

void AppController::forgetQuestions() {
  appkit::NotificationCenter::defaultCenter().removeObserversOf(this, plugin::ImageMattingView::kAskBeforeReplacingMarks);
  appkit::NotificationCenter::defaultCenter().removeObserversOf(this, plugin::ImageMattingView::kPhotoReplacedDocument);
}

void AppController::requestClose() { requestTerminate(); }

void AppController::newImageButtonPressed() {
  whenChangesAreSafe([this] {
    MainView* main = mainView();
    if (!main) return;
    main->newImage();
    setDocumentTitle("Untitled");
    showOpenNotice();
  });
}

}  // namespace app
