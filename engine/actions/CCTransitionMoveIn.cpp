/*
 * Moves scenes in from an edge by setting a start position and running an eased move. onEnter is
 * written once for each family, in the L class, and calls the virtual initScenes and action, so
 * the other directions override just those. Move-ins run an action on the incoming scene alone,
 * while slide-ins run one on both. In either family one sequence ends in finishAction, which
 * closes the transition.
 */
#include "engine/actions/CCTransitionMoveIn.h"

#include "engine/actions/CCActionEase.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionProperty.h"
#include "engine/scene/CCDirector.h"

namespace stage2d {

namespace {

// Half a point of overlap between the sliding scenes.
constexpr float kSlideOverlap = 0.5f;

CCSize winSize() {
    return CCDirector::sharedDirector()->getWinSize();
}

}  // namespace

// ---- move-in ----

CCTransitionMoveInL::~CCTransitionMoveInL() = default;

void CCTransitionMoveInL::onEnter() {
    CCTransitionScene::onEnter();
    // The start position must be set before the move runs, since the scene would otherwise already
    // stand at its goal.
    initScenes();
    CCActionInterval* a = action();
    m_pInScene->runAction(CCSequence::create(easeActionWithAction(a),
                                             finishAction(),
                                             nullptr));
}

void CCTransitionMoveInL::initScenes() {
    m_pInScene->setPosition(CCPoint(-winSize().width, 0));
}

CCActionInterval* CCTransitionMoveInL::action() {
    // An absolute goal serves all four edges, so the other move-ins change only the start
    // position.
    return CCMoveTo::create(m_fDuration, CCPoint(0, 0));
}

CCActionInterval* CCTransitionMoveInL::easeActionWithAction(CCActionInterval* action) {
    return CCEaseOut::create(action, 2.0f);
}

CCTransitionMoveInR::~CCTransitionMoveInR() = default;

void CCTransitionMoveInR::initScenes() {
    m_pInScene->setPosition(CCPoint(winSize().width, 0));
}

CCTransitionMoveInT::~CCTransitionMoveInT() = default;

void CCTransitionMoveInT::initScenes() {
    m_pInScene->setPosition(CCPoint(0, winSize().height));
}

CCTransitionMoveInB::~CCTransitionMoveInB() = default;

void CCTransitionMoveInB::initScenes() {
    m_pInScene->setPosition(CCPoint(0, -winSize().height));
}

// ---- slide-in ----

CCTransitionSlideInL::~CCTransitionSlideInL() = default;

void CCTransitionSlideInL::onEnter() {
    CCTransitionScene::onEnter();
    initScenes();
    // Each scene gets its own action object, as a running action keeps the state of its one
    // target.
    CCActionInterval* in = action();
    CCActionInterval* out = action();
    m_pInScene->runAction(easeActionWithAction(in));
    // Both moves last equally long, so finishing after the outgoing one also covers the incoming
    // one.
    m_pOutScene->runAction(CCSequence::create(easeActionWithAction(out),
                                              finishAction(),
                                              nullptr));
}

void CCTransitionSlideInL::sceneOrder() {
    m_bIsInSceneOnTop = false;
}

void CCTransitionSlideInL::initScenes() {
    // In a window 480 wide the incoming scene starts at -479.5 and its right edge lies at 0.5,
    // just over the outgoing scene's left edge.
    m_pInScene->setPosition(CCPoint(-(winSize().width - kSlideOverlap), 0));
}

CCActionInterval* CCTransitionSlideInL::action() {
    // A relative move fits both scenes: with width 480 the incoming one goes from -479.5 to 0 and
    // the outgoing one from 0 to 479.5. A subclass that changes initScenes must change this offset
    // to match, or the incoming scene will not end at 0.
    return CCMoveBy::create(m_fDuration, CCPoint(winSize().width - kSlideOverlap, 0));
}

CCActionInterval* CCTransitionSlideInL::easeActionWithAction(CCActionInterval* action) {
    return CCEaseOut::create(action, 2.0f);
}

CCTransitionSlideInR::~CCTransitionSlideInR() = default;

void CCTransitionSlideInR::sceneOrder() {
    // With R and B the incoming scene is drawn last and covers the overlap; with L and T the
    // outgoing one does.
    m_bIsInSceneOnTop = true;
}

void CCTransitionSlideInR::initScenes() {
    m_pInScene->setPosition(CCPoint(winSize().width - kSlideOverlap, 0));
}

CCActionInterval* CCTransitionSlideInR::action() {
    return CCMoveBy::create(m_fDuration, CCPoint(-(winSize().width - kSlideOverlap), 0));
}

CCTransitionSlideInT::~CCTransitionSlideInT() = default;

void CCTransitionSlideInT::sceneOrder() {
    m_bIsInSceneOnTop = false;
}

void CCTransitionSlideInT::initScenes() {
    m_pInScene->setPosition(CCPoint(0, winSize().height - kSlideOverlap));
}

CCActionInterval* CCTransitionSlideInT::action() {
    // Downward, because the incoming scene starts above the window; start and offset cancel to 0.
    return CCMoveBy::create(m_fDuration, CCPoint(0, -(winSize().height - kSlideOverlap)));
}

CCTransitionSlideInB::~CCTransitionSlideInB() = default;

void CCTransitionSlideInB::sceneOrder() {
    m_bIsInSceneOnTop = true;
}

void CCTransitionSlideInB::initScenes() {
    m_pInScene->setPosition(CCPoint(0, -(winSize().height - kSlideOverlap)));
}

CCActionInterval* CCTransitionSlideInB::action() {
    return CCMoveBy::create(m_fDuration, CCPoint(0, winSize().height - kSlideOverlap));
}

}  // namespace stage2d
