/*
 * Moves a node's camera over time, here on an orbit around the point it looks at. Starting an
 * action saves the camera's vectors; the orbit then works out its start radius and angles, and
 * each update computes the eye position from them and the elapsed fraction t. Angles are given in
 * degrees and used in radians.
 */
#include "engine/actions/CCActionCamera.h"

#include <cfloat>
#include <cmath>

#include "engine/actions/ActionParts.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/scene/CCCamera.h"
#include "engine/scene/CCNode.h"

namespace stage2d {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

}  // namespace

// ---- CCActionCamera ----

void CCActionCamera::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if (!target) return;
    CCCamera* camera = target->getCamera();
    camera->getCenterXYZ(&m_fCenterXOrig, &m_fCenterYOrig, &m_fCenterZOrig);
    camera->getEyeXYZ(&m_fEyeXOrig, &m_fEyeYOrig, &m_fEyeZOrig);
    camera->getUpXYZ(&m_fUpXOrig, &m_fUpYOrig, &m_fUpZOrig);
}

CCFiniteTimeAction* CCActionCamera::reverse() {
    // Plays this same action backwards in time, so a derived camera action needs no negated
    // parameters of its own.
    return CCReverseTime::create(this);
}

// ---- CCOrbitCamera ----

CCOrbitCamera* CCOrbitCamera::create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                     float angleX, float deltaAngleX) {
    return createInitialised<CCOrbitCamera>([&](CCOrbitCamera* orbit) {
        return orbit->initWithDuration(t, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX);
    });
}

bool CCOrbitCamera::initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                     float angleX, float deltaAngleX) {
    if (!CCActionInterval::initWithDuration(t)) return false;
    m_fRadius = radius;
    m_fDeltaRadius = deltaRadius;
    m_fAngleZ = angleZ;
    m_fDeltaAngleZ = deltaAngleZ;
    m_fAngleX = angleX;
    m_fDeltaAngleX = deltaAngleX;
    // The deltas can be converted at once, but the start angles may still be NaN and wait for
    // startWithTarget.
    m_fRadDeltaZ = deltaAngleZ * kDegreesToRadians;
    m_fRadDeltaX = deltaAngleX * kDegreesToRadians;
    return true;
}

CCObject* CCOrbitCamera::copyWithZone(CCZone* zone) {
    ActionCopy<CCOrbitCamera> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_fDuration, m_fRadius, m_fDeltaRadius, m_fAngleZ, m_fDeltaAngleZ, m_fAngleX,
                           m_fDeltaAngleX);
    return copy.get();
}

// Radius is in multiples of getZEye, angles in radians. asin covers only the half with x >= 0, so
// a negative x is mirrored: x = -1, y = 1 gives pi - pi/4 = 3pi/4.
void CCOrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth) {
    if (!m_pTarget) {
        *newRadius = *zenith = *azimuth = 0;
        return;
    }
    float ex, ey, ez, cx, cy, cz;
    CCCamera* camera = m_pTarget->getCamera();
    camera->getEyeXYZ(&ex, &ey, &ez);
    camera->getCenterXYZ(&cx, &cy, &cz);
    const float x = ex - cx;
    const float y = ey - cy;
    const float z = ez - cz;
    float r = std::sqrt(std::pow(x, 2.0f) + std::pow(y, 2.0f) + std::pow(z, 2.0f));
    float s = std::sqrt(std::pow(x, 2.0f) + std::pow(y, 2.0f));
    // An eye straight in front of the centre has x = y = 0; the tiny divisor makes the azimuth 0
    // instead of 0/0.
    if (s == 0.0f) s = FLT_EPSILON;
    if (r == 0.0f) r = FLT_EPSILON;
    *zenith = std::acos(z / r);
    *azimuth = x < 0 ? kPi - std::asin(y / s) : std::asin(y / s);
    *newRadius = r / CCCamera::getZEye();
}

void CCOrbitCamera::startWithTarget(CCNode* target) {
    CCActionCamera::startWithTarget(target);
    if (!target) return;
    float r, zenith, azimuth;
    sphericalRadius(&r, &zenith, &azimuth);
    // NaN means "start from where the camera is now". The value found replaces it, so a later
    // start or a copy made afterwards uses that value again.
    if (std::isnan(m_fRadius)) m_fRadius = r;
    if (std::isnan(m_fAngleZ)) m_fAngleZ = zenith * kRadiansToDegrees;
    if (std::isnan(m_fAngleX)) m_fAngleX = azimuth * kRadiansToDegrees;
    m_fRadZ = m_fAngleZ * kDegreesToRadians;
    m_fRadX = m_fAngleX * kDegreesToRadians;
}

void CCOrbitCamera::update(float t) {
    if (!m_pTarget) return;
    // Scaling by getZEye undoes the division in sphericalRadius. Radius 1 with delta 1 at t = 0.5
    // is 1.5 times that distance.
    const float r = (m_fRadius + m_fDeltaRadius * t) * CCCamera::getZEye();
    const float za = m_fRadZ + m_fRadDeltaZ * t;
    const float xa = m_fRadX + m_fRadDeltaX * t;
    // Spherical coordinates around the saved centre: with za = 0 the eye lies on the z axis
    // through it, at distance r.
    const float i = std::sin(za) * std::cos(xa) * r + m_fCenterXOrig;
    const float j = std::sin(za) * std::sin(xa) * r + m_fCenterYOrig;
    const float k = std::cos(za) * r + m_fCenterZOrig;
    // Only the eye moves; centre and up vector stay as they are.
    m_pTarget->getCamera()->setEyeXYZ(i, j, k);
}

}  // namespace stage2d
