// The engine-bus routing of the shell and of the editor's panels and bars: every notification name with the
// object that handles it. A row whose target is absent at registration is inert.
#include "app/MainView.h"

#include "editor/ImageFiltersBar.h"
#include "editor/LayerPanel.h"
#include "editor/LayerPosBar.h"
#include "editor/PointBezierPathPanel.h"
#include "editor/TextAdvancedFeaturesPanel.h"
#include "editor/TextBar.h"
#include "editor/TransformBar.h"
#include "editor/ZoomBar.h"
#include "engine/foundation/CCNotificationCenter.h"

namespace app {

using namespace stage2d;

namespace {

// Names an object without pointing at it, since the table is constant while the objects belong to
// a MainView; addObservers turns the value into a member pointer. A new value needs its own case
// in that switch, or its target stays null and its rows are skipped silently.
enum class Target { Main, Draw, TextBar, TextFeatures, LayerPosBar, PathPanel, LayerPanel, FiltersBar, ZoomBar, TransformBar };

// The target must be an object of the class the handler was taken from. callfuncO_selector casts
// the method to a common pointer type, so the compiler does not catch a mismatch: a TextBar method
// under Target::ZoomBar would build and then run on the wrong object.
struct Route {
  // m_registered keeps this pointer, not a copy of the text, so it must live as long as the
  // registration; the table's string literals do.
  const char* name;
  Target target;
  SEL_CallFuncO handler;
};

// In the order of registration.
const Route kRoutes[] = {
    {"notificationColorPickerValueChanged", Target::Main, callfuncO_selector(MainView::colorPickerValueChanged)},
    {"notificationBackgroundPanelOpen", Target::Main, callfuncO_selector(MainView::openBgImagPanel)},
    {"notificationActiveAddBrushPanel", Target::Main, callfuncO_selector(MainView::openAddBrushPanel)},
    {"notificationBarTextAppear", Target::Main, callfuncO_selector(MainView::textBarAppear)},
    {"notificationBarImageAppear", Target::Main, callfuncO_selector(MainView::imageFiltersBarAppear)},
    {"notificationBarLayerPosAppear", Target::Main, callfuncO_selector(MainView::appearLayerPosBar)},
    {"notificationBarTransformAppear", Target::Main, callfuncO_selector(MainView::transformBarAppear)},
    {"notificationBarBrushAppear", Target::Main, callfuncO_selector(MainView::brushBarAppear)},
    {"notificationBarZoomAppear", Target::Main, callfuncO_selector(MainView::zoomBarAppear)},
    {"notificationUndo", Target::Main, callfuncO_selector(MainView::onUndo)},
    {"notificationRedo", Target::Main, callfuncO_selector(MainView::onRedo)},
    {"notificationBarEraserAppear", Target::Main, callfuncO_selector(MainView::eraserBarAppear)},
    {"notificationOpenImageFiltersPanel", Target::Main, callfuncO_selector(MainView::openImageFiltersNamePanel)},
    {"notificationTextOpenPointBezierPathPanel", Target::Main, callfuncO_selector(MainView::openPointBezierPathPanel)},
    {"notificationTextFontChanged", Target::Draw, callfuncO_selector(DrawView::setLayerTextFont)},
    {"notificationTextEdgeColorChanged", Target::TextBar, callfuncO_selector(TextBar::setEdgeColor)},
    {"notificationTextFontColorChanged", Target::TextBar, callfuncO_selector(TextBar::setFontColor)},
    {"notificationZoomValue", Target::Draw, callfuncO_selector(DrawView::zoom)},
    {"notificationPlay", Target::Main, callfuncO_selector(MainView::openPlayPanel)},
    {"notificationBarPlayAppear", Target::Main, callfuncO_selector(MainView::playBarAppear)},
    {"notificationPlayEdit", Target::Main, callfuncO_selector(MainView::playEdit)},
    {"notificationPlayExit", Target::Main, callfuncO_selector(MainView::playExit)},
    {"notificationTextOpenAdvancedFeaturesPanel", Target::Main, callfuncO_selector(MainView::openAdvancedFeaturesPanel)},
    {"notificationStateSelection", Target::Main, callfuncO_selector(MainView::setStateSelection)},
    {"notificationStateLayerPos", Target::Main, callfuncO_selector(MainView::setStateLayerPos)},
    {"notificationStateTransformLayer", Target::Main, callfuncO_selector(MainView::setStateTransform)},
    {"notificationStateDraw", Target::Main, callfuncO_selector(MainView::setStateDraw)},
    {"notificationStateEraser", Target::Main, callfuncO_selector(MainView::setStateEraser)},
    {"notificationStateText", Target::Main, callfuncO_selector(MainView::setStateText)},
    {"notificationStateCanvasZoom", Target::Main, callfuncO_selector(MainView::setStateCanvasZoom)},
    {"notificationStateLayerZoom", Target::Main, callfuncO_selector(MainView::setStateLayerZoom)},
    {"notificationStatePickColor", Target::Main, callfuncO_selector(MainView::setStatePickColor)},
    {"notificationStateImage", Target::Main, callfuncO_selector(MainView::setStateImage)},
    {"notificationSetTextBarFont", Target::TextBar, callfuncO_selector(TextBar::setFontColor)},
    {"notificationTabletPressure", Target::Draw, callfuncO_selector(DrawView::pushPressure)},
    {"notificationSetTextBarEditbox", Target::TextBar, callfuncO_selector(TextBar::setText)},
    {"notificationSetTextBarGeneralDrawingFormat", Target::TextBar, callfuncO_selector(TextBar::setDrawingFormat)},
    {"notificationSetEdgePanelAdvanceDrawingFormat", Target::TextFeatures,
     callfuncO_selector(TextAdvancedFeaturesPanel::setAdvancedDrawingFormat)},
    {"notificationLayerPosSetLayerAlpha", Target::LayerPosBar, callfuncO_selector(LayerPosBar::refreshLayerAlpha)},
    {"notificationSetPointBezierPathPanel", Target::PathPanel, callfuncO_selector(PointBezierPathPanel::setPathType)},
    {"notificationPopUpPanelDisappear", Target::Main, callfuncO_selector(MainView::setPopUpPanelDisapper)},
    {"notificationSetBackgroundCell", Target::LayerPanel, callfuncO_selector(LayerPanel::setBackgroundCell)},
    {"notificationTableViewReloadCell", Target::LayerPanel, callfuncO_selector(LayerPanel::updateCell)},
    {"notificationSetImageFilterBar", Target::FiltersBar, callfuncO_selector(ImageFiltersBar::setImageFiltersBar)},
    {"notificationSetImageFilterBarColorBtn", Target::FiltersBar,
     callfuncO_selector(ImageFiltersBar::setImageFiltersBarColorBtn)},
    {"notificationBackgroundPanelDone", Target::Main, callfuncO_selector(MainView::backgroundPanelDone)},
    {"notificationRightMouseDown", Target::Draw, callfuncO_selector(DrawView::rightMouseDown)},
    {"notificationRightMouseMove", Target::Draw, callfuncO_selector(DrawView::rightMouseMove)},
    {"notificationRightMouseUp", Target::Draw, callfuncO_selector(DrawView::rightMouseUp)},
    {"notificationScrollWheel", Target::Main, callfuncO_selector(MainView::scrollWheel)},
    {"notificationSetZoomBar", Target::ZoomBar, callfuncO_selector(ZoomBar::setUIValue)},
    {"notificationSetTransformBar", Target::TransformBar, callfuncO_selector(TransformBar::setUIValue)},
};

}  // namespace

// Finds the object of each row, registers it and keeps a (name, target) pair so that
// removeObservers can undo exactly this set. With no zoom bar, say, the notificationSetZoomBar row
// leaves neither observer nor pair, and the other rows are unaffected. The member pointers are
// read only here, so a panel created or replaced later is not connected until this runs again.
void MainView::addObservers() {
  removeObservers();  // a second registration would leave the first one's targets behind
  CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
  for (const Route& r : kRoutes) {
    CCObject* target = nullptr;
    switch (r.target) {
      case Target::Main: target = this; break;
      case Target::Draw: target = m_pDrawView; break;
      case Target::TextBar: target = m_pTextBar; break;
      case Target::TextFeatures: target = m_pTextFeaturesPanel; break;
      case Target::LayerPosBar: target = m_pLayerPosBar; break;
      case Target::PathPanel: target = m_pPathPanel; break;
      case Target::LayerPanel: target = m_pLayerPanel; break;
      case Target::FiltersBar: target = m_pImageFiltersBar; break;
      case Target::ZoomBar: target = m_pZoomBar; break;
      case Target::TransformBar: target = m_pTransformBar; break;
    }
    // An absent target never runs: nothing to register.
    if (!target) continue;
    // A bar or panel gets one retain for each of its rows, not one in all: the five TextBar rows
    // add five, and removeObservers gives back five. This keeps the pointer in m_registered valid
    // even if the shell lets the object go first. A retain on this view would keep its own count
    // from reaching zero. removeObservers repeats the same test, so the two conditions must change
    // together.
    if (target != this && target != m_pDrawView) target->retain();
    centre->addObserver(target, r.handler, r.name, nullptr);
    // Reached only by rows that were registered, so a pair here answers to one addObserver call.
    m_registered.emplace_back(r.name, target);
  }
}

// Works from the recorded pairs rather than from the members, which may by now be null or point to
// other objects. With nothing registered it does nothing, which lets addObservers begin with it.
void MainView::removeObservers() {
  CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
  std::vector<std::pair<const char*, CCObject*>> registered;
  // Emptying the member before the loop means that a release which destroys an object and leads
  // back here finds an empty list, so no pair is released twice.
  registered.swap(m_registered);
  for (const auto& [name, target] : registered) {
    centre->removeObserver(target, name);
    // Comes after removeObserver because this may be the last hold: once release returns, the
    // object may be gone and its pointer must not be used.
    if (target != this && target != m_pDrawView) target->release();
  }
}

}  // namespace app
