/*
 * Drives a CCActionManager by hand, each update() standing for one frame, and checks when actions
 * are stepped, stopped and dropped. The fixture supplies a manager and one target node; the tests
 * add CountingAction objects, whose counters show what the manager did and whose hook lets a test
 * change the manager's list in the middle of a step. The CCFollow test at the end skips the
 * manager: it calls step() directly and depends on the shared director's window size.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/actions/CCActionInterval.h"
#include "engine/scene/CCAction.h"
#include "engine/scene/CCActionManager.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"
#include "tests/engine/scene/SceneTestSupport.h"

using namespace stage2d;

namespace {

// An interval action that counts its steps and runs a hook inside them.
class CountingAction : public CCActionInterval {
public:
    explicit CountingAction(float duration) { initWithDuration(duration); }
    // The new action's reference goes to the autorelease pool, which the fixture drains in
    // TearDown(). A test can therefore still read the counters after the manager has dropped the
    // action.
    static CountingAction* make(float duration) {
        auto* action = new CountingAction(duration);
        action->autorelease();
        return action;
    }
    void step(float dt) override {
        ++steps;
        // The hook runs before the base step, so an action that removes itself here is already off
        // the manager's list when its base step runs.
        if (hook) hook();
        CCActionInterval::step(dt);
    }
    void stop() override {
        ++stops;
        CCActionInterval::stop();
    }
    void update(float t) override { lastT = t; }
    CCFiniteTimeAction* reverse() override { return CountingAction::make(m_fDuration); }
    int steps = 0;
    int stops = 0;
    float lastT = -1;
    std::function<void()> hook;
};

class ActionManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = new CCActionManager();
        node = new CCNode();
    }
    void TearDown() override {
        // The manager goes first, so that any hold it had on the node is gone when the count is
        // read; 1 is the fixture's own reference.
        manager->release();
        EXPECT_EQ(node->retainCount(), 1u);
        node->release();
        scenetest::drainPool();
    }
    CCActionManager* manager = nullptr;
    CCNode* node = nullptr;
};

TEST_F(ActionManagerTest, ADoneActionIsStoppedAndRemovedInTheSameFrame) {
    CountingAction* instant = CountingAction::make(0);
    manager->addAction(instant, node, false);
    manager->update(0.1f);  // first tick: t = 0
    EXPECT_EQ(instant->stops, 0);
    manager->update(0.1f);
    EXPECT_EQ(instant->stops, 1);
    EXPECT_FLOAT_EQ(instant->lastT, 1.0f);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 0u);
}

TEST_F(ActionManagerTest, RemovalsDuringAStepDoNotSkipTheNextAction) {
    CountingAction* a = CountingAction::make(5);
    CountingAction* b = CountingAction::make(5);
    CountingAction* c = CountingAction::make(5);
    for (auto* action : {a, b, c}) manager->addAction(action, node, false);
    // a stands before b and has had its step when b removes it, so the entries behind it move down
    // by one while the loop is running.
    b->hook = [&] { manager->removeAction(a); };
    manager->update(0.1f);
    EXPECT_EQ(a->steps, 1);
    EXPECT_EQ(c->steps, 1) << "C moved into B's slot and is still stepped";
    b->hook = [&] { manager->removeAction(b); };
    manager->update(0.1f);
    EXPECT_EQ(c->steps, 2);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 1u);
    manager->removeAllActionsFromTarget(node);
}

TEST_F(ActionManagerTest, AddingTheSameActionTwiceKeepsOneEntry) {
    CountingAction* a = CountingAction::make(1);
    manager->addAction(a, node, false);
    manager->addAction(a, node, false);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 1u);
    // The first update gives t = 0 whatever its dt, then 0.25, 0.5, 0.75 and 1.0 follow: five
    // steps, one stop, and a sixth update that finds nothing to run.
    for (int i = 0; i < 6; ++i) manager->update(0.25f);
    EXPECT_EQ(a->steps, 5);
    EXPECT_EQ(a->stops, 1);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 0u);
}

TEST_F(ActionManagerTest, TagsFindAndRemoveTheFirstMatchOnly) {
    CountingAction* a = CountingAction::make(1);
    CountingAction* b = CountingAction::make(1);
    a->setTag(7);
    b->setTag(7);
    manager->addAction(a, node, false);
    manager->addAction(b, node, false);
    EXPECT_EQ(manager->getActionByTag(7, node), a);
    EXPECT_EQ(manager->getActionByTag(8, node), nullptr);
    manager->removeActionByTag(7, node);
    EXPECT_EQ(manager->getActionByTag(7, node), b);
    manager->removeAllActions();
    EXPECT_EQ(manager->getActionByTag(7, node), nullptr);
}

TEST_F(ActionManagerTest, PauseAllThenResumeLeavesEarlierPausedTargetsPaused) {
    CCNode* other = new CCNode();
    CountingAction* a = CountingAction::make(5);
    CountingAction* b = CountingAction::make(5);
    manager->addAction(a, node, true);
    manager->addAction(b, other, false);
    // node was added paused, so the set holds only other, the target this call itself paused.
    // Resuming the set leaves a at 0 steps.
    CCSet* paused = manager->pauseAllRunningActions();
    EXPECT_EQ(paused->count(), 1);
    manager->resumeTargets(paused);
    manager->update(0.1f);
    EXPECT_EQ(a->steps, 0);
    EXPECT_EQ(b->steps, 1);
    manager->removeAllActions();
    other->release();
}

TEST_F(ActionManagerTest, SpeedScalesItsInnerActionAndRejectsWhatItCannotRun) {
    CountingAction* inner = CountingAction::make(1);
    CCSpeed* speed = CCSpeed::create(inner, 2);
    ASSERT_NE(speed, nullptr);
    manager->addAction(speed, node, false);
    // This update only starts the inner action at t = 0. The next passes on 0.25 * 2 = 0.5, and
    // the third brings it to 1.0, which ends both.
    manager->update(0.1f);
    manager->update(0.25f);
    EXPECT_FLOAT_EQ(inner->lastT, 0.5f);
    manager->update(0.25f);
    EXPECT_EQ(inner->stops, 1) << "done when the inner action is done";
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(node), 0u);

    EXPECT_EQ(CCSpeed::create(nullptr, 2), nullptr);
    CCSpeed* noReverse = CCSpeed::create(CCActionInterval::create(1), 2);
    EXPECT_EQ(noReverse->reverse(), nullptr) << "an inner action without a reverse gives no reverse";
    CCSpeed* reversible = CCSpeed::create(CountingAction::make(1), 3);
    CCSpeed* reversed = reversible->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_FLOAT_EQ(reversed->getSpeed(), 3);
}

TEST(Follow, ANullNodeGivesNoActionAndAFullyCoveredBoundaryNeverMoves) {
    EXPECT_EQ(CCFollow::create(nullptr, CCRectZero), nullptr);
    CCDirector* director = CCDirector::sharedDirector();
    const CCSize saved = director->getWinSize();
    director->setWinSize(CCSize(480, 320));
    CCNode* followed = CCNode::create();
    CCNode* layer = CCNode::create();
    // The boundary is as large as the window, which leaves no room to scroll: the layer stays at
    // (0, 0) although the followed node moves to (100, 100).
    CCFollow* follow = CCFollow::create(followed, CCRect(0, 0, 480, 320));
    ASSERT_NE(follow, nullptr);
    EXPECT_TRUE(follow->isBoundaryFullyCovered());
    follow->startWithTarget(layer);
    followed->setPosition(CCPoint(100, 100));
    follow->step(0.1f);
    EXPECT_TRUE(layer->getPosition().equals(CCPointZero));

    CCFollow* free = CCFollow::create(followed);
    free->startWithTarget(layer);
    free->step(0.1f);
    // Without a boundary the layer shifts to bring the followed node to the window's centre: (240
    // - 100, 160 - 100) = (140, 60).
    EXPECT_TRUE(layer->getPosition().equals(CCPoint(140, 60)));
    EXPECT_TRUE(free->isDone()) << "the followed node is not running";
    director->setWinSize(saved);
    scenetest::drainPool();
}

}  // namespace
