// The timed action base: a duration, and a step rule that turns the time since the start into a
// normalised time between 0 and 1 handed to update().
#ifndef QUELLANE_ENGINE_ACTIONS_CCACTIONINTERVAL_H
#define QUELLANE_ENGINE_ACTIONS_CCACTIONINTERVAL_H

#include "engine/scene/CCAction.h"

namespace stage2d {

class CCActionInterval : public CCFiniteTimeAction {
public:
    CCActionInterval() = default;
    ~CCActionInterval() override;

    static CCActionInterval* create(float d);
    // A duration of exactly 0 is stored as the single-precision epsilon, so the step never divides by 0.
    bool initWithDuration(float d);

    CCObject* copyWithZone(CCZone* zone) override;
    bool isDone() override;
    void startWithTarget(CCNode* target) override;
    void step(float dt) override;
    CCFiniteTimeAction* reverse() override;

    float getElapsed() const { return m_elapsed; }
    void setAmplitudeRate(float) {}
    float getAmplitudeRate() const { return 0.0f; }

protected:
    float m_elapsed = 0.0f;
    bool m_bFirstTick = false;
};

}  // namespace stage2d

#endif
