/*
 * Implements six flips through one shared routine, startFlip. Each onEnter only picks the tilt
 * angles, the turning sense and whether to zoom. startFlip enters the transition, builds a camera
 * orbit for each scene and runs one sequence on each. The outgoing scene turns during the first
 * half, the incoming one during the second.
 */
#include "engine/actions/CCTransitionFlip.h"

#include "engine/actions/CCActionCamera.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionProperty.h"

namespace stage2d {

void CCTransitionFlipBase::startFlip(float inAngleX, float outAngleX, bool firstSet, bool zoom) {
    CCTransitionScene::onEnter();
    m_pInScene->setVisible(false);
    // Both turns go the same way round. With the first set the outgoing scene goes from 0 to 90
    // degrees and the incoming one from 270 to 360, so the swap happens edge-on; the other set
    // goes from 0 to -90 and from 90 to 0.
    const float inAngleZ = firstSet ? 270.0f : 90.0f;
    const float inDeltaZ = firstSet ? 90.0f : -90.0f;
    const float outAngleZ = 0.0f;
    const float outDeltaZ = firstSet ? 90.0f : -90.0f;
    const float half = m_fDuration / 2;
    CCActionInterval* inCamera = CCOrbitCamera::create(half, 1, 0, inAngleZ, inDeltaZ, inAngleX, 0);
    CCActionInterval* outCamera = CCOrbitCamera::create(half, 1, 0, outAngleZ, outDeltaZ, outAngleX, 0);
    CCFiniteTimeAction* inAction = nullptr;
    CCFiniteTimeAction* outAction = nullptr;
    if (zoom) {
        // Only the incoming sequence carries finishAction, so the transition finishes once, after
        // the second half.
        inAction = CCSequence::create(
            CCDelayTime::create(half),
            CCSpawn::create(inCamera, CCScaleTo::create(half, 1.0f), CCShow::create(), nullptr), finishAction(),
            nullptr);
        outAction = CCSequence::create(CCSpawn::create(outCamera, CCScaleTo::create(half, 0.5f), nullptr),
                                       CCHide::create(), CCDelayTime::create(half), nullptr);
        // Starts at the size the outgoing scene has shrunk to, so the swap shows no jump.
        m_pInScene->setScale(0.5f);
    } else {
        inAction = CCSequence::create(CCDelayTime::create(half), CCShow::create(), inCamera, finishAction(), nullptr);
        outAction = CCSequence::create(outCamera, CCHide::create(), CCDelayTime::create(half), nullptr);
    }
    m_pInScene->runAction(inAction);
    m_pOutScene->runAction(outAction);
}

CCTransitionFlipX::~CCTransitionFlipX() = default;

void CCTransitionFlipX::onEnter() {
    startFlip(0, 0, m_eOrientation == 1, false);
}

CCTransitionFlipY::~CCTransitionFlipY() = default;

void CCTransitionFlipY::onEnter() {
    // The vertical flips select the first angle set with orientation 0, where the others use 1.
    startFlip(90, 90, m_eOrientation == 0, false);
}

CCTransitionFlipAngular::~CCTransitionFlipAngular() = default;

void CCTransitionFlipAngular::onEnter() {
    startFlip(-45, 45, m_eOrientation == 1, false);
}

CCTransitionZoomFlipX::~CCTransitionZoomFlipX() = default;

void CCTransitionZoomFlipX::onEnter() {
    startFlip(0, 0, m_eOrientation == 1, true);
}

CCTransitionZoomFlipY::~CCTransitionZoomFlipY() = default;

void CCTransitionZoomFlipY::onEnter() {
    startFlip(90, 90, m_eOrientation == 0, true);
}

CCTransitionZoomFlipAngular::~CCTransitionZoomFlipAngular() = default;

void CCTransitionZoomFlipAngular::onEnter() {
    startFlip(-45, 45, m_eOrientation == 1, true);
}

}  // namespace stage2d
