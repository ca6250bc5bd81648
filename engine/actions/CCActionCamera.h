// Actions that move a node's camera: the base records the camera's vectors at the start; the orbit swings the
// eye on a sphere around the centre, changing radius, zenith and azimuth linearly with time.
#ifndef QUELLANE_ENGINE_ACTIONS_CCACTIONCAMERA_H
#define QUELLANE_ENGINE_ACTIONS_CCACTIONCAMERA_H

#include "engine/actions/CCActionInterval.h"

namespace stage2d {

// Run on no target, a camera action leaves every camera alone.
class CCActionCamera : public CCActionInterval {
public:
    void startWithTarget(CCNode* target) override;
    // A reverse-time action over this one.
    CCFiniteTimeAction* reverse() override;

protected:
    float m_fCenterXOrig = 0, m_fCenterYOrig = 0, m_fCenterZOrig = 0;
    float m_fEyeXOrig = 0, m_fEyeYOrig = 0, m_fEyeZOrig = 0;
    float m_fUpXOrig = 0, m_fUpYOrig = 0, m_fUpZOrig = 0;
};

// Radius in units of the camera's eye distance, angles in degrees. A NaN radius or start angle means "where
// the camera is at the start".
class CCOrbitCamera : public CCActionCamera {
public:
    static CCOrbitCamera* create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX);
    using CCActionInterval::initWithDuration;
    bool initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ, float angleX,
                          float deltaAngleX);
    // The eye's position around the centre: radius (in eye-distance units), zenith and azimuth (radians).
    void sphericalRadius(float* newRadius, float* zenith, float* azimuth);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;

protected:
    float m_fRadius = 0, m_fDeltaRadius = 0;
    float m_fAngleZ = 0, m_fDeltaAngleZ = 0;
    float m_fAngleX = 0, m_fDeltaAngleX = 0;
    float m_fRadZ = 0, m_fRadDeltaZ = 0;
    float m_fRadX = 0, m_fRadDeltaX = 0;
};

}  // namespace stage2d

#endif
