// Transitions that scale the scenes: rotate-zoom spins the outgoing scene away and the incoming one back,
// jump-zoom shrinks the outgoing scene and jumps it out while the incoming one jumps in and grows, shrink-grow
// shrinks one scene toward a point while the other grows from another.
#ifndef QUELLANE_ENGINE_ACTIONS_CCTRANSITIONZOOM_H
#define QUELLANE_ENGINE_ACTIONS_CCTRANSITIONZOOM_H

#include "engine/actions/CCTransitionScene.h"

namespace stage2d {

class CCTransitionRotoZoom : public TransitionForm<CCTransitionRotoZoom, CCTransitionScene> {
public:
    ~CCTransitionRotoZoom() override;
    void onEnter() override;
};

class CCTransitionJumpZoom : public TransitionForm<CCTransitionJumpZoom, CCTransitionScene> {
public:
    ~CCTransitionJumpZoom() override;
    void onEnter() override;
};

class CCTransitionShrinkGrow : public TransitionForm<CCTransitionShrinkGrow, CCTransitionScene>,
                               public CCTransitionEaseScene {
public:
    ~CCTransitionShrinkGrow() override;
    void onEnter() override;
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
};

}  // namespace stage2d

#endif
