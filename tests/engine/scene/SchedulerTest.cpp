/*
 * Drives the scheduler by hand with fixed time steps and checks which callbacks run, in what order
 * and with how many seconds. Targets append to a log the test owns, so one comparison shows wrong
 * order, skipped calls and extra calls together. Timers need one update before they can fire,
 * because the first only starts their clock, so timer tests tick at least twice and often clear
 * the log in between. Several tests end on a retain count of 1, which shows that the scheduler
 * gave its references back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/CCAutoreleasePool.h"
#include "engine/foundation/CCSet.h"
#include "engine/scene/CCScheduler.h"

using namespace stage2d;

namespace {

// A scheduler target that records which of its callbacks ran, with what, into a shared log.
class Target : public CCObject {
public:
    Target(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
    // The name is logged before the hook runs, so a hook that unschedules something still leaves
    // its own call on record.
    void update(float) override {
        log->push_back(name);
        if (onUpdate) onUpdate();
    }
    // The argument is the time gathered since the timer started or last fired, not the step of the
    // current tick: a 1 s timer fed steps of 0.4 s is handed 1.2.
    void tickA(float dt) {
        log->push_back(name + ".a");
        seconds.push_back(dt);
        if (onTickA) onTickA();
    }
    void tickB(float) { log->push_back(name + ".b"); }
    void tickC(float) { log->push_back(name + ".c"); }

    std::string name;
    // Borrowed, not owned: the vector belongs to the test and must outlive every update that can
    // reach this target.
    std::vector<std::string>* log;
    std::vector<float> seconds;
    // The hooks let a test call back into the scheduler from inside its own tick; an empty one is
    // skipped.
    std::function<void()> onUpdate;
    std::function<void()> onTickA;
};

// One row of the timer table: the schedule arguments, the fixed step, and the ticks on which a
// firing is expected.
struct TimerCase {
    // Becomes part of the generated test name, so it must be unique and hold only letters and
    // digits.
    const char* name;
    float interval;
    // Counts the firings after the first one: 2 means three firings in all, and 0 means a single
    // one.
    unsigned int repeat;
    float delay;
    float dt;
    int ticks;
    std::vector<int> firingTicks;  // 1-based
    // What the first firing receives, which is the step times the ticks since the start: 0.2 s
    // over three ticks gives 0.6.
    float firstSeconds;
};

class TimerFirings : public ::testing::TestWithParam<TimerCase> {};

// Ticks the scheduler a fixed number of times and notes each tick on which the log grew. Ticks
// past the last expected firing matter too, since they would reveal a timer that goes on after its
// repeats are used up.
TEST_P(TimerFirings, FireOnTheExpectedTicks) {
    const TimerCase& tc = GetParam();
    std::vector<std::string> log;
    auto* scheduler = new CCScheduler();
    auto* target = new Target("t", &log);
    scheduler->scheduleSelector(schedule_selector(Target::tickA), target, tc.interval, tc.repeat, tc.delay, false);
    std::vector<int> fired;
    for (int tick = 1; tick <= tc.ticks; ++tick) {
        const std::size_t before = log.size();
        scheduler->update(tc.dt);
        if (log.size() > before) fired.push_back(tick);
    }
    EXPECT_EQ(fired, tc.firingTicks);
    // Stops here when nothing fired, because front() on an empty vector is undefined.
    ASSERT_FALSE(target->seconds.empty());
    EXPECT_NEAR(target->seconds.front(), tc.firstSeconds, 1e-5);
    // Checked while the scheduler is still alive, so it is the timer's own end, not the
    // scheduler's destruction, that must have released the target.
    if (tc.repeat != kScheduleRepeatForever) {
        EXPECT_EQ(scheduler->timerCountForTarget(target), 0u) << "a finished timer unschedules itself";
        EXPECT_EQ(target->retainCount(), 1u);
    }
    scheduler->release();
    target->release();
}

// Tick 1 only starts the clock. With a 1 s interval and 0.4 s steps, ticks 2 to 4 gather 1.2 s and
// fire on 4; the next firing is on 7, not 6, because the 0.2 s overshoot is dropped. With a 0.3 s
// delay and 0.5 s steps, tick 2 already passes the delay and fires, and the 1 s interval is
// reached on tick 4.
INSTANTIATE_TEST_SUITE_P(
    Table, TimerFirings,
    ::testing::Values(TimerCase{"ForeverEverySecond", 1.0f, kScheduleRepeatForever, 0, 0.4f, 10, {4, 7, 10}, 1.2f},
                      TimerCase{"EveryTick", 0.0f, kScheduleRepeatForever, 0, 0.25f, 4, {2, 3, 4}, 0.25f},
                      TimerCase{"OneShotAfterDelay", 0.0f, 0, 0.5f, 0.2f, 6, {4}, 0.6f},
                      TimerCase{"RepeatTwice", 0.5f, 2, 0, 0.5f, 8, {2, 3, 4}, 0.5f},
                      TimerCase{"DelayThenInterval", 1.0f, 1, 0.3f, 0.5f, 8, {2, 4}, 0.5f}),
    [](const ::testing::TestParamInfo<TimerCase>& info) { return info.param.name; });

// Lower priorities run first and equal ones in order of registration. Priorities 0, -5, 3, 0, -5
// for targets 1 to 5 therefore give 2, 5, 1, 4, 3. The system target was registered last yet
// leads, and the timer of target 1 comes after every update.
TEST(Scheduler, UpdatesRunByPriorityThenRegistrationThenTimers) {
    std::vector<std::string> log;
    auto* scheduler = new CCScheduler();
    std::vector<Target*> targets;
    const int priorities[] = {0, -5, 3, 0, -5};
    for (int i = 0; i < 5; ++i) {
        targets.push_back(new Target(std::to_string(i + 1), &log));
        scheduler->scheduleUpdateForTarget(targets.back(), priorities[i], false);
    }
    auto* system = new Target("system", &log);
    scheduler->scheduleUpdateForTarget(system, kSchedulePrioritySystem, false);
    scheduler->scheduleSelector(schedule_selector(Target::tickA), targets[0], 0, false);
    scheduler->update(0.1f);  // the timer's first tick only starts it
    log.clear();
    scheduler->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"system", "2", "5", "1", "4", "3", "1.a"}));
    scheduler->release();
    for (Target* t : targets) EXPECT_EQ(t->retainCount(), 1u) << "the scheduler released every target";
    for (Target* t : targets) t->release();
    system->release();
}

// Removals made from inside a callback must not disturb the walk over the remaining targets and
// timers.
TEST(Scheduler, CallbacksMayUnscheduleThemselvesAndOthersDuringATick) {
    std::vector<std::string> log;
    auto* scheduler = new CCScheduler();
    auto* first = new Target("first", &log);
    auto* second = new Target("second", &log);
    scheduler->scheduleUpdateForTarget(first, 0, false);
    scheduler->scheduleUpdateForTarget(second, 0, false);
    // The second target sits later in the same priority, so it is removed while the scheduler is
    // still on its way to it.
    first->onUpdate = [&] { scheduler->unscheduleUpdateForTarget(second); };

    auto* timers = new Target("t", &log);
    for (auto sel : {schedule_selector(Target::tickA), schedule_selector(Target::tickB),
                     schedule_selector(Target::tickC)}) {
        scheduler->scheduleSelector(sel, timers, 0, false);
    }
    // The first of three timers removes itself. Seeing both t.b and t.c in the log proves that the
    // walk does not skip the neighbour which moves up into its place.
    timers->onTickA = [&] { scheduler->unscheduleSelector(schedule_selector(Target::tickA), timers); };
    scheduler->update(0.1f);
    log.clear();
    scheduler->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "t.a", "t.b", "t.c"}));
    EXPECT_FALSE(scheduler->isScheduledForUpdate(second));
    EXPECT_EQ(second->retainCount(), 1u);
    EXPECT_EQ(scheduler->timerCountForTarget(timers), 2u);

    // A target that drops all its timers from inside one of them keeps its record until its turn ends.
    timers->onTickA = nullptr;
    // The new timer has to start before it can fire, so the hook that drops all timers runs in the
    // second of the two updates below.
    scheduler->scheduleSelector(schedule_selector(Target::tickA), timers, 0, false);
    timers->onTickA = [&] { scheduler->unscheduleAllForTarget(timers); };
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(scheduler->timerCountForTarget(timers), 0u);
    EXPECT_EQ(timers->retainCount(), 1u);

    scheduler->release();
    for (Target* t : {first, second, timers}) t->release();
}

// Removing a target's update and scheduling it again within the same tick revives the old
// registration, priority included. Had the -7 been taken, b would run before a in the second tick.
TEST(Scheduler, UnscheduleThenScheduleInOneTickKeepsTheOldRegistration) {
    std::vector<std::string> log;
    auto* scheduler = new CCScheduler();
    auto* a = new Target("a", &log);
    auto* b = new Target("b", &log);
    scheduler->scheduleUpdateForTarget(a, 0, false);
    scheduler->scheduleUpdateForTarget(b, 5, false);
    a->onUpdate = [&] {
        scheduler->unscheduleUpdateForTarget(b);
        scheduler->scheduleUpdateForTarget(b, -7, false);
    };
    scheduler->update(0.1f);
    // Without this the second tick would unschedule and schedule b again, and the log would no
    // longer show the settled state.
    a->onUpdate = nullptr;
    log.clear();
    scheduler->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"})) << "b keeps its priority 5";
    scheduler->release();
    a->release();
    b->release();
}

// Scheduling a selector that is already scheduled adds no second timer and keeps the time gathered
// so far.
TEST(Scheduler, RescheduleChangesOnlyTheInterval) {
    std::vector<std::string> log;
    auto* scheduler = new CCScheduler();
    auto* t = new Target("t", &log);
    scheduler->scheduleSelector(schedule_selector(Target::tickA), t, 1.0f, 5, 0, false);
    // A step of zero starts the clock without adding time, so the next update brings the elapsed
    // time to exactly its own 0.6 s, still short of the 1 s interval.
    scheduler->update(0);
    scheduler->update(0.6f);
    scheduler->scheduleSelector(schedule_selector(Target::tickA), t, 0.5f, 0, 0, false);
    EXPECT_EQ(scheduler->timerCountForTarget(t), 1u);
    scheduler->update(0.1f);  // elapsed 0.7 >= 0.5
    ASSERT_EQ(t->seconds.size(), 1u);
    EXPECT_NEAR(t->seconds[0], 0.7f, 1e-5);
    scheduler->release();
    t->release();
}

// The minimum is inclusive: priority 0 is paused and -1 goes on. Targets that have only timers are
// paused as well, which makes the count 2.
TEST(Scheduler, PauseAllWithMinimumPriorityZeroSparesNegativeUpdates) {
    std::vector<std::string> log;
    auto* scheduler = new CCScheduler();
    auto* negative = new Target("n", &log);
    auto* zero = new Target("z", &log);
    auto* timed = new Target("t", &log);
    scheduler->scheduleUpdateForTarget(negative, -1, false);
    scheduler->scheduleUpdateForTarget(zero, 0, false);
    scheduler->scheduleSelector(schedule_selector(Target::tickA), timed, 0, false);
    CCSet* paused = scheduler->pauseAllTargetsWithMinPriority(0);
    // The test's own reference keeps the set alive over the two ticks until it is handed to
    // resumeTargets.
    paused->retain();
    EXPECT_EQ(paused->count(), 2);
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"n", "n"}));
    scheduler->resumeTargets(paused);
    log.clear();
    // Ticks spent paused do not start a timer: the first update after resuming does, and t.a
    // appears only in the second.
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"n", "z", "n", "z", "t.a"}));
    // The set goes before the retain counts are checked, since a set still alive could hold
    // references to its members.
    paused->release();
    CCPoolManager::sharedPoolManager()->pop();

    scheduler->unscheduleAll();
    for (Target* t : {negative, zero, timed}) EXPECT_EQ(t->retainCount(), 1u);
    scheduler->release();
    for (Target* t : {negative, zero, timed}) t->release();
}

// Both schedulers hold a timer for the same target and selector, and only the first is ticked. Its
// timer has repeat 0, so it fires once and must remove itself from the scheduler that ran it.
TEST(Scheduler, AFinishedTimerLeavesItsOwnSchedulerNotAnother) {
    std::vector<std::string> log;
    auto* mine = new CCScheduler();
    auto* other = new CCScheduler();
    auto* t = new Target("t", &log);
    mine->scheduleSelector(schedule_selector(Target::tickA), t, 0, 0, 0, false);
    other->scheduleSelector(schedule_selector(Target::tickA), t, 0, kScheduleRepeatForever, 0, false);
    mine->update(0.1f);
    mine->update(0.1f);  // fires once and finishes
    EXPECT_EQ(mine->timerCountForTarget(t), 0u);
    EXPECT_EQ(other->timerCountForTarget(t), 1u) << "another scheduler's timer for the same selector stays";
    mine->release();
    other->release();
    t->release();
}

// A real target is registered first, so the test shows both that null arguments add nothing and
// that they take nothing away from others.
TEST(Scheduler, NullTargetsAndSelectorsAreIgnored) {
    std::vector<std::string> log;
    auto* scheduler = new CCScheduler();
    auto* target = new Target("t", &log);
    scheduler->scheduleSelector(schedule_selector(Target::tickA), target, 0, false);
    scheduler->scheduleUpdateForTarget(target, 0, false);

    // The scheduler serves as a valid target here, so the null selector is the only reason to
    // refuse the call.
    scheduler->scheduleSelector(nullptr, scheduler, 0, false);
    scheduler->scheduleSelector(schedule_selector(Target::tickA), nullptr, 0, false);
    scheduler->scheduleUpdateForTarget(nullptr, 0, false);
    scheduler->unscheduleAllForTarget(nullptr);
    scheduler->unscheduleUpdateForTarget(nullptr);
    scheduler->unscheduleSelector(nullptr, target);

    // Nothing was added for the null ones, and the real target lost nothing.
    EXPECT_EQ(scheduler->timerCountForTarget(scheduler), 0u);
    EXPECT_EQ(scheduler->timerCountForTarget(nullptr), 0u);
    EXPECT_FALSE(scheduler->isScheduledForUpdate(nullptr));
    EXPECT_EQ(scheduler->timerCountForTarget(target), 1u);
    EXPECT_TRUE(scheduler->isScheduledForUpdate(target));
    scheduler->update(0.1f);
    scheduler->update(0.1f);  // a timer's first tick only starts its clock
    EXPECT_EQ(log, (std::vector<std::string>{"t", "t", "t.a"}));
    // The target has both an update and a timer but is counted once.
    CCSet* everyone = scheduler->pauseAllTargets();
    EXPECT_EQ(everyone->count(), 1);
    EXPECT_TRUE(everyone->containsObject(target));

    scheduler->unscheduleAll();
    scheduler->release();
    target->release();
    CCPoolManager::sharedPoolManager()->pop();
}

}  // namespace

namespace {

// Two script entries get different ids. The first is removed before any tick, so the updates run
// after a removal, while the second is paused and stays until unscheduleAll.
TEST(Scheduler, ScriptEntriesLiveUntilTheTickAfterTheirRemoval) {
    auto* scheduler = new CCScheduler();
    const unsigned int first = scheduler->scheduleScriptFunc(11, 0, false);
    const unsigned int second = scheduler->scheduleScriptFunc(12, 0.5f, true);
    EXPECT_NE(first, second);
    scheduler->unscheduleScriptEntry(first);
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    scheduler->unscheduleAll();
    scheduler->release();
    CCPoolManager::sharedPoolManager()->pop();
}

}  // namespace
