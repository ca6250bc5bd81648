/*
 * Sets the starting scale, anchor and position of both scenes once the base onEnter has run, then
 * gives each scene its own run of timed actions. The two runs share one clock, the transition's
 * duration, and in each transition just one of them ends with finishAction, so the transition
 * finishes once.
 */
#include "engine/actions/CCTransitionZoom.h"

#include "engine/actions/ActionParts.h"
#include "engine/actions/CCActionEase.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionProperty.h"
#include "engine/scene/CCDirector.h"

namespace stage2d {

CCTransitionRotoZoom::~CCTransitionRotoZoom() = default;

void CCTransitionRotoZoom::onEnter() {
    CCTransitionScene::onEnter();
    // This start value has to match the factor of the CCScaleBy below: its reverse multiplies by
    // 1000, and 0.001 * 1000 brings the scene to full size.
    m_pInScene->setScale(0.001f);
    m_pOutScene->setScale(1.0f);
    m_pInScene->setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_pOutScene->setAnchorPoint(CCPoint(0.5f, 0.5f));
    const float half = m_fDuration / 2;
    CCActionInterval* rotozoom = CCSequence::create(
        CCSpawn::create(CCScaleBy::create(half, 0.001f), CCRotateBy::create(half, 720), nullptr),
        CCDelayTime::create(half), nullptr);
    m_pOutScene->runAction(rotozoom);
    // Reversing the sequence also reverses its order, so the incoming scene waits for the first
    // half while the outgoing one spins away, then unwinds two full turns and ends upright.
    m_pInScene->runAction(CCSequence::create(rotozoom->reverse(), finishAction(), nullptr));
}

CCTransitionJumpZoom::~CCTransitionJumpZoom() = default;

void CCTransitionJumpZoom::onEnter() {
    CCTransitionScene::onEnter();
    const CCSize s = CCDirector::sharedDirector()->getWinSize();
    m_pInScene->setScale(0.5f);
    m_pInScene->setPosition(CCPoint(s.width, 0));
    m_pInScene->setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_pOutScene->setAnchorPoint(CCPoint(0.5f, 0.5f));
    // With a duration of 4, the outgoing scene shrinks in second 1 and jumps off in second 2; the
    // incoming one jumps from x = width to 0 in second 3 and grows in second 4.
    const float quarter = m_fDuration / 4;
    CCActionInterval* jump = CCJumpBy::create(quarter, CCPoint(-s.width, 0), s.width / 4, 2);
    CCActionInterval* scaleIn = CCScaleTo::create(quarter, 1.0f);
    CCActionInterval* scaleOut = CCScaleTo::create(quarter, 0.5f);
    m_pOutScene->runAction(CCSequence::create(scaleOut, jump, nullptr));
    // The two scenes' jumps meet at half time, when one frame may step both: each needs an object of its own.
    m_pInScene->runAction(CCSequence::create(CCDelayTime::create(m_fDuration / 2),
                                             CCSequence::create(autoreleasedCopy(jump), scaleIn, nullptr),
                                             finishAction(), nullptr));
}

CCTransitionShrinkGrow::~CCTransitionShrinkGrow() = default;

void CCTransitionShrinkGrow::onEnter() {
    CCTransitionScene::onEnter();
    m_pInScene->setScale(0.001f);
    m_pOutScene->setScale(1.0f);
    m_pInScene->setAnchorPoint(CCPoint(2 / 3.0f, 0.5f));
    m_pOutScene->setAnchorPoint(CCPoint(1 / 3.0f, 0.5f));
    CCActionInterval* scaleOut = CCScaleTo::create(m_fDuration, 0.01f);
    CCActionInterval* scaleIn = CCScaleTo::create(m_fDuration, 1.0f);
    m_pInScene->runAction(easeActionWithAction(scaleIn));
    // Both scales last the full duration, so ending the outgoing scene's run also marks the end of
    // the incoming one's.
    m_pOutScene->runAction(CCSequence::create(easeActionWithAction(scaleOut), finishAction(), nullptr));
}

CCActionInterval* CCTransitionShrinkGrow::easeActionWithAction(CCActionInterval* action) {
    return CCEaseOut::create(action, 2.0f);
}

}  // namespace stage2d
