// The editor's floating panels, its property bars, the replay view and the scroll wheel, as the main view
// shows, hides and feeds them. Every step does nothing for a panel or bar that no scene has stored.
#include "app/MainView.h"

#include "editor/AddBrushPanel.h"
#include "editor/BackgroundPanel.h"
#include "editor/Bridges.h"
#include "editor/BrushesBar.h"
#include "editor/ColorPanel.h"
#include "editor/EraserBar.h"
#include "editor/ImageFiltersBar.h"
#include "editor/ImageFiltersNamePanel.h"
#include "editor/LayerPanel.h"
#include "editor/LayerPosBar.h"
#include "editor/PlayBar.h"
#include "editor/PlayView.h"
#include "editor/PointBezierPathPanel.h"
#include "editor/TextAdvancedFeaturesPanel.h"
#include "editor/TextBar.h"
#include "editor/ToolPanel.h"
#include "editor/TransformBar.h"
#include "editor/ZoomBar.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/actions/CCActionProperty.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCFloat.h"
#include "engine/scene/CCDirector.h"

namespace app {

using namespace stage2d;

namespace {

// Keys of m_popUpPanels, which holds only the panels the scroll wheel may go to; openers add the
// entry and closers erase it.
const char kBackgroundPanelKey[] = "BackgroundPanel";
const char kLayerPanelKey[] = "LayerPanel";

// The add-brush panel slides between just above the top edge and 50 units below it.
constexpr float kAddBrushX = 400;
constexpr float kAddBrushWidth = 300;
constexpr float kAddBrushHeight = 480;
constexpr float kAddBrushSlide = 0.5f;

CCSize VisibleSize() { return CCDirector::sharedDirector()->getVisibleSize(); }

// Takes node out of parent without stopping its actions and schedules: it comes back later.
void Detach(CCNode* parent, CCNode* node) {
  // A node that is null, has no parent or sits elsewhere is left alone. The slot's reference keeps
  // a detached panel alive.
  if (node && node->getParent() == parent) parent->removeChild(node, false);
}

// A child with tag that is shown.
CIPanel* VisiblePanel(CCNode* parent, int tag) {
  CCNode* child = parent->getChildByTag(tag);
  return child && child->isVisible() ? dynamic_cast<CIPanel*>(child) : nullptr;
}

float FloatOf(CCDictionary* d, const char* key) {
  auto* f = dynamic_cast<CCFloat*>(d->objectForKey(key));
  return f ? f->getValue() : 0.0f;
}

// The panel's rectangle in the main view: origin at its position, its content size, edges included.
bool PanelContains(CIPanel* panel, float x, float y) {
  const CCPoint at = panel->getPosition();
  const CCSize size = panel->getContentSize();
  // A 300 by 480 panel at (100, 200) covers x 100 to 400 and y 200 to 680.
  return x >= at.x && x <= at.x + size.width && y >= at.y && y <= at.y + size.height;
}

}  // namespace

// ---- panels ----

void MainView::showToolPanel() {
  // Unlike the overload with a flag, this leaves m_bToolPanelShown as it is.
  if (m_pToolPanel) m_pToolPanel->enable(true);
}

void MainView::showColorPanel() {
  if (m_pColorPanel) m_pColorPanel->enable(true);
}

void MainView::showToolPanel(bool show) {
  // The wish is recorded even without a panel, so isToolPanelShow reflects it either way.
  m_bToolPanelShown = show;
  if (!m_pToolPanel) return;
  if (show) {
    m_pToolPanel->enable(true);
  } else {
    m_pToolPanel->enable(false);
    m_pToolPanel->removeMouseTrackingArea();
  }
}

void MainView::showColorPanel(bool show) {
  m_bColorPanelShown = show;
  if (!m_pColorPanel) return;
  if (show) {
    m_pColorPanel->enable(true);
  } else {
    // The colour panel is hidden by taking it out of the layer, where the tool panel is disabled
    // instead; the slot still holds it for the next showing.
    Detach(this, m_pColorPanel);
    m_pColorPanel->removeMouseTrackingArea();
  }
}

void MainView::showLayerPanel() {
  if (!m_pLayerPanel) return;
  m_pLayerPanel->enable(true);
  // Registration makes the panel a target of scrollWheel; the shown flag is left to the overload
  // below.
  m_popUpPanels[kLayerPanelKey] = m_pLayerPanel;
}

void MainView::showLayerPanel(bool show) {
  m_bLayerPanelShown = show;
  if (show) {
    showLayerPanel();
    return;
  }
  if (!m_pLayerPanel) return;
  Detach(this, m_pLayerPanel);
  m_pLayerPanel->removeMouseTrackingArea();
  m_popUpPanels.erase(kLayerPanelKey);
}

void MainView::openBgImagPanel(CCObject*) {
  if (!m_pBackgroundPanel) return;
  m_pBackgroundPanel->enable(true);
  m_popUpPanels[kBackgroundPanelKey] = m_pBackgroundPanel;
}

CIPanel* MainView::popUpPanel(const std::string& name) const {
  auto it = m_popUpPanels.find(name);
  return it == m_popUpPanels.end() ? nullptr : it->second;
}

void MainView::openPointBezierPathPanel(CCObject*) {
  if (!m_pPathPanel) return;
  m_pPathPanel->enable(true);
  // Switched on here and off again by closePanel or setPopUpPanelDisapper, for this panel and the
  // text features panel alike.
  if (m_pDrawView) m_pDrawView->setLayerTextShowBezier(true);
}

void MainView::openAdvancedFeaturesPanel(CCObject*) {
  if (!m_pTextFeaturesPanel) return;
  m_pTextFeaturesPanel->enable(true);
  if (m_pDrawView) m_pDrawView->setLayerTextShowBezier(true);
}

void MainView::openImageFiltersNamePanel(CCObject*) {
  // A node can have only one parent, so a panel that is already placed anywhere is not added
  // again, nor is a second child with the same tag.
  if (!m_pFilterNamePanel || getChildByTag(kTagFilterNamePanel) || m_pFilterNamePanel->getParent()) return;
  addChild(m_pFilterNamePanel, 1);
}

void MainView::openAddBrushPanel(CCObject*) {
  const CCSize visible = VisibleSize();
  if (getChildByTag(kTagAddBrushPanel)) return;
  if (m_pAddBrushPanel) {
    m_pAddBrushPanel->enable(true);
  } else {
    // Made only when the slot is empty: the slot then keeps it, and later openings take the branch
    // above.
    AddBrushPanel* panel = AddBrushPanel::create();
    if (!panel) return;
    setAddBrushPanel(panel);
    panel->setContentSize(CCSize(kAddBrushWidth, kAddBrushHeight));
    panel->setTag(kTagAddBrushPanel);
    panel->setPanelDelegate(this);
    panel->setTitle("Favorite Brushes Selector");
    panel->setParentLayer(this);
  }
  if (m_pAddBrushPanel->getParent() == this) reorderChild(m_pAddBrushPanel, 0);
  // A slide left over would go on moving the panel against the new one. With a visible height of
  // 768 the panel starts at y 768 and ends at 768 - 480 - 50 = 238, its top edge at 718.
  m_pAddBrushPanel->stopAllActions();
  m_pAddBrushPanel->setPosition(CCPoint(kAddBrushX, visible.height));
  m_pAddBrushPanel->runAction(
      CCMoveTo::create(kAddBrushSlide, CCPoint(kAddBrushX, visible.height - kAddBrushHeight - 50)));
}

void MainView::CloseAddBrushPanel() {
  if (!m_pAddBrushPanel || !m_pAddBrushPanel->getParent()) return;
  const CCSize visible = VisibleSize();
  // Stopping the actions also drops a closing already under way with its callback, so a second
  // call starts the slide afresh. The panel stays a child until CloseAddBrushNow runs half a
  // second later.
  m_pAddBrushPanel->stopAllActions();
  m_pAddBrushPanel->runAction(
      CCSequence::createWithTwoActions(CCMoveTo::create(kAddBrushSlide, CCPoint(kAddBrushX, visible.height)),
                                       CCCallFunc::create(this, callfunc_selector(MainView::CloseAddBrushNow))));
}

void MainView::CloseAddBrushNow() {
  // Half a second has passed since the request, so slot and parent are tested again.
  if (m_pAddBrushPanel && m_pAddBrushPanel->getParent()) m_pAddBrushPanel->enable(false);
}

void MainView::setPopUpPanelDisapper(CCObject*) {
  // Panels are looked up by tag among the children and touched only while visible; those with a
  // side effect undo it too: the wheel entry here, the Bézier display below.
  if (CIPanel* panel = VisiblePanel(this, kTagBackgroundPanel)) {
    panel->enable(false);
    m_popUpPanels.erase(kBackgroundPanelKey);
  }
  if (CIPanel* panel = VisiblePanel(this, kTagPathPanel)) {
    panel->enable(false);
    if (m_pDrawView) m_pDrawView->setLayerTextShowBezier(false);
  }
  if (VisiblePanel(this, kTagAddBrushPanel)) CloseAddBrushPanel();
  if (CIPanel* panel = VisiblePanel(this, kTagTextFeaturesPanel)) {
    panel->enable(false);
    if (m_pDrawView) m_pDrawView->setLayerTextShowBezier(false);
  }
  if (CIPanel* panel = VisiblePanel(this, kTagFilterNamePanel)) panel->enable(false);
}

// ---- the panels' delegate ----

void MainView::closePanel(CCNode* panel) {
  // No panel is no panel: a null must not match the empty slots and run their steps.
  if (!panel) return;
  // The add-brush panel is recognised by its tag and slides away; any other CIPanel is disabled
  // directly.
  if (panel == getChildByTag(kTagAddBrushPanel)) {
    CloseAddBrushPanel();
  } else if (auto* p = dynamic_cast<CIPanel*>(panel)) {
    p->enable(false);
  }
  if (panel == m_pBackgroundPanel) m_popUpPanels.erase(kBackgroundPanelKey);
  if (panel == m_pToolPanel) {
    m_bToolPanelShown = false;
    // The bridge is told by number which panel closed: 0 tool, 1 colour, 2 layer.
    bridge::closePanel(0);
  } else if (panel == m_pColorPanel) {
    m_bColorPanelShown = false;
    bridge::closePanel(1);
  } else if (panel == m_pLayerPanel) {
    m_popUpPanels.erase(kLayerPanelKey);
    m_bLayerPanelShown = false;
    bridge::closePanel(2);
  }
  if ((panel == m_pPathPanel || panel == m_pTextFeaturesPanel) && m_pDrawView)
    m_pDrawView->setLayerTextShowBezier(false);
}

void MainView::donePanel(CCNode* panel) {
  if (!panel) return;
  if (panel == m_pBackgroundPanel) {
    // Done closes the background panel, but leaves the add-brush panel open and only has the
    // brushes bar refresh.
    closePanel(panel);
  } else if (panel == m_pAddBrushPanel) {
    if (m_pBrushesBar) m_pBrushesBar->refreshBrushes();
  }
}

// An object that is no node casts to null, which donePanel ignores.
void MainView::backgroundPanelDone(CCObject* panel) { donePanel(dynamic_cast<CCNode*>(panel)); }

// Panels are not minimised or resized in this editor.
void MainView::minimizePanel(CCNode*) {}
void MainView::resizePanel(CCNode*) {}

// ---- property bars ----

void MainView::showPropertyPanel(bool show) {
  // Set first, because barAppear below refuses to show a bar while the flag is false.
  m_bPropertyBarShown = show;
  if (!show) {
    allBarDisappear();
    bridge::removeMouseTrackingArea("PropertyBar");
    return;
  }
  if (m_pDrawView) {
    switch (m_pDrawView->getDauberyState()) {
      case kDauberyStateDraw: brushBarAppear(); break;
      case kDauberyStateEraser: eraserBarAppear(); break;
      case kDauberyStateText: textBarAppear(); break;
      case kDauberyStateCanvasZoom: zoomBarAppear(); break;
      case kDauberyStateImage: imageFiltersBarAppear(); break;
      default: break;
    }
  }
  const CCSize visible = VisibleSize();
  bridge::addMouseTrackingArea("PropertyBar", 0, visible.height - 50, visible.width, 50);
}

bool MainView::barAppear(CCNode* bar) {
  if (!m_bPropertyBarShown || !bar) return false;
  // This takes bar itself away too if it was showing, so it is added back at z-order 1. A bar with
  // some other parent stays there and still gives true.
  allBarDisappear();
  if (!bar->getParent()) addChild(bar, 1);
  return true;
}

void MainView::brushBarAppear(CCObject*) { barAppear(m_pBrushesBar); }
void MainView::eraserBarAppear(CCObject*) { barAppear(m_pEraserBar); }
void MainView::zoomBarAppear(CCObject*) { barAppear(m_pZoomBar); }
void MainView::imageFiltersBarAppear(CCObject*) { barAppear(m_pImageFiltersBar); }
void MainView::appearLayerPosBar(CCObject*) { barAppear(m_pLayerPosBar); }

void MainView::textBarAppear(CCObject*) {
  // allBarDisappear turns the text bar's visibility off when it takes the bar away, so it must be
  // turned on again at each return.
  if (barAppear(m_pTextBar)) m_pTextBar->setTextBarVisible(true);
}

void MainView::transformBarAppear(CCObject*) {
  if (barAppear(m_pTransformBar)) m_pTransformBar->setVisible(true);
}

void MainView::playBarAppear(CCObject*) {
  // The play bar does not go through barAppear, so it shows even while the property bar is hidden,
  // and it starts from reset each time.
  if (!m_pPlayBar) return;
  allBarDisappear();
  if (!m_pPlayBar->getParent()) addChild(m_pPlayBar, 1);
  m_pPlayBar->reset();
}

void MainView::allBarDisappear() {
  const std::pair<int, CCNode*> bars[] = {
      {kTagLayerPosBar, m_pLayerPosBar}, {kTagTransformBar, m_pTransformBar}, {kTagBrushesBar, m_pBrushesBar},
      {kTagZoomBar, m_pZoomBar},         {kTagTextBar, m_pTextBar},           {kTagEraserBar, m_pEraserBar},
      {kTagPlayBar, m_pPlayBar},         {kTagImageFiltersBar, m_pImageFiltersBar},
  };
  for (const auto& [tag, bar] : bars) {
    // A bar goes only if its tag is found and this layer is its parent. It is removed without
    // cleanup and stays alive through its slot.
    if (!getChildByTag(tag) || !bar || bar->getParent() != this) continue;
    if (bar == m_pTextBar) m_pTextBar->setTextBarVisible(false);
    removeChild(bar, false);
    if (bar == m_pTransformBar) m_pTransformBar->setVisible(false);
  }
}

// ---- replay ----

void MainView::openPlayPanel(CCObject*) {
  if (m_pPlayView || !m_pDrawView) return;
  int x = 0, y = 0, w = 0, h = 0;
  m_pDrawView->getBoundsRect(&x, &y, &w, &h);
  PlayView* view = PlayView::create(m_pDrawView->getTempFilePath(), x, y, w, h);
  if (!view) return;
  setPlayView(view);
  view->setPosition(CCPoint(0, 0));
  view->setContentSize(VisibleSize());
  addChild(view, 1);
}

void MainView::playEdit(CCObject*) {
  if (!m_pPlayView) return;
  const char* path = nullptr;
  DW_RECT rect{};
  BRUSH_INFO brush{};
  m_pPlayView->playEdit(&path, &rect, &brush);
  // Copied into a string because path must not be relied on once releasePlayData has run. An empty
  // one skips the drawing view, but the replay is closed all the same.
  const std::string replayed = path ? path : "";
  // The replayed document is closed (its writes finished) before the drawing view copies it, and the
  // replay, which removes it when it goes, goes after that.
  m_pPlayView->releasePlayData();
  if (m_pDrawView && !replayed.empty()) m_pDrawView->playEdit(replayed.c_str(), &rect);
  removeChild(m_pPlayView, true);
  setPlayView(nullptr);
  if (m_pToolPanel) m_pToolPanel->toolBrush();
  bridge::setWindowTitle("Untitled");
}

// Leaves the replay without handing anything to the drawing view or touching the window title.
void MainView::playExit(CCObject*) {
  if (!m_pPlayView) return;
  removeChild(m_pPlayView, true);
  setPlayView(nullptr);
  if (m_pToolPanel) m_pToolPanel->toolBrush();
}

// ---- the scroll wheel ----

void MainView::scrollWheel(CCObject* wheel) {
  auto* d = dynamic_cast<CCDictionary*>(wheel);
  if (!d) return;
  const float x = FloatOf(d, "MousePositionX"), y = FloatOf(d, "MousePositionY");
  const float dx = FloatOf(d, "WheelDeltaX"), dy = FloatOf(d, "WheelDeltaY");
  // A registered name whose slot now holds another panel (or none) no longer counts.
  if (m_pLayerPanel && popUpPanel(kLayerPanelKey) == m_pLayerPanel && PanelContains(m_pLayerPanel, x, y)) {
    m_pLayerPanel->scrollWheel(dx, dy);
    return;
  }
  if (m_pBackgroundPanel && popUpPanel(kBackgroundPanelKey) == m_pBackgroundPanel &&
      PanelContains(m_pBackgroundPanel, x, y)) {
    m_pBackgroundPanel->scrollWheel(dx, dy);
    return;
  }
  // Anywhere else the wheel zooms, by a hundredth of dy: from 1.0 with dy 5 it asks for 1.05. The
  // sideways movement is not used, and a stored zoom bar is enough, shown or not.
  if (m_pZoomBar) m_pZoomBar->setZoomRatio(m_pZoomBar->getZoomRatio() + dy / 100);
}

}  // namespace app
