// The tool panel's choices turned into the drawing view's tool state, and the tool buttons pressed on request.
#include "app/MainView.h"

#include "editor/Bridges.h"
#include "editor/BrushesBar.h"
#include "editor/EraserBar.h"
#include "editor/ToolPanel.h"

namespace app {

using namespace stage2d;

// The common path of the setState methods: the before hook, the state itself, the after hook, then
// the name to the bridge. Either hook may be null. Nothing checks that state and name agree, so a
// caller must spell the same constant in both.
void MainView::switchState(int state, const char* name, void (MainView::*before)(), void (MainView::*after)()) {
  // Without a drawing view nothing happens at all: no hook runs, and the bridge is not told of a
  // state that was not set.
  if (!m_pDrawView) return;
  if (before) (this->*before)();
  m_pDrawView->setDauberyState(static_cast<tagDauberyState>(state));
  if (after) (this->*after)();
  bridge::setDauberyState(name);
}

// Runs as the after hook of setStateDraw, so the brush is chosen again when the drawing view has
// already been given the draw state.
void MainView::reselectBrush() {
  if (m_pBrushesBar) m_pBrushesBar->setCurrentBrush();
}

void MainView::reselectEraser() {
  if (m_pEraserBar) m_pEraserBar->setCurrentEraser();
}

// The bars are hidden before the state changes here, while setStatePickColor hides them after it.
void MainView::setStateSelection(CCObject*) {
  switchState(kDauberyStateSelection, "kDauberyStateSelection", &MainView::allBarDisappear, nullptr);
}
void MainView::setStateLayerPos(CCObject*) {
  switchState(kDauberyStateLayerPos, "kDauberyStateLayerPos", nullptr, nullptr);
}
void MainView::setStateTransform(CCObject*) {
  switchState(kDauberyStateTransform, "kDauberyStateTransform", nullptr, nullptr);
}
void MainView::setStateDraw(CCObject*) {
  switchState(kDauberyStateDraw, "kDauberyStateDraw", nullptr, &MainView::reselectBrush);
}
void MainView::setStateEraser(CCObject*) {
  switchState(kDauberyStateEraser, "kDauberyStateEraser", nullptr, &MainView::reselectEraser);
}
void MainView::setStateText(CCObject*) { switchState(kDauberyStateText, "kDauberyStateText", nullptr, nullptr); }
void MainView::setStateCanvasZoom(CCObject*) {
  switchState(kDauberyStateCanvasZoom, "kDauberyStateCanvasZoom", nullptr, nullptr);
}
void MainView::setStateLayerZoom(CCObject*) {
  switchState(kDauberyStateLayerZoom, "kDauberyStateLayerZoom", nullptr, nullptr);
}
void MainView::setStatePickColor(CCObject*) {
  switchState(kDauberyStatePickColor, "kDauberyStatePickColor", nullptr, &MainView::allBarDisappear);
}
void MainView::setStateImage(CCObject*) { switchState(kDauberyStateImage, "kDauberyStateImage", nullptr, nullptr); }

namespace {

// Presses a tool button of the panel: 1 when there was a panel to press it on.
int Press(ToolPanel* panel, void (ToolPanel::*tool)()) {
  if (!panel) return 0;
  (panel->*tool)();
  return 1;
}

}  // namespace

// This and the tool methods below return 0 and do nothing while m_pToolPanel is null. With a panel
// the result is 1 whatever the press led to, since the panel's methods return void.
int MainView::toolSelection() { return Press(m_pToolPanel, &ToolPanel::toolSelection); }
int MainView::toolBrush() { return Press(m_pToolPanel, &ToolPanel::toolBrush); }
int MainView::toolEraser() { return Press(m_pToolPanel, &ToolPanel::toolEraser); }
int MainView::toolText() { return Press(m_pToolPanel, &ToolPanel::toolText); }
int MainView::toolImage() { return Press(m_pToolPanel, &ToolPanel::toolImage); }
int MainView::toolPlay() { return Press(m_pToolPanel, &ToolPanel::toolPlay); }
int MainView::toolPickColor() { return Press(m_pToolPanel, &ToolPanel::toolPickColor); }
int MainView::toolCanvasZoom() { return Press(m_pToolPanel, &ToolPanel::toolCanvasZoom); }

}  // namespace app
