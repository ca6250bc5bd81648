// The timed action base: a duration, and a step rule that turns the time since the start into a
// normalised time between 0 and 1 handed to update(); and the actions that compose others in time.
#ifndef QUELLANE_ENGINE_ACTIONS_CCACTIONINTERVAL_H
#define QUELLANE_ENGINE_ACTIONS_CCACTIONINTERVAL_H

#include <cstdarg>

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
    // Kept only by the grid effects that carry an amplitude; the amplitude actions reach them through these.
    virtual void setAmplitudeRate(float) {}
    virtual float getAmplitudeRate() const { return 0.0f; }

protected:
    float m_elapsed = 0.0f;
    bool m_bFirstTick = false;
};

// A zero-length filler: the second part of a sequence made from a single action.
class ExtraAction : public CCFiniteTimeAction {
public:
    static ExtraAction* create();

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
    void step(float dt) override;
    CCFiniteTimeAction* reverse() override;
};

// Runs one action and then the other. The composite creators below return null when a part is null.
class CCSequence : public CCActionInterval {
public:
    ~CCSequence() override;

    static CCSequence* createWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two);
    // A null-terminated list; (a, b, c) nests as sequence(sequence(a, b), c). Null for a null first action.
    static CCSequence* create(CCFiniteTimeAction* first, ...);
    static CCSequence* createWithVariableList(CCFiniteTimeAction* first, va_list args);
    // Null for a null or empty array.
    static CCSequence* create(CCArray* actions);
    bool initWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    void startWithTarget(CCNode* target) override;
    void stop() override;
    // Null when either part has no reverse.
    CCFiniteTimeAction* reverse() override;

    CCFiniteTimeAction* getAction(int index) const { return m_pActions[index]; }

protected:
    CCFiniteTimeAction* m_pActions[2] = {nullptr, nullptr};
    float m_split = 0.0f;
    int m_last = -1;
};

// Runs its inner action a number of times back to back; an instant inner action runs as often as the count says.
class CCRepeat : public CCActionInterval {
public:
    ~CCRepeat() override;

    static CCRepeat* create(CCFiniteTimeAction* action, unsigned int times);
    bool initWithAction(CCFiniteTimeAction* action, unsigned int times);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    bool isDone() override;
    void startWithTarget(CCNode* target) override;
    void stop() override;
    CCFiniteTimeAction* reverse() override;

    CCFiniteTimeAction* getInnerAction() const { return m_pInnerAction; }

protected:
    unsigned int m_uTimes = 0;
    unsigned int m_uTotal = 0;
    float m_fNextDt = 0.0f;
    bool m_bActionInstant = false;
    CCFiniteTimeAction* m_pInnerAction = nullptr;
};

// Restarts its inner action whenever it ends, carrying the overshoot of the last frame into the next round.
class CCRepeatForever : public CCActionInterval {
public:
    ~CCRepeatForever() override;

    static CCRepeatForever* create(CCActionInterval* action);
    bool initWithAction(CCActionInterval* action);

    CCObject* copyWithZone(CCZone* zone) override;
    bool isDone() override;
    void startWithTarget(CCNode* target) override;
    void step(float dt) override;
    // Null when the inner action has no interval reverse.
    CCFiniteTimeAction* reverse() override;

    CCActionInterval* getInnerAction() const { return m_pInnerAction; }

protected:
    CCActionInterval* m_pInnerAction = nullptr;
};

// Runs two actions side by side; the shorter one is padded with a delay to the longer one's duration.
class CCSpawn : public CCActionInterval {
public:
    ~CCSpawn() override;

    static CCSpawn* createWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two);
    static CCSpawn* create(CCFiniteTimeAction* first, ...);
    static CCSpawn* createWithVariableList(CCFiniteTimeAction* first, va_list args);
    static CCSpawn* create(CCArray* actions);
    bool initWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    void startWithTarget(CCNode* target) override;
    void stop() override;
    CCFiniteTimeAction* reverse() override;

    CCFiniteTimeAction* getAction(int index) const { return index == 0 ? m_pOne : m_pTwo; }

protected:
    CCFiniteTimeAction* m_pOne = nullptr;
    CCFiniteTimeAction* m_pTwo = nullptr;
};

class CCDelayTime : public CCActionInterval {
public:
    static CCDelayTime* create(float d);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
};

// Runs another action backwards in time.
class CCReverseTime : public CCActionInterval {
public:
    ~CCReverseTime() override;

    static CCReverseTime* create(CCFiniteTimeAction* action);
    bool initWithAction(CCFiniteTimeAction* action);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    void startWithTarget(CCNode* target) override;
    void stop() override;
    CCFiniteTimeAction* reverse() override;

protected:
    CCFiniteTimeAction* m_pOther = nullptr;
};

// Runs an action on a node of its own choosing instead of the node it is run on.
class CCTargetedAction : public CCActionInterval {
public:
    ~CCTargetedAction() override;

    static CCTargetedAction* create(CCNode* target, CCFiniteTimeAction* action);
    bool initWithTarget(CCNode* target, CCFiniteTimeAction* action);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    void startWithTarget(CCNode* target) override;
    // Stops only the inner action; the targeted action's own target stays set.
    void stop() override;

    virtual CCNode* getForcedTarget();
    virtual void setForcedTarget(CCNode* node);

protected:
    CCNode* m_pForcedTarget = nullptr;
    CCFiniteTimeAction* m_pAction = nullptr;
};

}  // namespace stage2d

#endif
