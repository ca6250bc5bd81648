// Transitions that run a tiled-grid effect: the outgoing scene's tiles turn off in a seeded order or fade out
// from one side over the incoming scene, or the whole picture splits into three sliding columns or rows that
// carry the outgoing scene away and bring the incoming one back. Each switches its grid off when it ends.
#ifndef QUELLANE_ENGINE_ACTIONS_CCTRANSITIONTILES_H
#define QUELLANE_ENGINE_ACTIONS_CCTRANSITIONTILES_H

#include "engine/actions/CCTransitionScene.h"
#include "engine/foundation/CCGeometry.h"

namespace stage2d {

// The tile grid of the turn-off and fade transitions: 12 rows, and as many columns as keep the tiles square.
// A window without height gives a size no grid accepts.
CCSize transitionTileGrid();

class CCTransitionTurnOffTiles : public TransitionForm<CCTransitionTurnOffTiles, CCTransitionScene>,
                                 public CCTransitionEaseScene {
public:
    ~CCTransitionTurnOffTiles() override;
    // Switches at once when the effect cannot be made.
    void onEnter() override;
    void sceneOrder() override;
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
};

class CCTransitionSplitCols : public TransitionForm<CCTransitionSplitCols, CCTransitionScene>,
                              public CCTransitionEaseScene {
public:
    ~CCTransitionSplitCols() override;
    void onEnter() override;
    virtual CCActionInterval* action();
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
};

class CCTransitionSplitRows : public TransitionForm<CCTransitionSplitRows, CCTransitionSplitCols> {
public:
    ~CCTransitionSplitRows() override;
    CCActionInterval* action() override;
};

class CCTransitionFadeTR : public TransitionForm<CCTransitionFadeTR, CCTransitionScene>,
                           public CCTransitionEaseScene {
public:
    ~CCTransitionFadeTR() override;
    // Switches at once when the effect cannot be made.
    void onEnter() override;
    void sceneOrder() override;
    virtual CCActionInterval* actionWithSize(const CCSize& size);
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
};

class CCTransitionFadeBL : public TransitionForm<CCTransitionFadeBL, CCTransitionFadeTR> {
public:
    ~CCTransitionFadeBL() override;
    CCActionInterval* actionWithSize(const CCSize& size) override;
};

class CCTransitionFadeUp : public TransitionForm<CCTransitionFadeUp, CCTransitionFadeTR> {
public:
    ~CCTransitionFadeUp() override;
    CCActionInterval* actionWithSize(const CCSize& size) override;
};

class CCTransitionFadeDown : public TransitionForm<CCTransitionFadeDown, CCTransitionFadeTR> {
public:
    ~CCTransitionFadeDown() override;
    CCActionInterval* actionWithSize(const CCSize& size) override;
};

}  // namespace stage2d

#endif
