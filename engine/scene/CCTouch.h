// One touch: a left-button press from its down to its up, in view and GL coordinates.
#ifndef QUELLANE_ENGINE_SCENE_CCTOUCH_H
#define QUELLANE_ENGINE_SCENE_CCTOUCH_H

#include "engine/scene/SceneFoundation.h"

namespace stage2d {

// Opaque event passed along with touches; the view always passes null.
class CCEvent : public CCObject {};

class CCTouch : public CCObject {
public:
    CCTouch() = default;

    // View points (design units, top-left origin).
    CCPoint getLocationInView() const { return m_point; }
    CCPoint getPreviousLocationInView() const { return m_prevPoint; }
    CCPoint getStartLocationInView() const { return m_startPoint; }
    // The same points in GL coordinates, through the director's conversion.
    CCPoint getLocation() const;
    CCPoint getPreviousLocation() const;
    CCPoint getStartLocation() const;
    CCPoint getDelta() const;

    void setTouchInfo(int id, float x, float y);
    int getID() const { return m_nId; }

private:
    int m_nId = 0;
    bool m_startPointCaptured = false;
    CCPoint m_startPoint;
    CCPoint m_point;
    CCPoint m_prevPoint;
};

}  // namespace stage2d

#endif
