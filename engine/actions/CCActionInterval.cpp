#include "engine/actions/CCActionInterval.h"

#include <algorithm>
#include <cfloat>

namespace stage2d {

CCActionInterval::~CCActionInterval() = default;

CCActionInterval* CCActionInterval::create(float d) {
    CCActionInterval* action = new CCActionInterval();
    action->initWithDuration(d);
    action->autorelease();
    return action;
}

bool CCActionInterval::initWithDuration(float d) {
    m_fDuration = d == 0.0f ? FLT_EPSILON : d;
    m_elapsed = 0.0f;
    m_bFirstTick = true;
    return true;
}

CCObject* CCActionInterval::copyWithZone(CCZone* zone) {
    CCZone* newZone = nullptr;
    CCActionInterval* copy = nullptr;
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<CCActionInterval*>(zone->m_pCopyObject);
    } else {
        copy = new CCActionInterval();
        zone = newZone = new CCZone(copy);
    }
    CCAction::copyWithZone(zone);
    copy->initWithDuration(m_fDuration);
    delete newZone;
    return copy;
}

bool CCActionInterval::isDone() {
    return m_elapsed >= m_fDuration;
}

void CCActionInterval::startWithTarget(CCNode* target) {
    CCAction::startWithTarget(target);
    m_elapsed = 0.0f;
    m_bFirstTick = true;
}

void CCActionInterval::step(float dt) {
    if (m_bFirstTick) {
        // The delta of the first step after a start is not counted.
        m_bFirstTick = false;
        m_elapsed = 0.0f;
    } else {
        m_elapsed += dt;
    }
    const float t = m_elapsed / std::max(m_fDuration, FLT_EPSILON);
    update(std::max(0.0f, std::min(1.0f, t)));
}

CCFiniteTimeAction* CCActionInterval::reverse() {
    return nullptr;
}

}  // namespace stage2d
