// The AppKit side's requests for the editor's panels, tools and layers, passed on to the main view; without
// one (before launch, after the document closed) each does nothing and answers 0 or false.
#include "app/AppDelegate.h"

namespace app {

// A request made without a main view is dropped, not remembered: a panel asked for before launch
// is not shown once the view exists.
void AppDelegate::showToolPanel(bool show) {
  if (m_pMainView) m_pMainView->showToolPanel(show);
}
void AppDelegate::showColorPanel(bool show) {
  if (m_pMainView) m_pMainView->showColorPanel(show);
}
void AppDelegate::showLayerPanel(bool show) {
  if (m_pMainView) m_pMainView->showLayerPanel(show);
}
void AppDelegate::showPropertyPanel(bool show) {
  if (m_pMainView) m_pMainView->showPropertyPanel(show);
}
// The pointer test comes first and short-circuits, so false can mean either a hidden panel or no
// main view at all.
bool AppDelegate::isToolPanelShow() const { return m_pMainView && m_pMainView->isToolPanelShow(); }
bool AppDelegate::isColorPanelShow() const { return m_pMainView && m_pMainView->isColorPanelShow(); }
bool AppDelegate::isLayerPanelShow() const { return m_pMainView && m_pMainView->isLayerPanelShow(); }
bool AppDelegate::isPropertyPanelShow() const { return m_pMainView && m_pMainView->isPropertyPanelShow(); }

// Unlike the other requests, this one reports a missing view as a failed result with a message, so
// the caller can tell the user why nothing was imported.
OpenResult AppDelegate::importBackgroundImage(const char* path) {
  if (!m_pMainView) return OpenResult{false, "No document view."};
  return m_pMainView->importBackgroundImage(path);
}

// The zoom requests return nothing, so a caller cannot tell a dropped request from one passed on;
// mainView() tells whether there is a receiver.
void AppDelegate::layerZoomLeft() {
  if (m_pMainView) m_pMainView->layerZoomLeft();
}
void AppDelegate::layerZoomRight() {
  if (m_pMainView) m_pMainView->layerZoomRight();
}
void AppDelegate::layerZoomUp() {
  if (m_pMainView) m_pMainView->layerZoomUp();
}
void AppDelegate::layerZoomDown() {
  if (m_pMainView) m_pMainView->layerZoomDown();
}

// The main view's own number is handed back unchanged; 0 is what the caller gets when there is no
// view to ask.
int AppDelegate::toolSelection() { return m_pMainView ? m_pMainView->toolSelection() : 0; }
int AppDelegate::toolBrush() { return m_pMainView ? m_pMainView->toolBrush() : 0; }
int AppDelegate::toolEraser() { return m_pMainView ? m_pMainView->toolEraser() : 0; }
int AppDelegate::toolText() { return m_pMainView ? m_pMainView->toolText() : 0; }
int AppDelegate::toolImage() { return m_pMainView ? m_pMainView->toolImage() : 0; }
int AppDelegate::toolPlay() { return m_pMainView ? m_pMainView->toolPlay() : 0; }
int AppDelegate::toolPickColor() { return m_pMainView ? m_pMainView->toolPickColor() : 0; }
int AppDelegate::toolCanvasZoom() { return m_pMainView ? m_pMainView->toolCanvasZoom() : 0; }

int AppDelegate::clearLayer() { return m_pMainView ? m_pMainView->clearLayer() : 0; }
// Both values of apply are forwarded, so false is a request of its own and not a call to skip.
int AppDelegate::applyTransform(bool apply) { return m_pMainView ? m_pMainView->applyTransform(apply) : 0; }

}  // namespace app
