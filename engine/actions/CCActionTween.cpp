/*
 * Sends the target an interpolated float with its key on each update, working from a difference
 * that startWithTarget takes from the two end values.
 */
#include "engine/actions/CCActionTween.h"

#include "engine/actions/ActionParts.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/scene/CCNode.h"

namespace stage2d {

CCActionTween* CCActionTween::create(float duration, const char* key, float from, float to) {
    return createInitialised<CCActionTween>(
        [&](CCActionTween* tween) { return tween->initWithDuration(duration, key, from, to); });
}

bool CCActionTween::initWithDuration(float duration, const char* key, float from, float to) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    m_strKey = key ? key : "";
    m_fTo = to;
    m_fFrom = from;
    return true;
}

CCObject* CCActionTween::copyWithZone(CCZone* zone) {
    ActionCopy<CCActionTween> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_fDuration, m_strKey.c_str(), m_fFrom, m_fTo);
    return copy.get();
}

void CCActionTween::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // update relies on this difference, so the action has to be started before it is updated.
    m_fDelta = m_fTo - m_fFrom;
}

void CCActionTween::update(float t) {
    // The delegate is no base of CCNode, so only a run-time cast can find it beside the node
    // class.
    if (auto* receiver = dynamic_cast<CCActionTweenDelegate*>(m_pTarget)) {
        // Counting back from the end makes t = 1 give exactly m_fTo. From 10 to 20, t = 0.25 gives
        // 20 - 10 * 0.75 = 12.5.
        receiver->updateTweenAction(m_fTo - m_fDelta * (1 - t), m_strKey.c_str());
    }
}

CCFiniteTimeAction* CCActionTween::reverse() {
    return CCActionTween::create(m_fDuration, m_strKey.c_str(), m_fTo, m_fFrom);
}

}  // namespace stage2d
