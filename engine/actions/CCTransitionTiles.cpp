/*
 * Builds the tile effects of these transitions and starts them after the base onEnter. The
 * turn-off and fade transitions play on the outgoing scene through playOnOutScene, while the split
 * plays on the transition node itself, which draws both scenes. Derived classes change the look by
 * overriding the one method that makes the effect, and an effect that comes back null leads to
 * finishAtOnce.
 */
#include "engine/actions/CCTransitionTiles.h"

#include <cmath>

#include "engine/actions/CCActionEase.h"
#include "engine/actions/CCActionGrid.h"
#include "engine/actions/CCActionTiledGrid.h"
#include "engine/scene/CCDirector.h"

namespace stage2d {

CCSize transitionTileGrid() {
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    // A 1136 by 640 window gives 12 * 1.775 = 21.3, which is cut to 21 columns.
    const float columns = 12.0f * (win.width / win.height);
    // Truncated as a float: an infinite or undefined product stays so and is refused by the effect.
    return CCSize(std::trunc(columns), 12);
}

namespace {

// The outgoing scene runs the effect, then the end of the transition, then loses its grid. Without an effect
// the transition could never end (and touches would stay off): it switches at once.
void playOnOutScene(CCTransitionScene* transition, CCActionInterval* effect, CCFiniteTimeAction* finish) {
    if (!effect) {
        transition->finishAtOnce();
        return;
    }
    transition->getOutScene()->runAction(CCSequence::create(effect, finish, CCStopGrid::create(), nullptr));
}

}  // namespace

// ---- turn-off ----

CCTransitionTurnOffTiles::~CCTransitionTurnOffTiles() = default;

void CCTransitionTurnOffTiles::onEnter() {
    CCTransitionScene::onEnter();
    CCActionInterval* toff = CCTurnOffTiles::create(m_fDuration, transitionTileGrid());
    playOnOutScene(this, toff ? easeActionWithAction(toff) : nullptr, finishAction());
}

// Leaves the outgoing scene as the upper one, so tiles that vanish from it uncover the incoming
// scene. The other fades inherit the same choice from CCTransitionFadeTR.
void CCTransitionTurnOffTiles::sceneOrder() {
    m_bIsInSceneOnTop = false;
}

CCActionInterval* CCTransitionTurnOffTiles::easeActionWithAction(CCActionInterval* action) {
    return action;
}

// ---- split ----

CCTransitionSplitCols::~CCTransitionSplitCols() = default;

void CCTransitionSplitCols::onEnter() {
    CCTransitionScene::onEnter();
    // The incoming scene stays hidden for the first half, until hideOutShowInAction swaps the
    // visibility at the middle.
    m_pInScene->setVisible(false);
    CCActionInterval* split = action();
    if (!split) {
        finishAtOnce();
        return;
    }
    CCActionInterval* seq = CCSequence::create(split, hideOutShowInAction(), split->reverse(), nullptr);
    // The ease wraps both halves as one action. The grid belongs to this node, so CCStopGrid has
    // to run here and not on a scene.
    runAction(CCSequence::create(easeActionWithAction(seq), finishAction(), CCStopGrid::create(), nullptr));
}

// Takes half the duration because onEnter plays it and then its reverse: a 2 second transition
// slides out for 1 second and back for 1.
CCActionInterval* CCTransitionSplitCols::action() {
    return CCSplitCols::create(m_fDuration / 2, 3);
}

CCActionInterval* CCTransitionSplitCols::easeActionWithAction(CCActionInterval* action) {
    return CCEaseInOut::create(action, 3.0f);
}

CCTransitionSplitRows::~CCTransitionSplitRows() = default;

CCActionInterval* CCTransitionSplitRows::action() {
    return CCSplitRows::create(m_fDuration / 2, 3);
}

// ---- fades ----

CCTransitionFadeTR::~CCTransitionFadeTR() = default;

void CCTransitionFadeTR::onEnter() {
    CCTransitionScene::onEnter();
    // The call is virtual, so the other fades reuse this whole method and replace only the tile
    // effect.
    CCActionInterval* action = actionWithSize(transitionTileGrid());
    playOnOutScene(this, action ? easeActionWithAction(action) : nullptr, finishAction());
}

void CCTransitionFadeTR::sceneOrder() {
    m_bIsInSceneOnTop = false;
}

CCActionInterval* CCTransitionFadeTR::actionWithSize(const CCSize& size) {
    return CCFadeOutTRTiles::create(m_fDuration, size);
}

CCActionInterval* CCTransitionFadeTR::easeActionWithAction(CCActionInterval* action) {
    return action;
}

CCTransitionFadeBL::~CCTransitionFadeBL() = default;

CCActionInterval* CCTransitionFadeBL::actionWithSize(const CCSize& size) {
    return CCFadeOutBLTiles::create(m_fDuration, size);
}

CCTransitionFadeUp::~CCTransitionFadeUp() = default;

CCActionInterval* CCTransitionFadeUp::actionWithSize(const CCSize& size) {
    return CCFadeOutUpTiles::create(m_fDuration, size);
}

CCTransitionFadeDown::~CCTransitionFadeDown() = default;

CCActionInterval* CCTransitionFadeDown::actionWithSize(const CCSize& size) {
    return CCFadeOutDownTiles::create(m_fDuration, size);
}

}  // namespace stage2d
