#include "app/CIEAGLView.h"

#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCFloat.h"
#include "engine/foundation/CCNotificationCenter.h"
#include "engine/foundation/CCSet.h"
#include "engine/scene/CCTouch.h"

namespace app {

using namespace stage2d;

CIEAGLView::CIEAGLView(const appkit::Rect& frame) : EAGLView(frame), m_toolTips(eventWidget()) {
  // The overlay is the drop target, so drops over the plug-in's views land here too.
  m_drop = std::make_unique<appkit::ViewFileDrop>(
      overlay(), [this](const std::vector<std::string>& files) { return performDragOperation(files); });
}

bool CIEAGLView::performDragOperation(const std::vector<std::string>& files) {
  if (files.size() != 1) return true;
  return m_openFile ? m_openFile(files.back()) : true;
}

CIEAGLView::~CIEAGLView() = default;

CCPoint CIEAGLView::touchPoint(const appkit::Event& e) const {
  const float z = frameZoomFactor();
  return CCPoint(static_cast<float>(e.locationInView.x) / z,
                 (static_cast<float>(getHeight()) - static_cast<float>(e.locationInView.y)) / z);
}

void CIEAGLView::postPressure(const appkit::Event& e) {
  // The pressure reaches the drawing view before the touch it belongs to.
  if (!m_isEnteringProximity) return;
  CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationTabletPressure",
                                                                     CCFloat::create(e.pressure));
}

void CIEAGLView::mouseDown(const appkit::Event& e) {
  postPressure(e);
  sendTouch(e, TouchPhase::Begin);
}

void CIEAGLView::mouseDragged(const appkit::Event& e) {
  postPressure(e);
  sendTouch(e, TouchPhase::Move);
}

void CIEAGLView::mouseUp(const appkit::Event& e) {
  postPressure(e);
  sendTouch(e, TouchPhase::End);
}

void CIEAGLView::postRightMouse(const appkit::Event& e, const char* name) {
  const CCPoint p = touchPoint(e);
  CCSet* set = CCSet::create();
  auto* touch = new CCTouch();
  touch->setTouchInfo(static_cast<int>(e.eventNumber), p.x, p.y);
  set->addObject(touch);
  touch->release();
  CCNotificationCenter::sharedNotificationCenter()->postNotification(name, set);
}

void CIEAGLView::rightMouseDown(const appkit::Event& e) { postRightMouse(e, "notificationRightMouseDown"); }
void CIEAGLView::rightMouseDragged(const appkit::Event& e) { postRightMouse(e, "notificationRightMouseMove"); }
void CIEAGLView::rightMouseUp(const appkit::Event& e) { postRightMouse(e, "notificationRightMouseUp"); }

void CIEAGLView::scrollWheel(const appkit::Event& e) {
  const float z = frameZoomFactor();
  CCDictionary* info = CCDictionary::create();
  info->setObject(CCFloat::create(static_cast<float>(e.locationInView.x) / z), "MousePositionX");
  info->setObject(CCFloat::create(static_cast<float>(e.locationInView.y) / z), "MousePositionY");
  info->setObject(CCFloat::create(static_cast<float>(e.deltaX)), "WheelDeltaX");
  info->setObject(CCFloat::create(static_cast<float>(e.deltaY)), "WheelDeltaY");
  CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationScrollWheel", info);
}

void CIEAGLView::refreshTooltipArea(const appkit::Rect& rect, const std::string& text, int key, bool enable) {
  m_toolTips.refresh(key, rect, text, enable);
}

void CIEAGLView::addTrackingArea(const appkit::Rect& rect, const std::string& key) {
  m_trackingAreas[key] = rect;
}

void CIEAGLView::removeTrackingAreaForKey(const std::string& key) { m_trackingAreas.erase(key); }

}  // namespace app
