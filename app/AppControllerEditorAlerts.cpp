// The editor's requests that need the AppKit side: the question whether a pending transform is applied, the
// confirmation before the active layer is cleared, and the choice of a background picture.
#include "app/AppController.h"
#include "kits/appkit/Alert.h"
#include "kits/appkit/NotificationCenter.h"
#include "kits/appkit/OpenPanel.h"

namespace app {

namespace {

// The requests, each with its answer; the controller is the owner of the observers.
const char kApplyTransform[] = "alertApplyTransform";
const char kClearLayer[] = "clearLayer";
const char kImportBackground[] = "importBackgroundImage";

}  // namespace

void AppController::observeEditorRequests() {
  appkit::NotificationCenter& centre = appkit::NotificationCenter::defaultCenter();
  centre.addObserver(this, kApplyTransform, nullptr, [this](const appkit::Notification&) { alertIsApplyTransform(); });
  centre.addObserver(this, kClearLayer, nullptr, [this](const appkit::Notification&) { alertClearLayer(); });
  centre.addObserver(this, kImportBackground, nullptr,
                     [this](const appkit::Notification&) { importBackgroundImage(); });
}

void AppController::forgetEditorRequests() {
  appkit::NotificationCenter& centre = appkit::NotificationCenter::defaultCenter();
  for (const char* name : {kApplyTransform, kClearLayer, kImportBackground}) centre.removeObserversOf(this, name);
}

void AppController::alertIsApplyTransform() {
  // Several requests while the question is up (a tool switch, then a layer touch) get one answer.
  if (m_askingApplyTransform || !m_delegate) return;
  m_askingApplyTransform = true;
  appkit::AlertOptions alert;
  alert.messageText = "Apply the transformation?";
  alert.informativeText = "The layer shows a transformation that has not been applied yet.";
  alert.buttons = {"Apply", "Cancel"};
  appkit::showAlert(alert, m_window ? m_window->gtkWindow() : nullptr, [this](int answer) {
    m_askingApplyTransform = false;
    // Closing the alert without an answer keeps the transformation pending: the next step asks again.
    if (answer == 0 || answer == 1) {
      if (m_delegate) m_delegate->applyTransform(answer == 0);
    }
  });
}

void AppController::alertClearLayer() {
  if (!m_delegate) return;
  appkit::AlertOptions alert;
  alert.messageText = "Clear the layer?";
  alert.informativeText = "Everything on the active layer is erased. Undo brings it back.";
  alert.buttons = {"Clear", "Cancel"};
  appkit::showAlert(alert, m_window ? m_window->gtkWindow() : nullptr, [this](int answer) {
    if (answer == 0 && m_delegate) m_delegate->clearLayer();
  });
}

void AppController::importBackgroundImage() {
  if (!m_delegate) return;
  std::shared_ptr<appkit::OpenPanel> panel = appkit::OpenPanel::openPanel();
  panel->setTitle("Background Picture");
  panel->setAllowedFileTypes(pictureTypes());
  panel->beginSheetModalForWindow(m_window.get(), [this, panel](int result) {
    if (result != appkit::kModalResponseOK || !m_delegate) return;
    const OpenResult r = m_delegate->importBackgroundImage(panel->path().c_str());
    if (!r.ok) showError("The picture could not be made the background.", r.error);
  });
}

}  // namespace app
