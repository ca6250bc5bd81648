/*
 * Implements the do-nothing action base, an action that scales the time given to another, and one
 * that moves its target to keep a node centred. startWithTarget sets the target, step works on it
 * and stop clears it. Targets are plain pointers without a retain, whereas the inner action and
 * the followed node are retained and released by their owners' destructors. Copying hands a zone
 * from subclass to base, so both fill the same object.
 */
#include "engine/scene/CCAction.h"

#include "engine/actions/CCActionInterval.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"

namespace stage2d {

// ---- CCAction ----

CCAction::CCAction() = default;
CCAction::~CCAction() = default;

CCAction* CCAction::create() {
    CCAction* action = new CCAction();
    action->autorelease();
    return action;
}

CCObject* CCAction::copyWithZone(CCZone* zone) {
    CCZone* newZone = nullptr;
    CCAction* copy = nullptr;
    // A subclass passes its own new object in the zone, and the base then fills that one instead
    // of allocating. Only the tag is copied; a fresh copy has no target until it is started.
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<CCAction*>(zone->m_pCopyObject);
    } else {
        copy = new CCAction();
        newZone = new CCZone(copy);
    }
    copy->m_nTag = m_nTag;
    delete newZone;
    return copy;
}

void CCAction::update(float) {}

// The base has no duration, so it counts as finished whenever asked.
bool CCAction::isDone() {
    return true;
}

void CCAction::startWithTarget(CCNode* target) {
    m_pOriginalTarget = m_pTarget = target;
}

// The original target is kept, so it can still be read after the action has stopped.
void CCAction::stop() {
    m_pTarget = nullptr;
}

void CCAction::step(float) {}

const char* CCAction::description() {
    return CCString::createWithFormat("<CCAction | Tag = %d>", m_nTag)->getCString();
}

CCFiniteTimeAction* CCFiniteTimeAction::reverse() {
    return nullptr;
}

// ---- CCSpeed ----

CCSpeed::~CCSpeed() {
    if (m_pInnerAction) m_pInnerAction->release();
}

CCSpeed* CCSpeed::create(CCActionInterval* action, float speed) {
    return createInitialised<CCSpeed>([&](CCSpeed* result) { return result->initWithAction(action, speed); });
}

bool CCSpeed::initWithAction(CCActionInterval* action, float speed) {
    if (!action) return false;
    // Retaining before releasing keeps the action alive when the same one is passed again.
    action->retain();
    if (m_pInnerAction) m_pInnerAction->release();
    m_pInnerAction = action;
    m_fSpeed = speed;
    return true;
}

CCObject* CCSpeed::copyWithZone(CCZone* zone) {
    CCZone* newZone = nullptr;
    CCSpeed* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<CCSpeed*>(zone->m_pCopyObject);
    } else {
        copy = new CCSpeed();
        zone = newZone = new CCZone(copy);
    }
    // The zone now always holds the copy, so the base writes the tag into it rather than creating
    // a second object.
    CCAction::copyWithZone(zone);
    auto* innerCopy = static_cast<CCActionInterval*>(m_pInnerAction->copy());
    // initWithAction takes its own reference, so the one that came from copy is given to the
    // autorelease pool.
    innerCopy->autorelease();
    copy->initWithAction(innerCopy, m_fSpeed);
    delete newZone;
    return copy;
}

bool CCSpeed::isDone() {
    return m_pInnerAction->isDone();
}

void CCSpeed::startWithTarget(CCNode* target) {
    CCAction::startWithTarget(target);
    m_pInnerAction->startWithTarget(target);
}

void CCSpeed::stop() {
    m_pInnerAction->stop();
    CCAction::stop();
}

void CCSpeed::step(float dt) {
    // With a speed of 2, a frame of 0.1 seconds advances the inner action by 0.2; a speed of 0
    // freezes it.
    m_pInnerAction->step(dt * m_fSpeed);
}

CCSpeed* CCSpeed::reverse() {
    return CCSpeed::create(dynamic_cast<CCActionInterval*>(m_pInnerAction->reverse()), m_fSpeed);
}

void CCSpeed::setInnerAction(CCActionInterval* action) {
    // Without this check, the release below could destroy the very action about to be stored.
    if (action == m_pInnerAction) return;
    if (m_pInnerAction) m_pInnerAction->release();
    m_pInnerAction = action;
    if (m_pInnerAction) m_pInnerAction->retain();
}

// ---- CCFollow ----

CCFollow::~CCFollow() {
    if (m_pFollowedNode) m_pFollowedNode->release();
}

CCFollow* CCFollow::create(CCNode* followedNode, const CCRect& rect) {
    return createInitialised<CCFollow>([&](CCFollow* follow) {
        return follow->initWithTarget(followedNode, rect);
    });
}

bool CCFollow::initWithTarget(CCNode* followedNode, const CCRect& rect) {
    if (!followedNode) return false;
    followedNode->retain();
    if (m_pFollowedNode) m_pFollowedNode->release();
    m_pFollowedNode = followedNode;
    // A zero rectangle, the default argument, means following without limits.
    m_bBoundarySet = !rect.equals(CCRectZero);
    m_bBoundaryFullyCovered = false;
    // The window size is read once here, so a later change needs another initialisation.
    const CCSize winSize = CCDirector::sharedDirector()->getWinSize();
    m_obFullScreenSize = CCPoint(winSize.width, winSize.height);
    m_obHalfScreenSize = ccpMult(m_obFullScreenSize, 0.5f);
    if (m_bBoundarySet) {
        // The limits are target positions, not world edges. For a world from x 0 to 1000 and a
        // window 480 wide, left is -(1000 - 480) = -520 and right is 0.
        m_fLeftBoundary = -((rect.origin.x + rect.size.width) - m_obFullScreenSize.x);
        m_fRightBoundary = -rect.origin.x;
        m_fTopBoundary = -rect.origin.y;
        m_fBottomBoundary = -((rect.origin.y + rect.size.height) - m_obFullScreenSize.y);
        // A world narrower than the window turns the limits around, so both become their midpoint:
        // width 400 in a window of 480 gives left 80 and right 0, hence 40 for both.
        if (m_fRightBoundary < m_fLeftBoundary) {
            m_fRightBoundary = m_fLeftBoundary = (m_fLeftBoundary + m_fRightBoundary) / 2;
        }
        if (m_fTopBoundary < m_fBottomBoundary) {
            m_fTopBoundary = m_fBottomBoundary = (m_fTopBoundary + m_fBottomBoundary) / 2;
        }
        if (m_fTopBoundary == m_fBottomBoundary && m_fLeftBoundary == m_fRightBoundary) {
            m_bBoundaryFullyCovered = true;
        }
    }
    return true;
}

CCObject* CCFollow::copyWithZone(CCZone* zone) {
    CCZone* newZone = nullptr;
    CCFollow* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<CCFollow*>(zone->m_pCopyObject);
    } else {
        copy = new CCFollow();
        zone = newZone = new CCZone(copy);
    }
    CCAction::copyWithZone(zone);
    delete newZone;
    return copy;
}

void CCFollow::step(float) {
    // A copy that was never initialised has nothing to follow.
    if (!m_pFollowedNode || !m_pTarget) return;
    // Moving the target by this much puts the followed node at the centre: half width 240 and node
    // x 900 give -660, which the limits above would clamp to -520.
    const CCPoint p = ccpSub(m_obHalfScreenSize, m_pFollowedNode->getPosition());
    if (!m_bBoundarySet) {
        m_pTarget->setPosition(p);
        return;
    }
    // With no room to scroll on either axis, the target stays where it already is.
    if (m_bBoundaryFullyCovered) return;
    m_pTarget->setPosition(
        CCPoint(clampf(p.x, m_fLeftBoundary, m_fRightBoundary), clampf(p.y, m_fBottomBoundary, m_fTopBoundary)));
}

bool CCFollow::isDone() {
    // Following ends once the followed node is no longer running.
    return !m_pFollowedNode || !m_pFollowedNode->isRunning();
}

void CCFollow::stop() {
    m_pTarget = nullptr;
    CCAction::stop();
}

}  // namespace stage2d
