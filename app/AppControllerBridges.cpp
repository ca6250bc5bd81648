// The application controller's side of the bridges: the AppKit notifications the engine side posts for the
// window (title, tracking areas, the tool's cursor) and the tooltip handler.
#include <string>

#include "app/AppController.h"
#include "editor/Bridges.h"
#include "kits/appkit/NotificationCenter.h"

namespace app {

void AppController::observeBridges() {
  appkit::NotificationCenter& centre = appkit::NotificationCenter::defaultCenter();
  auto observe = [this, &centre](const char* name, appkit::NotificationCenter::Handler handler) {
    centre.addObserver(this, name, nullptr, std::move(handler));
  };
  // The engine side has closed the panel already; the window shows nothing of it.
  for (const char* name : {"closeToolPanel", "closeColorPanel", "closeLayerPanel"})
    observe(name, [](const appkit::Notification&) {});
  observe("addMouseTrackingArea", [this](const appkit::Notification& n) {
    const std::string key = n.value<std::string>("key");
    if (!m_glView || key.empty()) return;
    // The engine's points are the view's: its design size is the view's size at zoom 1.
    m_glView->addTrackingArea(appkit::Rect(n.value<float>("x"), n.value<float>("y"), n.value<float>("width"),
                                           n.value<float>("height")),
                              key);
  });
  observe("removeMouseTrackingArea", [this](const appkit::Notification& n) {
    if (m_glView) m_glView->removeTrackingAreaForKey(n.value<std::string>("key"));
  });
  observe("setDauberyState", [this](const appkit::Notification& n) {
    const int state = CIEAGLView::stateForName(n.value<std::string>("state"));
    if (!m_glView || state < 0) return;
    m_glView->setGLViewState(state);
    m_glView->setCursorByState();
  });
  observe("setWindowTitle", [this](const appkit::Notification& n) { setDocumentTitle(n.value<std::string>("title")); });
  bridge::setToolTipHandler(
      [this](int key, bool show, float x, float y, float width, float height, const std::string& text) {
        if (m_glView) m_glView->refreshTooltipArea(appkit::Rect(x, y, width, height), text, key, show);
      });
}

void AppController::stopObservingBridges() {
  appkit::NotificationCenter::defaultCenter().removeObserversOf(this);
  bridge::setToolTipHandler({});
}

}  // namespace app
