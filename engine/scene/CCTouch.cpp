/*
 * Keeps a touch's start, previous and current view points and converts them to GL coordinates
 * through the shared director on each request.
 */
#include "engine/scene/CCTouch.h"

#include "engine/scene/CCDirector.h"

namespace stage2d {

void CCTouch::setTouchInfo(int id, float x, float y) {
    m_nId = id;
    // Must precede the overwrite of m_point: after (10, 10) and then (14, 10), the previous point
    // is (10, 10).
    m_prevPoint = m_point;
    m_point.x = x;
    m_point.y = y;
    if (!m_startPointCaptured) {
        m_startPoint = m_point;
        m_startPointCaptured = true;
    }
}

CCPoint CCTouch::getLocation() const {
    return CCDirector::sharedDirector()->convertToGL(m_point);
}

CCPoint CCTouch::getPreviousLocation() const {
    return CCDirector::sharedDirector()->convertToGL(m_prevPoint);
}

CCPoint CCTouch::getStartLocation() const {
    return CCDirector::sharedDirector()->convertToGL(m_startPoint);
}

CCPoint CCTouch::getDelta() const {
    return ccpSub(getLocation(), getPreviousLocation());
}

}  // namespace stage2d
