// Transitions that turn the outgoing scene away like a card through a quarter turn of its camera and the
// incoming one in through the next: about the vertical axis (X), the horizontal one (Y) or a tilted one
// (angular); the zoom forms also shrink the outgoing scene to half size and grow the incoming one back.
#ifndef QUELLANE_ENGINE_ACTIONS_CCTRANSITIONFLIP_H
#define QUELLANE_ENGINE_ACTIONS_CCTRANSITIONFLIP_H

#include "engine/actions/CCTransitionScene.h"

namespace stage2d {

// The common start of the six flips; which sense the turn takes follows the orientation.
class CCTransitionFlipBase : public CCTransitionSceneOriented {
protected:
    // Angles about x of the incoming and outgoing turns, whether the orientation selects the first angle set,
    // and whether the scenes zoom.
    void startFlip(float inAngleX, float outAngleX, bool firstSet, bool zoom);
};

template <typename Self, tOrientation Usual>
class FlipForm : public CCTransitionFlipBase {
public:
    static Self* create(float t, CCScene* scene, tOrientation orientation) {
        return createInitialised<Self>(
            [&](Self* transition) { return transition->initWithDuration(t, scene, orientation); });
    }
    static Self* create(float t, CCScene* scene) { return create(t, scene, Usual); }
};

class CCTransitionFlipX : public FlipForm<CCTransitionFlipX, 1> {
public:
    ~CCTransitionFlipX() override;
    void onEnter() override;
};

class CCTransitionFlipY : public FlipForm<CCTransitionFlipY, 0> {
public:
    ~CCTransitionFlipY() override;
    void onEnter() override;
};

class CCTransitionFlipAngular : public FlipForm<CCTransitionFlipAngular, 1> {
public:
    ~CCTransitionFlipAngular() override;
    void onEnter() override;
};

class CCTransitionZoomFlipX : public FlipForm<CCTransitionZoomFlipX, 1> {
public:
    ~CCTransitionZoomFlipX() override;
    void onEnter() override;
};

class CCTransitionZoomFlipY : public FlipForm<CCTransitionZoomFlipY, 0> {
public:
    ~CCTransitionZoomFlipY() override;
    void onEnter() override;
};

class CCTransitionZoomFlipAngular : public FlipForm<CCTransitionZoomFlipAngular, 1> {
public:
    ~CCTransitionZoomFlipAngular() override;
    void onEnter() override;
};

}  // namespace stage2d

#endif
