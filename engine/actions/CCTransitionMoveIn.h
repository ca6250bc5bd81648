// Transitions that bring the incoming scene in from one edge: the move-ins slide it over the still outgoing
// scene, the slide-ins push both scenes along together. Every movement eases out at rate 2.
#ifndef QUELLANE_ENGINE_ACTIONS_CCTRANSITIONMOVEIN_H
#define QUELLANE_ENGINE_ACTIONS_CCTRANSITIONMOVEIN_H

#include "engine/actions/CCTransitionScene.h"

namespace stage2d {

class CCTransitionMoveInL : public TransitionForm<CCTransitionMoveInL, CCTransitionScene>,
                            public CCTransitionEaseScene {
public:
    ~CCTransitionMoveInL() override;
    void onEnter() override;
    // Places the incoming scene one window beyond its edge.
    virtual void initScenes();
    virtual CCActionInterval* action();
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
};

class CCTransitionMoveInR : public TransitionForm<CCTransitionMoveInR, CCTransitionMoveInL> {
public:
    ~CCTransitionMoveInR() override;
    void initScenes() override;
};

class CCTransitionMoveInT : public TransitionForm<CCTransitionMoveInT, CCTransitionMoveInL> {
public:
    ~CCTransitionMoveInT() override;
    void initScenes() override;
};

class CCTransitionMoveInB : public TransitionForm<CCTransitionMoveInB, CCTransitionMoveInL> {
public:
    ~CCTransitionMoveInB() override;
    void initScenes() override;
};

// The two scenes overlap by half a point so no seam shows between them.
class CCTransitionSlideInL : public TransitionForm<CCTransitionSlideInL, CCTransitionScene>,
                             public CCTransitionEaseScene {
public:
    ~CCTransitionSlideInL() override;
    void onEnter() override;
    void sceneOrder() override;
    virtual void initScenes();
    virtual CCActionInterval* action();
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
};

class CCTransitionSlideInR : public TransitionForm<CCTransitionSlideInR, CCTransitionSlideInL> {
public:
    ~CCTransitionSlideInR() override;
    void sceneOrder() override;
    void initScenes() override;
    CCActionInterval* action() override;
};

class CCTransitionSlideInT : public TransitionForm<CCTransitionSlideInT, CCTransitionSlideInL> {
public:
    ~CCTransitionSlideInT() override;
    void sceneOrder() override;
    void initScenes() override;
    CCActionInterval* action() override;
};

class CCTransitionSlideInB : public TransitionForm<CCTransitionSlideInB, CCTransitionSlideInL> {
public:
    ~CCTransitionSlideInB() override;
    void sceneOrder() override;
    void initScenes() override;
    CCActionInterval* action() override;
};

}  // namespace stage2d

#endif
