/*
 * Reshapes time for a wrapped interval action: an update computes a curve value from its time and
 * passes that to the inner action, which does the actual work. The base class holds the inner
 * action and forwards start and stop, so the subclasses mostly supply a curve and a reverse.
 * Reversing first reverses the inner action, then wraps it in a curve chosen to suit: in and out
 * forms usually swap, in-out forms keep their class, and the power forms for in and out invert
 * their rate. Copies wrap a copy of the inner action, so two eases do not drive the same one.
 */
#include "engine/actions/CCActionEase.h"

#include <cmath>

#include "engine/foundation/ccMacros.h"

namespace stage2d {

namespace {

// Single-precision constants of the curves.
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
// Sets how far the back curves overshoot. With this value CCEaseBackIn dips to about -0.1 near t =
// 0.42.
constexpr float kBackOvershoot = 1.70158f;
// The one-argument create in EaseElasticForm writes the same 0.3 itself, so a change here must be
// made there too.
constexpr float kDefaultPeriod = 0.3f;

float powerOf2(float exponent) {
    return std::pow(2.0f, exponent);
}

// The elastic sine, evaluated as ((u - s) * pi) * 2 / period.
float elasticSine(float u, float s, float period) {
    // Callers pass a quarter of the period as s, which shifts the wave by a quarter turn: at u = 0
    // the result is -1. The elastic curves rely on this to meet their end values.
    return std::sin((u - s) * kPi * 2 / period);
}

}  // namespace

// ---- CCActionEase ----

CCActionEase::~CCActionEase() {
    CC_SAFE_RELEASE(m_pInner);
}

CCActionEase* CCActionEase::create(CCActionInterval* action) {
    return createInitialised<CCActionEase>([&](CCActionEase* ease) { return ease->initWithAction(action); });
}

// The null test must precede getDuration. The inner action is stored last, after the duration has
// been accepted.
bool CCActionEase::initWithAction(CCActionInterval* action) {
    if (!action) return false;
    if (!initWithDuration(action->getDuration())) return false;
    holdRetained(m_pInner, action);
    return true;
}

CCObject* CCActionEase::copyWithZone(CCZone* zone) {
    ActionCopy<CCActionEase> copy(zone);
    CCActionInterval::copyWithZone(zone);
    // The inner action is copied as well, because it carries its own target and progress while
    // running.
    copy->initWithAction(autoreleasedCopy(m_pInner));
    return copy.get();
}

void CCActionEase::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // The base is started first, since the m_pTarget passed on here belongs to it.
    m_pInner->startWithTarget(m_pTarget);
}

void CCActionEase::stop() {
    // Stops in the opposite order to starting: the inner action first, then this one.
    m_pInner->stop();
    CCActionInterval::stop();
}

// The plain wrapper passes time through unchanged; subclasses replace this with their curve.
void CCActionEase::update(float t) {
    m_pInner->update(t);
}

// The cast gives null both when the inner action has no reverse and when its reverse is not an
// interval action. initWithAction turns null down, so the reverse methods need no check of their
// own.
CCActionInterval* CCActionEase::reversedInner() {
    return dynamic_cast<CCActionInterval*>(m_pInner->reverse());
}

CCFiniteTimeAction* CCActionEase::reverse() {
    return CCActionEase::create(reversedInner());
}

CCActionInterval* CCActionEase::getInnerAction() {
    return m_pInner;
}

// ---- rate ----

CCEaseRateAction* CCEaseRateAction::create(CCActionInterval* action, float rate) {
    return createInitialised<CCEaseRateAction>(
        [&](CCEaseRateAction* ease) { return ease->initWithAction(action, rate); });
}

// The rate is stored as given. It should not be 0, since CCEaseOut::update and several reverse
// methods divide by it.
bool CCEaseRateAction::initWithAction(CCActionInterval* action, float rate) {
    if (!CCActionEase::initWithAction(action)) return false;
    m_fRate = rate;
    return true;
}

CCObject* CCEaseRateAction::copyWithZone(CCZone* zone) {
    ActionCopy<CCEaseRateAction> copy(zone);
    copy->initWithAction(autoreleasedCopy(m_pInner), m_fRate);
    return copy.get();
}

// CCEaseRateAction has no curve of its own, so its rate matters to its subclasses and is merely
// carried along here.
CCFiniteTimeAction* CCEaseRateAction::reverse() {
    return CCEaseRateAction::create(reversedInner(), 1 / m_fRate);
}

void CCEaseIn::update(float t) {
    // A rate above 1 starts slowly: at rate 2, t = 0.5 gives 0.25.
    m_pInner->update(std::pow(t, m_fRate));
}

CCFiniteTimeAction* CCEaseIn::reverse() {
    return CCEaseIn::create(reversedInner(), 1 / m_fRate);
}

void CCEaseOut::update(float t) {
    // Uses the reciprocal exponent, so a rate above 1 starts fast: at rate 2, t = 0.5 gives about
    // 0.707.
    m_pInner->update(std::pow(t, 1 / m_fRate));
}

CCFiniteTimeAction* CCEaseOut::reverse() {
    return CCEaseOut::create(reversedInner(), 1 / m_fRate);
}

void CCEaseInOut::update(float t) {
    const float u = t * 2;
    // The second half is the first turned about the midpoint, and both give 0.5 there. At rate 2,
    // t = 0.25 gives 0.125 and t = 0.75 gives 0.875. This symmetry is why reverse keeps the rate.
    m_pInner->update(u < 1 ? 0.5f * std::pow(u, m_fRate) : 1.0f - 0.5f * std::pow(2 - u, m_fRate));
}

CCFiniteTimeAction* CCEaseInOut::reverse() {
    return CCEaseInOut::create(reversedInner(), m_fRate);
}

// ---- exponential ----

void CCEaseExponentialIn::update(float t) {
    // Time 0 is pinned because the formula would give 2^-10 - 0.001, slightly below zero.
    m_pInner->update(t == 0 ? 0.0f : powerOf2(10 * (t - 1)) - 0.001f);
}

CCFiniteTimeAction* CCEaseExponentialIn::reverse() {
    return CCEaseExponentialOut::create(reversedInner());
}

void CCEaseExponentialOut::update(float t) {
    // Time 1 is pinned because the formula stops at 1 - 2^-10, about 0.999. At time 0 it gives
    // exactly 0.
    m_pInner->update(t == 1 ? 1.0f : 1 - powerOf2(-10 * t));
}

CCFiniteTimeAction* CCEaseExponentialOut::reverse() {
    return CCEaseExponentialIn::create(reversedInner());
}

void CCEaseExponentialInOut::update(float t) {
    const float u = t / 0.5f;
    // Both branches give 0.5 at u = 1, so the halves join. The end value is 1 - 2^-11, just short
    // of 1.
    m_pInner->update(u < 1 ? 0.5f * powerOf2(10 * (u - 1)) : 0.5f * (2 - powerOf2(-10 * (u - 1))));
}

CCFiniteTimeAction* CCEaseExponentialInOut::reverse() {
    return CCEaseExponentialInOut::create(reversedInner());
}

// ---- sine ----

void CCEaseSineIn::update(float t) {
    // A quarter cosine wave, slow at the start: t = 0.5 gives about 0.293, where the out form
    // gives about 0.707.
    m_pInner->update(1 - std::cos(t * kHalfPi));
}

CCFiniteTimeAction* CCEaseSineIn::reverse() {
    return CCEaseSineOut::create(reversedInner());
}

void CCEaseSineOut::update(float t) {
    m_pInner->update(std::sin(t * kHalfPi));
}

CCFiniteTimeAction* CCEaseSineOut::reverse() {
    return CCEaseSineIn::create(reversedInner());
}

void CCEaseSineInOut::update(float t) {
    // Half a cosine wave moved into 0..1: t = 0.25 gives about 0.146 and t = 0.5 gives 0.5. It is
    // symmetric about the midpoint, so its reverse is the same class.
    m_pInner->update(-0.5f * (std::cos(kPi * t) - 1));
}

CCFiniteTimeAction* CCEaseSineInOut::reverse() {
    return CCEaseSineInOut::create(reversedInner());
}

// ---- elastic ----

CCEaseElastic* CCEaseElastic::create(CCActionInterval* action) {
    return create(action, kDefaultPeriod);
}

CCEaseElastic* CCEaseElastic::create(CCActionInterval* action, float period) {
    return createInitialised<CCEaseElastic>(
        [&](CCEaseElastic* ease) { return ease->initWithAction(action, period); });
}

bool CCEaseElastic::initWithAction(CCActionInterval* action, float period) {
    if (!CCActionEase::initWithAction(action)) return false;
    m_fPeriod = period;
    return true;
}

CCObject* CCEaseElastic::copyWithZone(CCZone* zone) {
    ActionCopy<CCEaseElastic> copy(zone);
    copy->initWithAction(autoreleasedCopy(m_pInner), m_fPeriod);
    return copy.get();
}

CCFiniteTimeAction* CCEaseElastic::reverse() {
    // An ease wrapped around a plain elastic action therefore gets null from reversedInner. The
    // in, out and in-out forms override this.
    return nullptr;
}

void CCEaseElasticIn::update(float t) {
    // The ends bypass the formula so that the inner action receives exactly 0 and 1.
    if (t == 0 || t == 1) {
        m_pInner->update(t);
        return;
    }
    const float period = m_fPeriod == 0 ? kDefaultPeriod : m_fPeriod;
    const float u = t - 1;
    // The swing grows as u rises from -1 to 0. With period 0.3, t = 0.85 gives u = -0.15 and a
    // value of about -0.354, so the inner action must cope with times outside 0..1.
    m_pInner->update(-powerOf2(10 * u) * elasticSine(u, period / 4, period));
}

CCFiniteTimeAction* CCEaseElasticIn::reverse() {
    return CCEaseElasticOut::create(reversedInner(), m_fPeriod);
}

void CCEaseElasticOut::update(float t) {
    if (t == 0 || t == 1) {
        m_pInner->update(t);
        return;
    }
    const float period = m_fPeriod == 0 ? kDefaultPeriod : m_fPeriod;
    // The in curve mirrored: the swing around 1 dies away. With period 0.3, t = 0.15 gives about
    // 1.354.
    m_pInner->update(powerOf2(-10 * t) * elasticSine(t, period / 4, period) + 1);
}

CCFiniteTimeAction* CCEaseElasticOut::reverse() {
    return CCEaseElasticIn::create(reversedInner(), m_fPeriod);
}

void CCEaseElasticInOut::update(float t) {
    if (t == 0 || t == 1) {
        m_pInner->update(t);
        return;
    }
    // Unlike the in and out forms, this writes the replacement into the member, so getPeriod,
    // copies and reverses made afterwards see 0.45 instead of 0.
    if (m_fPeriod == 0) m_fPeriod = kDefaultPeriod * 1.5f;
    const float u = t * 2 - 1;
    const float s = m_fPeriod / 4;
    // Both branches approach 0.5 at u = 0, where the shifted sine is -1.
    if (u < 0) {
        m_pInner->update(-0.5f * powerOf2(10 * u) * elasticSine(u, s, m_fPeriod));
    } else {
        m_pInner->update(powerOf2(-10 * u) * elasticSine(u, s, m_fPeriod) * 0.5f + 1);
    }
}

CCFiniteTimeAction* CCEaseElasticInOut::reverse() {
    return CCEaseElasticInOut::create(reversedInner(), m_fPeriod);
}

// ---- bounce ----

float CCEaseBounce::bounceTime(float t) {
    // The thresholds are compared in double precision, the parabolas worked out in single.
    const double wide = t;
    // 7.5625 is 2.75 squared, so this parabola reaches exactly 1 at t = 1 / 2.75. The later ones
    // are centred at 1.5, 2.25 and 2.625 over 2.75, with low points 0.75, 0.9375 and 0.984375,
    // chosen so that neighbours meet at 1. For t = 0.8 the third applies and gives 0.94.
    if (wide < 1 / 2.75) return 7.5625f * t * t;
    if (wide < 2 / 2.75) {
        const float u = t - 1.5f / 2.75f;
        return 7.5625f * u * u + 0.75f;
    }
    if (wide < 2.5 / 2.75) {
        const float u = t - 2.25f / 2.75f;
        return 7.5625f * u * u + 0.9375f;
    }
    const float u = t - 2.625f / 2.75f;
    return 7.5625f * u * u + 0.984375f;
}

CCFiniteTimeAction* CCEaseBounce::reverse() {
    return CCEaseBounce::create(reversedInner());
}

void CCEaseBounceIn::update(float t) {
    // Flips the bounce curve in both time and value, so the small bounces come first.
    m_pInner->update(1 - bounceTime(1 - t));
}

CCFiniteTimeAction* CCEaseBounceIn::reverse() {
    return CCEaseBounceOut::create(reversedInner());
}

void CCEaseBounceOut::update(float t) {
    m_pInner->update(bounceTime(t));
}

CCFiniteTimeAction* CCEaseBounceOut::reverse() {
    return CCEaseBounceIn::create(reversedInner());
}

void CCEaseBounceInOut::update(float t) {
    // Each half runs a whole bounce curve at double speed and half height: t = 0.25 gives about
    // 0.117 and t = 0.75 about 0.883.
    m_pInner->update(t < 0.5f ? (1 - bounceTime(1 - t * 2)) * 0.5f : bounceTime(t * 2 - 1) * 0.5f + 0.5f);
}

CCFiniteTimeAction* CCEaseBounceInOut::reverse() {
    return CCEaseBounceInOut::create(reversedInner());
}

// ---- back ----

void CCEaseBackIn::update(float t) {
    const float o = kBackOvershoot;
    m_pInner->update(t * t * ((o + 1) * t - o));
}

CCFiniteTimeAction* CCEaseBackIn::reverse() {
    return CCEaseBackOut::create(reversedInner());
}

void CCEaseBackOut::update(float t) {
    const float o = kBackOvershoot;
    const float u = t - 1;
    // The in curve turned about the midpoint: u runs from -1 to 0 and the value peaks near 1.1
    // before settling at 1.
    m_pInner->update(u * u * ((o + 1) * u + o) + 1);
}

CCFiniteTimeAction* CCEaseBackOut::reverse() {
    return CCEaseBackIn::create(reversedInner());
}

void CCEaseBackInOut::update(float t) {
    // Each half is scaled down by two, so the overshoot is enlarged to keep the visible excursion
    // at about 0.1.
    const float o = kBackOvershoot * 1.525f;
    const float u = t * 2;
    if (u < 1) {
        m_pInner->update((u * u * ((o + 1) * u - o)) / 2);
    } else {
        // v runs from -1 to 0. At v = -1 this gives 0.5, where the first branch ends.
        const float v = u - 2;
        m_pInner->update((v * v * ((o + 1) * v + o)) / 2 + 1);
    }
}

CCFiniteTimeAction* CCEaseBackInOut::reverse() {
    return CCEaseBackInOut::create(reversedInner());
}

}  // namespace stage2d
