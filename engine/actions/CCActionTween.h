// Animates a named float property of any node that can receive it: the target gets
// updateTweenAction(value, key) with a value going linearly from a start to an end value.
#ifndef QUELLANE_ENGINE_ACTIONS_CCACTIONTWEEN_H
#define QUELLANE_ENGINE_ACTIONS_CCACTIONTWEEN_H

#include <string>

#include "engine/actions/CCActionInterval.h"

namespace stage2d {

// Derived from by a node that wants to be tweened, beside its node class.
class CCActionTweenDelegate {
public:
    virtual ~CCActionTweenDelegate() {}
    // key belongs to the action: it is valid only during the call.
    virtual void updateTweenAction(float value, const char* key) = 0;
};

// A target that is not a tween delegate is left alone.
class CCActionTween : public CCActionInterval {
public:
    static CCActionTween* create(float duration, const char* key, float from, float to);
    using CCActionInterval::initWithDuration;
    bool initWithDuration(float duration, const char* key, float from, float to);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;

protected:
    std::string m_strKey;
    float m_fFrom = 0;
    float m_fTo = 0;
    float m_fDelta = 0;
};

}  // namespace stage2d

#endif
