/*
 * Feeds times to the easing actions and checks what they hand on to the action they wrap. A Probe
 * sits inside the ease and keeps the last time it received, so eased() can turn an ease and a time
 * into one number. Tables of factory lambdas put many ease classes through the same checks, on
 * curve values, on the class and parameter of the reverse, and on a null inner action. One test
 * drives an ease through the fixture's frames instead and reads the order of start, update and
 * stop from a log. Probes are autoreleased, so they must be read before a test pops the shared
 * pool.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/actions/CCActionEase.h"
#include "tests/engine/actions/ActionTestSupport.h"

using namespace stage2d;

namespace {

// An inner action that keeps the last time it was given.
class Probe : public CCActionInterval {
public:
    // The pool holds the creation reference, so callers release nothing, and the pointer is good
    // for comparisons until the pool is popped.
    static Probe* make() {
        auto* probe = new Probe();
        probe->initWithDuration(2);
        probe->autorelease();
        return probe;
    }
    void update(float t) override { last = t; }
    // Returns a new Probe rather than this one, which lets a test tell a reversed inner action
    // from the original by its address.
    CCFiniteTimeAction* reverse() override { return make(); }
    // Only the interval part is copied here; the recorded time is not carried over.
    CCObject* copyWithZone(CCZone* zone) override {
        ActionCopy<Probe> copy(zone);
        CCActionInterval::copyWithZone(zone);
        return copy.get();
    }
    // NAN fails every comparison, so an ease that never forwards its time cannot pass by accident
    // where 0 is expected.
    float last = NAN;
};

// The value the ease hands its inner action at t.
float eased(CCActionEase* ease, float t) {
    // The ease is updated by hand, without a target or a manager. The inner action must be a
    // Probe, because the cast below is unchecked.
    ease->update(t);
    return static_cast<Probe*>(ease->getInnerAction())->last;
}

using Make = std::function<CCActionEase*(CCActionInterval*)>;

struct Curve {
    const char* name;
    // Builds the ease around the inner action it is given, so each use can start from a fresh
    // Probe.
    Make make;
    float at[5];  // at t = 0, 0.25, 0.5, 0.75, 1, worked out in double precision from the curves' formulas
};

TEST(EaseActions, EveryCurveAtItsQuarters) {
    // The general classes (ease, rate, elastic, bounce) pass t through unchanged. At t = 0.25 a
    // rate of 2 gives 0.25^2 = 0.0625 going in, 0.25^(1/2) = 0.5 going out and 0.5 x (2 x 0.25)^2
    // = 0.125 for in-out. Elastic and back curves leave the range 0 to 1 on purpose, and two
    // exponential curves miss their exact ends: in stops at 1 - 0.001, in-out starts at 0.5 x
    // 2^-10.
    const std::vector<Curve> curves = {
        {"ease", [](CCActionInterval* a) { return CCActionEase::create(a); }, {0, 0.25f, 0.5f, 0.75f, 1}},
        {"rate", [](CCActionInterval* a) { return CCEaseRateAction::create(a, 2); }, {0, 0.25f, 0.5f, 0.75f, 1}},
        {"in 2", [](CCActionInterval* a) { return CCEaseIn::create(a, 2); }, {0, 0.0625f, 0.25f, 0.5625f, 1}},
        {"out 2", [](CCActionInterval* a) { return CCEaseOut::create(a, 2); }, {0, 0.5f, 0.7071068f, 0.8660254f, 1}},
        {"in-out 2", [](CCActionInterval* a) { return CCEaseInOut::create(a, 2); }, {0, 0.125f, 0.5f, 0.875f, 1}},
        {"exponential in", [](CCActionInterval* a) { return CCEaseExponentialIn::create(a); },
         {0, 0.004524272f, 0.03025f, 0.1757767f, 0.999f}},
        {"exponential out", [](CCActionInterval* a) { return CCEaseExponentialOut::create(a); },
         {0, 0.8232233f, 0.96875f, 0.9944757f, 1}},
        {"exponential in-out", [](CCActionInterval* a) { return CCEaseExponentialInOut::create(a); },
         {0.00048828125f, 0.015625f, 0.5f, 0.984375f, 0.99951171875f}},
        {"sine in", [](CCActionInterval* a) { return CCEaseSineIn::create(a); },
         {0, 0.07612047f, 0.2928932f, 0.6173166f, 1}},
        {"sine out", [](CCActionInterval* a) { return CCEaseSineOut::create(a); },
         {0, 0.3826834f, 0.7071068f, 0.9238795f, 1}},
        {"sine in-out", [](CCActionInterval* a) { return CCEaseSineInOut::create(a); },
         {0, 0.1464466f, 0.5f, 0.8535534f, 1}},
        {"elastic", [](CCActionInterval* a) { return CCEaseElastic::create(a); }, {0, 0.25f, 0.5f, 0.75f, 1}},
        {"elastic in", [](CCActionInterval* a) { return CCEaseElasticIn::create(a); },
         {0, -0.005524272f, -0.015625f, 0.08838836f, 1}},
        {"elastic out", [](CCActionInterval* a) { return CCEaseElasticOut::create(a); },
         {0, 0.9116116f, 1.015625f, 1.005524f, 1}},
        {"elastic in-out", [](CCActionInterval* a) { return CCEaseElasticInOut::create(a); },
         {0, -0.007812498f, 0.5f, 1.007812f, 1}},
        {"bounce", [](CCActionInterval* a) { return CCEaseBounce::create(a); }, {0, 0.25f, 0.5f, 0.75f, 1}},
        {"bounce in", [](CCActionInterval* a) { return CCEaseBounceIn::create(a); },
         {0, 0.02734375f, 0.234375f, 0.5273438f, 1}},
        {"bounce out", [](CCActionInterval* a) { return CCEaseBounceOut::create(a); },
         {0, 0.4726562f, 0.765625f, 0.9726562f, 1}},
        {"bounce in-out", [](CCActionInterval* a) { return CCEaseBounceInOut::create(a); },
         {0, 0.1171875f, 0.5f, 0.8828125f, 1}},
        {"back in", [](CCActionInterval* a) { return CCEaseBackIn::create(a); },
         {0, -0.06413656f, -0.0876975f, 0.1825903f, 1}},
        {"back out", [](CCActionInterval* a) { return CCEaseBackOut::create(a); },
         {0, 0.8174097f, 1.087697f, 1.064137f, 1}},
        {"back in-out", [](CCActionInterval* a) { return CCEaseBackInOut::create(a); },
         {0, -0.09968184f, 0.5f, 1.099682f, 1}},
    };
    const float times[5] = {0, 0.25f, 0.5f, 0.75f, 1};
    for (const Curve& curve : curves) {
        // One ease serves all five times, so its result has to follow from t alone and not from
        // the update before.
        CCActionEase* ease = curve.make(Probe::make());
        ASSERT_NE(ease, nullptr) << curve.name;
        // The 2 comes from Probe::make(): an ease takes over the duration of the action it wraps.
        EXPECT_EQ(ease->getDuration(), 2) << curve.name;
        for (int i = 0; i < 5; ++i) {
            // The tolerance leaves room for single precision and for table values rounded to about
            // seven digits.
            EXPECT_NEAR(eased(ease, times[i]), curve.at[i], 2e-6) << curve.name << " at " << times[i];
        }
    }
    CCPoolManager::sharedPoolManager()->pop();
}

TEST(EaseActions, BounceBranchesAndExactEnds) {
    // bounceTime() is called directly, so the Probe is only there because create() refuses a null
    // inner action.
    CCEaseBounce* bounce = CCEaseBounce::create(Probe::make());
    EXPECT_NEAR(bounce->bounceTime(1), 1.0f, 1e-6);
    // 1/2.75 in single precision lies just above the double threshold: the second parabola, which meets the
    // first there.
    EXPECT_NEAR(bounce->bounceTime(1 / 2.75f), 1.0f, 1e-6);
    // 0.3 lies below 1/2.75 = 0.3636, so the first parabola applies, with no offset: 7.5625 x 0.09
    // = 0.680625.
    EXPECT_NEAR(bounce->bounceTime(0.3f), 7.5625 * 0.3 * 0.3, 1e-6);
    // 0.95 lies beyond 10/11 = 0.909, in the last parabola, whose lowest point is 0.984375 at
    // 2.625/2.75 = 0.9545.
    EXPECT_NEAR(bounce->bounceTime(0.95f), 7.5625 * std::pow(0.95 - 2.625 / 2.75, 2) + 0.984375, 1e-6);
    // Each parabola holds up to its own threshold (4, 8 and 10 elevenths) and no further.
    const struct {
        // centre is in units of 1/2.75, and top is the height added to the parabola. The rows
        // straddle the thresholds in pairs, such as 0.71 and 0.74 around 8/11 = 0.727.
        double t, centre, top;
    } branches[] = {
        {0.35, 0, 0},  {0.38, 1.5, 0.75},  {0.71, 1.5, 0.75},        {0.74, 2.25, 0.9375},
        {0.89, 2.25, 0.9375}, {0.92, 2.625, 0.984375}, {0.99, 2.625, 0.984375},
    };
    for (const auto& b : branches) {
        // For t = 0.74, u = 0.74 - 0.81818 = -0.07818, which gives 0.04622 + 0.9375 = 0.98372. The
        // neighbouring parabola would give about 1.036, so a shifted threshold shows up far above
        // the tolerance.
        const double u = b.t - b.centre / 2.75;
        EXPECT_NEAR(bounce->bounceTime(static_cast<float>(b.t)), 7.5625 * u * u + b.top, 1e-5) << "at " << b.t;
    }
    // Compared exactly, because these two ends are part of the curves: rounding them to 1 and 0
    // would be a change of behaviour.
    EXPECT_EQ(eased(CCEaseExponentialIn::create(Probe::make()), 1), 0.999f);
    EXPECT_EQ(eased(CCEaseExponentialInOut::create(Probe::make()), 0), 0.00048828125f);
    CCPoolManager::sharedPoolManager()->pop();
}

TEST(EaseActions, ReversesSwapInAndOutAndKeepRatesAndPeriods) {
    struct Case {
        const char* name;
        Make make;
        // A type_info lives until the program ends, so keeping a reference to it is fine.
        const std::type_info& reversed;
        float parameter;  // the reversed action's rate or period; 0 where it has none
    };
    // The general, in and out rates keep their class and invert the rate, 4 becoming 1/4 = 0.25,
    // whereas in-out keeps 4. The exponential, sine, elastic, bounce and back curves swap in with
    // out, and their in-out forms reverse to their own class.
    const std::vector<Case> cases = {
        {"ease", [](CCActionInterval* a) { return CCActionEase::create(a); }, typeid(CCActionEase), 0},
        {"rate", [](CCActionInterval* a) { return CCEaseRateAction::create(a, 4); }, typeid(CCEaseRateAction), 0.25f},
        {"in", [](CCActionInterval* a) { return CCEaseIn::create(a, 4); }, typeid(CCEaseIn), 0.25f},
        {"out", [](CCActionInterval* a) { return CCEaseOut::create(a, 4); }, typeid(CCEaseOut), 0.25f},
        {"in-out", [](CCActionInterval* a) { return CCEaseInOut::create(a, 4); }, typeid(CCEaseInOut), 4},
        {"exp in", [](CCActionInterval* a) { return CCEaseExponentialIn::create(a); }, typeid(CCEaseExponentialOut), 0},
        {"exp out", [](CCActionInterval* a) { return CCEaseExponentialOut::create(a); }, typeid(CCEaseExponentialIn), 0},
        {"exp in-out", [](CCActionInterval* a) { return CCEaseExponentialInOut::create(a); },
         typeid(CCEaseExponentialInOut), 0},
        {"sine in", [](CCActionInterval* a) { return CCEaseSineIn::create(a); }, typeid(CCEaseSineOut), 0},
        {"sine out", [](CCActionInterval* a) { return CCEaseSineOut::create(a); }, typeid(CCEaseSineIn), 0},
        {"sine in-out", [](CCActionInterval* a) { return CCEaseSineInOut::create(a); }, typeid(CCEaseSineInOut), 0},
        {"elastic in", [](CCActionInterval* a) { return CCEaseElasticIn::create(a, 0.7f); }, typeid(CCEaseElasticOut), 0.7f},
        {"elastic out", [](CCActionInterval* a) { return CCEaseElasticOut::create(a, 0.7f); }, typeid(CCEaseElasticIn), 0.7f},
        {"elastic in-out", [](CCActionInterval* a) { return CCEaseElasticInOut::create(a, 0.7f); },
         typeid(CCEaseElasticInOut), 0.7f},
        {"bounce", [](CCActionInterval* a) { return CCEaseBounce::create(a); }, typeid(CCEaseBounce), 0},
        {"bounce in", [](CCActionInterval* a) { return CCEaseBounceIn::create(a); }, typeid(CCEaseBounceOut), 0},
        {"bounce out", [](CCActionInterval* a) { return CCEaseBounceOut::create(a); }, typeid(CCEaseBounceIn), 0},
        {"bounce in-out", [](CCActionInterval* a) { return CCEaseBounceInOut::create(a); }, typeid(CCEaseBounceInOut), 0},
        {"back in", [](CCActionInterval* a) { return CCEaseBackIn::create(a); }, typeid(CCEaseBackOut), 0},
        {"back out", [](CCActionInterval* a) { return CCEaseBackOut::create(a); }, typeid(CCEaseBackIn), 0},
        {"back in-out", [](CCActionInterval* a) { return CCEaseBackInOut::create(a); }, typeid(CCEaseBackInOut), 0},
    };
    for (const Case& c : cases) {
        Probe* inner = Probe::make();
        CCFiniteTimeAction* reversed = c.make(inner)->reverse();
        ASSERT_NE(reversed, nullptr) << c.name;
        // typeid of the dereferenced pointer gives the dynamic class, so a base or derived class
        // in its place fails too.
        EXPECT_EQ(typeid(*reversed), c.reversed) << c.name;
        auto* ease = static_cast<CCActionEase*>(reversed);
        // The first Probe is still held by the pool, so its address cannot have been reused and
        // the comparison means something.
        EXPECT_NE(ease->getInnerAction(), inner) << c.name << " wraps the inner action's reverse";
        // The casts pick out the two families that have a parameter; for other eases the table's 0
        // is never read.
        if (auto* rated = dynamic_cast<CCEaseRateAction*>(ease)) {
            EXPECT_EQ(rated->getRate(), c.parameter) << c.name;
        }
        if (auto* elastic = dynamic_cast<CCEaseElastic*>(ease)) {
            EXPECT_EQ(elastic->getPeriod(), c.parameter) << c.name;
        }
    }
    // The general elastic ease has no reverse even though its inner action has one, unlike the
    // general bounce in the table.
    EXPECT_EQ(CCEaseElastic::create(Probe::make())->reverse(), nullptr);
    // The rate goes from 4 to 0.25 and back to 4. Powers of two invert without rounding, so exact
    // equality holds.
    auto* twice = static_cast<CCEaseIn*>(CCEaseIn::create(Probe::make(), 4)->reverse()->reverse());
    EXPECT_EQ(twice->getRate(), 4);
    // An inner action without a reverse gives an ease without one.
    EXPECT_EQ(CCEaseSineIn::create(CCActionInterval::create(1))->reverse(), nullptr);
    CCPoolManager::sharedPoolManager()->pop();
}

TEST(EaseActions, ElasticPeriodsOfZeroTakeTheirDefaults) {
    CCEaseElasticInOut* inOut = CCEaseElasticInOut::create(Probe::make(), 0);
    eased(inOut, 0);
    EXPECT_EQ(inOut->getPeriod(), 0) << "the ends are passed on unchanged";
    // A time between the ends needs a period, so the 0 is replaced by 0.3 x 1.5 = 0.45 and the new
    // value stays in the action.
    eased(inOut, 0.4f);
    EXPECT_EQ(inOut->getPeriod(), 0.3f * 1.5f);
    // The copy is made after the replacement and carries 0.45, not the 0 given at creation. copy()
    // hands its reference to the caller, hence the release() below.
    auto* copy = static_cast<CCEaseElasticInOut*>(inOut->copy());
    EXPECT_EQ(copy->getPeriod(), 0.3f * 1.5f);
    copy->release();
    // Leaving the argument out gives 0.3, so it is not the same as passing 0, which ends up as
    // 0.45.
    EXPECT_EQ(CCEaseElasticInOut::create(Probe::make())->getPeriod(), 0.3f);

    // In and out run a period of 0 as the default 0.3, instead of handing NaN to the inner action.
    for (float t : {0.1f, 0.25f, 0.6f, 0.9f}) {
        // A new ease for each value keeps a period stored by one update from affecting the next.
        const float in = eased(CCEaseElasticIn::create(Probe::make(), 0), t);
        const float out = eased(CCEaseElasticOut::create(Probe::make(), 0), t);
        EXPECT_FALSE(std::isnan(in));
        EXPECT_FALSE(std::isnan(out));
        // Both sides run the same arithmetic with the same period, so they must agree to the last
        // bit.
        EXPECT_EQ(in, eased(CCEaseElasticIn::create(Probe::make()), t));
        EXPECT_EQ(out, eased(CCEaseElasticOut::create(Probe::make()), t));
    }
    CCPoolManager::sharedPoolManager()->pop();
}

// The shared fixture supplies the node, the log and the run(), frame() and running() helpers.
class EaseRun : public actiontest::ActionFixture {};

TEST_F(EaseRun, AnEaseStartsAndStopsItsInnerActionWithItselfAndCopiesIt) {
    using actiontest::RecordingAction;
    CCEaseIn* ease = CCEaseIn::create(RecordingAction::make("a", 1, &log), 2);
    // The copy is what runs; its recorder logs as a' and the original's as a, which shows whose
    // inner action was called.
    auto* copy = static_cast<CCEaseIn*>(ease->copy());
    copy->autorelease();
    EXPECT_EQ(copy->getRate(), 2);
    run(copy);
    frame(0);
    frame(0.5f);
    frame(0.5f);
    EXPECT_FALSE(running());
    // With rate 2 the halfway time 0.5 arrives as 0.5^2 = 0.25, and the end stays 1. Start comes
    // before the first time and stop after the last.
    EXPECT_EQ(log, (actiontest::Log{"a' start", "a' 0", "a' 0.25", "a' 1", "a' stop"}));

    // Stopped early, the inner action stops too.
    log.clear();
    // The original ease has not run yet, so its log starts empty and holds just this start and
    // stop.
    ease->startWithTarget(node);
    ease->stop();
    EXPECT_EQ(log, (actiontest::Log{"a start", "a stop"}));
}

TEST(EaseActions, NoInnerActionNoEase) {
    // Each lambda converts its own pointer type to CCActionInterval*, so one loop can check them
    // all.
    const std::vector<std::function<CCActionInterval*()>> makers = {
        [] { return CCActionEase::create(nullptr); },
        [] { return CCEaseRateAction::create(nullptr, 2); },
        [] { return CCEaseIn::create(nullptr, 2); },
        [] { return CCEaseInOut::create(nullptr, 2); },
        [] { return CCEaseExponentialOut::create(nullptr); },
        [] { return CCEaseSineInOut::create(nullptr); },
        [] { return CCEaseElastic::create(nullptr); },
        [] { return CCEaseElasticOut::create(nullptr, 0.5f); },
        [] { return CCEaseBounceIn::create(nullptr); },
        [] { return CCEaseBackInOut::create(nullptr); },
    };
    for (const auto& make : makers) EXPECT_EQ(make(), nullptr);
}

}  // namespace
