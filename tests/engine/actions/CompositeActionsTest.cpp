/*
 * Checks how composite actions pass time on to their parts, using parts that log each start,
 * update and stop. Most tests run a composite through the fixture's action manager, others start
 * and update it directly, and then the whole log is compared, so the order of calls is tested
 * along with the values. A manager's first frame only sets time zero, which is why many tests
 * begin with an empty frame. Copies log under a marked name, which reveals whether a composite
 * works on its own parts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <functional>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "tests/engine/actions/ActionTestSupport.h"

using namespace stage2d;
using actiontest::Log;
using actiontest::RecordingAction;

namespace {

class CompositeActions : public actiontest::ActionFixture {
protected:
    // Binds the action to the fixture's log, so all parts of a composite write into one sequence
    // of lines.
    RecordingAction* rec(const char* name, float duration) { return RecordingAction::make(name, duration, &log); }
};

TEST_F(CompositeActions, TheManagerStepsAnIntervalFromZeroToOneAndRemovesItWhenDone) {
    run(rec("a", 1));
    // Five frames are needed for a duration of 1, because the first counts as time zero whatever
    // its delta. The action is still listed before the fifth frame and gone after it.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(running()) << "frame " << i;
        frame(0.25f);
    }
    EXPECT_FALSE(running());
    EXPECT_EQ(log, (Log{"a start", "a 0", "a 0.25", "a 0.5", "a 0.75", "a 1", "a stop"}));

    log.clear();
    run(rec("z", 0));
    frame(0.1f);
    EXPECT_TRUE(running());
    frame(0.1f);
    EXPECT_FALSE(running());
    EXPECT_EQ(log, (Log{"z start", "z 0", "z 1", "z stop"}));
}

TEST_F(CompositeActions, ASequenceFinishesItsFirstActionBeforeStartingTheSecond) {
    run(CCSequence::createWithTwoActions(rec("a", 1), rec("b", 1)));
    // Uses up the first step, so the next delta counts in full: 1.5 of 2 seconds is 0.75. The
    // split is at 0.5, which leaves the second action at (0.75 - 0.5) / 0.5 = 0.5.
    frame(0);
    frame(1.5f);  // t = 0.75: past the split in one step
    EXPECT_EQ(log, (Log{"a start", "a 0", "a 1", "a stop", "b start", "b 0.5"}));

    // Started and updated past the split at once: the skipped first action still runs start, end and stop.
    log.clear();
    CCSequence* skipped = CCSequence::createWithTwoActions(rec("c", 1), rec("d", 3));
    skipped->startWithTarget(node);
    // The split is at 1 / 4 = 0.25, so the second action sees (0.5 - 0.25) / 0.75 = 0.333333. The
    // first gets no update at 0, only its end value.
    skipped->update(0.5f);
    EXPECT_EQ(log, (Log{"c start", "c 1", "c stop", "d start", "d 0.333333"}));
    skipped->stop();
    EXPECT_EQ(log.back(), "d stop");
}

TEST_F(CompositeActions, ASequenceUnderReverseTimeRunsItsPartsBackwards) {
    run(CCReverseTime::create(CCSequence::createWithTwoActions(rec("a", 1), rec("b", 1))));
    frame(0);      // t = 0: the sequence sees 1
    frame(0.5f);   // t = 0.25: the sequence sees 0.75
    frame(0.75f);  // t = 0.625: the sequence sees 0.375, back in the first action
    // Starting at 1 counts as skipping the first action, which is therefore run to its end first.
    // On the way back the second is brought to 0 and stopped before the first starts again, at
    // 0.375 / 0.5 = 0.75.
    EXPECT_EQ(log, (Log{"a start", "a 1", "a stop", "b start", "b 1", "b 0.5", "b 0", "b stop", "a start",
                        "a 0.75"}));
}

TEST_F(CompositeActions, TwoInstantsInASequenceBothRunOnTheFirstStep) {
    node->setVisible(true);
    CCSequence* both = CCSequence::createWithTwoActions(CCHide::create(), CCPlace::create(CCPoint(4, 5)));
    // Two zero lengths add up to 0, which is replaced by the smallest usable duration. The split
    // lies at 0, so the first step already reaches the second action.
    EXPECT_EQ(both->getDuration(), FLT_EPSILON);
    run(both);
    frame(0.1f);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getPosition().x, 4);
    EXPECT_EQ(node->getPosition().y, 5);
}

TEST_F(CompositeActions, ListsAndArraysNestEarlierActionsInTheFirstSlot) {
    RecordingAction* a = rec("a", 1);
    RecordingAction* b = rec("b", 2);
    RecordingAction* c = rec("c", 4);
    // The null pointer ends the argument list. Both forms must build ((a, b), c) with a duration
    // of 1 + 2 + 4 = 7. The parts are shared by two sequences, which works here because neither is
    // run.
    CCSequence* listed = CCSequence::create(a, b, c, nullptr);
    CCArray* array = CCArray::createWithCapacity(3);
    array->addObject(a);
    array->addObject(b);
    array->addObject(c);
    CCSequence* fromArray = CCSequence::create(array);
    for (CCSequence* seq : {listed, fromArray}) {
        ASSERT_NE(seq, nullptr);
        EXPECT_EQ(seq->getDuration(), 7);
        auto* inner = dynamic_cast<CCSequence*>(seq->getAction(0));
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->getAction(0), a);
        EXPECT_EQ(inner->getAction(1), b);
        EXPECT_EQ(seq->getAction(1), c);
    }

    // One action is paired with a zero-length filler; the split then falls at the end.
    CCSequence* single = CCSequence::create(rec("s", 2), nullptr);
    ASSERT_NE(single, nullptr);
    EXPECT_NE(dynamic_cast<ExtraAction*>(single->getAction(1)), nullptr);
    run(single);
    frame(0);
    frame(2);
    EXPECT_EQ(log, (Log{"s start", "s 0", "s 1", "s stop"}));
}

TEST_F(CompositeActions, ASpawnPadsTheShorterActionWithADelay) {
    CCSpawn* spawn = CCSpawn::create(rec("a", 1), rec("b", 3), nullptr);
    EXPECT_EQ(spawn->getDuration(), 3);
    // The shorter action is wrapped in a sequence with a delay of 3 - 1 = 2, so both sides of the
    // spawn last equally long.
    auto* padded = dynamic_cast<CCSequence*>(spawn->getAction(0));
    ASSERT_NE(padded, nullptr);
    auto* delay = dynamic_cast<CCDelayTime*>(padded->getAction(1));
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->getDuration(), 2);
    run(spawn);
    frame(0);
    frame(1.5f);
    // The log has "b start" first because the padding sequence starts its part only on its first
    // update. At 1.5 of 3 seconds the short action is over and the long one is at 0.5.
    EXPECT_EQ(log, (Log{"b start", "a start", "a 0", "b 0", "a 1", "a stop", "b 0.5"}));
}

TEST_F(CompositeActions, ARepeatRunsItsInnerActionToItsEndEachTimeEvenInOneStep) {
    CCRepeat* repeat = CCRepeat::create(rec("a", 1), 3);
    EXPECT_EQ(repeat->getDuration(), 3);
    run(repeat);
    frame(0);
    // One delta covers all three rounds. Each must still reach 1, which the count of "a 1" lines
    // proves.
    frame(3);
    EXPECT_FALSE(running());
    EXPECT_EQ(std::count(log.begin(), log.end(), "a 1"), 3);
    EXPECT_EQ(log.back(), "a stop");

    // An instant inner action runs as often as the count says.
    struct Counter : CCObject {
        int calls = 0;
        void call() { ++calls; }
    };
    auto* counter = new Counter();
    run(CCRepeat::create(CCCallFunc::create(counter, callfunc_selector(Counter::call)), 3));
    frame(0.1f);
    frame(0.1f);
    EXPECT_EQ(counter->calls, 3);
    EXPECT_FALSE(running());
    // Drains the autoreleased actions while the counter they call is still held by this test; only
    // then is the counter released.
    CCPoolManager::sharedPoolManager()->pop();
    counter->release();
}

TEST_F(CompositeActions, RepeatForeverCarriesTheOvershootIntoTheNextRound) {
    RecordingAction* inner = rec("a", 1);
    run(CCRepeatForever::create(inner));
    // The first frame counts as 0, so the others reach 0.4, 0.8 and 1.2. The excess of 0.2 goes
    // into the new round after its own step at time zero, and no stop is logged between rounds.
    for (int i = 0; i < 4; ++i) frame(0.4f);
    EXPECT_NEAR(inner->getElapsed(), 0.2f, 1e-6);
    EXPECT_EQ(log, (Log{"a start", "a 0", "a 0.4", "a 0.8", "a 1", "a start", "a 0", "a 0.2"}));
    EXPECT_TRUE(running());
}

TEST_F(CompositeActions, ATargetedActionRunsOnItsOwnNodeAndKeepsItsTargetWhenStopped) {
    CCNode* other = CCNode::create();
    RecordingAction* inner = rec("a", 1);
    CCTargetedAction* targeted = CCTargetedAction::create(other, inner);
    // The node passed here becomes the target of the wrapper only. The inner action gets the node
    // given at creation, and stopping clears the inner target but not the wrapper's.
    targeted->startWithTarget(node);
    EXPECT_EQ(inner->getTarget(), other);
    targeted->stop();
    EXPECT_EQ(targeted->getTarget(), node);
    EXPECT_EQ(inner->getTarget(), nullptr);
    EXPECT_EQ(log.back(), "a stop");
}

TEST_F(CompositeActions, ACopyRunsOnCopiesOfItsPartsAndLeavesTheOriginalsAlone) {
    const std::vector<std::function<CCActionInterval*()>> makers = {
        [&] { return CCSequence::createWithTwoActions(rec("a", 1), rec("b", 1)); },
        [&] { return CCSpawn::createWithTwoActions(rec("a", 1), rec("b", 2)); },
        [&] { return CCRepeat::create(rec("a", 1), 2); },
        [&] { return CCRepeatForever::create(rec("a", 1)); },
        [&] { return CCReverseTime::create(rec("a", 1)); },
        [&] { return CCTargetedAction::create(node, rec("a", 1)); },
    };
    for (const auto& make : makers) {
        CCActionInterval* original = make();
        auto* copy = static_cast<CCActionInterval*>(original->copy());
        // Hands the reference from copy() to the pool, so the manager and the pool end the copy's
        // life without a release here.
        copy->autorelease();
        log.clear();
        run(copy);
        for (int i = 0; i < 4; ++i) frame(0.5f);
        ASSERT_FALSE(log.empty());
        for (const std::string& line : log) {
            // A copied part has an apostrophe at the end of its name, so each line from a copy
            // contains an apostrophe followed by a space. A line without it means that the copy
            // ran a part of the original.
            EXPECT_NE(line.find("' "), std::string::npos) << line << " came from an original part";
        }
        // Needed between rounds, as the endless repeat would otherwise keep running and log into
        // the next maker's check.
        manager->removeAllActions();
    }
}

TEST_F(CompositeActions, NullPartsAndMissingReversesGiveNoAction) {
    RecordingAction* a = rec("a", 1);
    EXPECT_EQ(CCSequence::createWithTwoActions(a, nullptr), nullptr);
    EXPECT_EQ(CCSequence::createWithTwoActions(nullptr, a), nullptr);
    // The casts choose between the list form and the array form of create, which a bare null
    // pointer would leave ambiguous.
    EXPECT_EQ(CCSequence::create(static_cast<CCFiniteTimeAction*>(nullptr), nullptr), nullptr);
    EXPECT_EQ(CCSequence::create(static_cast<CCArray*>(nullptr)), nullptr);
    EXPECT_EQ(CCSequence::create(CCArray::createWithCapacity(1)), nullptr);
    EXPECT_EQ(CCSpawn::createWithTwoActions(nullptr, a), nullptr);
    EXPECT_EQ(CCSpawn::create(static_cast<CCFiniteTimeAction*>(nullptr), nullptr), nullptr);
    EXPECT_EQ(CCRepeat::create(nullptr, 2), nullptr);
    EXPECT_EQ(CCRepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(CCReverseTime::create(nullptr), nullptr);
    EXPECT_EQ(CCTargetedAction::create(node, nullptr), nullptr);

    // A plain interval action has no reverse, and neither has a composite holding one.
    CCActionInterval* plain = CCActionInterval::create(1);
    EXPECT_EQ(CCSequence::createWithTwoActions(a, plain)->reverse(), nullptr);
    EXPECT_EQ(CCSpawn::createWithTwoActions(plain, a)->reverse(), nullptr);
    EXPECT_EQ(CCRepeat::create(plain, 2)->reverse(), nullptr);
    EXPECT_EQ(CCRepeatForever::create(plain)->reverse(), nullptr);

    // With reversible parts the reverse swaps the order and reverses each.
    auto* reversed = dynamic_cast<CCSequence*>(CCSequence::createWithTwoActions(a, rec("b", 2))->reverse());
    ASSERT_NE(reversed, nullptr);
    reversed->startWithTarget(node);
    log.clear();
    // The reversed sequence runs the 2 second part first, so its split is at 2 / 3 and progress
    // 0.1 becomes 0.1 / (2 / 3) = 0.15 inside that part.
    reversed->update(0.1f);
    EXPECT_EQ(log, (Log{"b~ start", "b~ 0.15"}));
    EXPECT_EQ(CCDelayTime::create(2)->reverse()->getDuration(), 2);
}

}  // namespace
