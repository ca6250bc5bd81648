// Ease actions: each wraps one interval action, takes its duration, starts and stops it with itself, and hands
// it a curve of the normalised time instead of the time itself (power, exponential, sine, elastic, bounce and
// back curves, each in an in, an out and an in-out form). A null inner action gives no ease action.
#ifndef QUELLANE_ENGINE_ACTIONS_CCACTIONEASE_H
#define QUELLANE_ENGINE_ACTIONS_CCACTIONEASE_H

#include "engine/actions/ActionParts.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/foundation/CreateInitialised.h"

namespace stage2d {

class CCActionEase : public CCActionInterval {
public:
    ~CCActionEase() override;

    static CCActionEase* create(CCActionInterval* action);
    bool initWithAction(CCActionInterval* action);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    void startWithTarget(CCNode* target) override;
    void stop() override;
    CCFiniteTimeAction* reverse() override;
    virtual CCActionInterval* getInnerAction();

protected:
    // The inner action's reverse as an interval action, or null when it has none.
    CCActionInterval* reversedInner();

    CCActionInterval* m_pInner = nullptr;
};

// The one-argument create and the copy of an ease class without parameters of its own.
template <typename Self, typename Base>
class EaseForm : public Base {
public:
    static Self* create(CCActionInterval* action) {
        return createInitialised<Self>([&](Self* ease) { return ease->initWithAction(action); });
    }
    CCObject* copyWithZone(CCZone* zone) override {
        ActionCopy<Self> copy(zone);
        copy->initWithAction(autoreleasedCopy(this->m_pInner));
        return copy.get();
    }
};

class CCEaseRateAction : public CCActionEase {
public:
    static CCEaseRateAction* create(CCActionInterval* action, float rate);
    using CCActionEase::initWithAction;
    bool initWithAction(CCActionInterval* action, float rate);

    CCObject* copyWithZone(CCZone* zone) override;
    // The reversed inner action at rate 1/r.
    CCFiniteTimeAction* reverse() override;

    float getRate() const { return m_fRate; }
    void setRate(float rate) { m_fRate = rate; }

protected:
    float m_fRate = 0;
};

template <typename Self>
class EaseRateForm : public CCEaseRateAction {
public:
    static Self* create(CCActionInterval* action, float rate) {
        return createInitialised<Self>([&](Self* ease) { return ease->initWithAction(action, rate); });
    }
    CCObject* copyWithZone(CCZone* zone) override {
        ActionCopy<Self> copy(zone);
        copy->initWithAction(autoreleasedCopy(m_pInner), m_fRate);
        return copy.get();
    }
};

class CCEaseIn : public EaseRateForm<CCEaseIn> {
public:
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
};

class CCEaseOut : public EaseRateForm<CCEaseOut> {
public:
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
};

// Keeps its rate when reversed.
class CCEaseInOut : public EaseRateForm<CCEaseInOut> {
public:
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
};

// Exponential in ends at 0.999 and in-out starts at 2^-11: the curves are not pinned at both ends.
class CCEaseExponentialIn : public EaseForm<CCEaseExponentialIn, CCActionEase> {
public:
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
};

class CCEaseExponentialOut : public EaseForm<CCEaseExponentialOut, CCActionEase> {
public:
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
};

class CCEaseExponentialInOut : public EaseForm<CCEaseExponentialInOut, CCActionEase> {
public:
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
};

class CCEaseSineIn : public EaseForm<CCEaseSineIn, CCActionEase> {
public:
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
};

class CCEaseSineOut : public EaseForm<CCEaseSineOut, CCActionEase> {
public:
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
};

class CCEaseSineInOut : public EaseForm<CCEaseSineInOut, CCActionEase> {
public:
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
};

// The elastic curves oscillate with a period (0.3 by default) around their ends.
class CCEaseElastic : public CCActionEase {
public:
    static CCEaseElastic* create(CCActionInterval* action);
    static CCEaseElastic* create(CCActionInterval* action, float period);
    using CCActionEase::initWithAction;
    bool initWithAction(CCActionInterval* action, float period);

    CCObject* copyWithZone(CCZone* zone) override;
    // None: a plain elastic wrapper has no reverse.
    CCFiniteTimeAction* reverse() override;

    float getPeriod() const { return m_fPeriod; }
    void setPeriod(float period) { m_fPeriod = period; }

protected:
    float m_fPeriod = 0;
};

template <typename Self>
class EaseElasticForm : public CCEaseElastic {
public:
    static Self* create(CCActionInterval* action) { return create(action, 0.3f); }
    static Self* create(CCActionInterval* action, float period) {
        return createInitialised<Self>([&](Self* ease) { return ease->initWithAction(action, period); });
    }
    CCObject* copyWithZone(CCZone* zone) override {
        ActionCopy<Self> copy(zone);
        copy->initWithAction(autoreleasedCopy(m_pInner), m_fPeriod);
        return copy.get();
    }
};

// A period of 0 runs with the default 0.3 rather than dividing by it.
class CCEaseElasticIn : public EaseElasticForm<CCEaseElasticIn> {
public:
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
};

class CCEaseElasticOut : public EaseElasticForm<CCEaseElasticOut> {
public:
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
};

// A period of 0 becomes 0.45 at the first update inside the curve, and stays so.
class CCEaseElasticInOut : public EaseElasticForm<CCEaseElasticInOut> {
public:
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
};

class CCEaseBounce : public EaseForm<CCEaseBounce, CCActionEase> {
public:
    // The bounce curve: four parabolas of falling height.
    float bounceTime(float t);
    CCFiniteTimeAction* reverse() override;
};

class CCEaseBounceIn : public EaseForm<CCEaseBounceIn, CCEaseBounce> {
public:
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
};

class CCEaseBounceOut : public EaseForm<CCEaseBounceOut, CCEaseBounce> {
public:
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
};

class CCEaseBounceInOut : public EaseForm<CCEaseBounceInOut, CCEaseBounce> {
public:
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
};

// The back curves overshoot: below 0 on the way in, above 1 on the way out.
class CCEaseBackIn : public EaseForm<CCEaseBackIn, CCActionEase> {
public:
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
};

class CCEaseBackOut : public EaseForm<CCEaseBackOut, CCActionEase> {
public:
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
};

class CCEaseBackInOut : public EaseForm<CCEaseBackInOut, CCActionEase> {
public:
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
};

}  // namespace stage2d

#endif
