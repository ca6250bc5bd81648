/*
 * Drives interval actions by hand, without an action manager, to pin down how time becomes
 * progress. An action is started, then stepped, and each step passes a progress value to update,
 * which the recording subclass stores.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "engine/actions/CCActionInterval.h"
#include "engine/foundation/CCAutoreleasePool.h"

using namespace stage2d;

namespace {

class RecordingInterval : public CCActionInterval {
public:
    void update(float t) override { seen.push_back(t); }
    std::vector<float> seen;
};

TEST(ActionInterval, TheFirstStepIsTimeZeroAndProgressIsClamped) {
    auto* action = new RecordingInterval();
    action->initWithDuration(1.0f);
    action->startWithTarget(nullptr);
    // The first step only sets time zero, so a duration of 1 needs five steps of 0.25 to finish,
    // and a sixth still reports 1.
    for (int i = 0; i < 5; ++i) {
        action->step(0.25f);
        EXPECT_EQ(action->isDone(), i == 4);
    }
    action->step(0.25f);
    EXPECT_EQ(action->seen, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f}));

    action->seen.clear();
    action->startWithTarget(nullptr);
    action->step(3.0f);
    EXPECT_EQ(action->seen, (std::vector<float>{0})) << "the delta of the first step is not counted";
    action->release();
}

TEST(ActionInterval, AZeroDurationRunsOverTwoSteps) {
    auto* action = new RecordingInterval();
    action->initWithDuration(0);
    // The tiny positive duration keeps elapsed time divided by duration defined.
    EXPECT_EQ(action->getDuration(), FLT_EPSILON);
    action->startWithTarget(nullptr);
    action->step(0.1f);
    EXPECT_FALSE(action->isDone());
    action->step(0.1f);
    EXPECT_TRUE(action->isDone());
    EXPECT_EQ(action->seen, (std::vector<float>{0, 1}));
    action->release();
}

TEST(ActionInterval, CopiesCarryDurationAndTagButNoTarget) {
    CCActionInterval* action = CCActionInterval::create(2.5f);
    action->setTag(9);
    auto* copy = static_cast<CCActionInterval*>(action->copy());
    EXPECT_EQ(copy->getDuration(), 2.5f);
    EXPECT_EQ(copy->getTag(), 9);
    EXPECT_EQ(copy->getTarget(), nullptr);
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_EQ(action->reverse(), nullptr);
    // The copy belongs to the caller, whereas the original is autoreleased and goes with the pool.
    copy->release();
    CCPoolManager::sharedPoolManager()->pop();
}

}  // namespace
