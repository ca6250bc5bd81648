/*
 * Checks the scene tree through plain calls, without a window or a GL context: transforms,
 * visiting order, enter and exit events, the refusal of a second parent, actions and cascading
 * colour. The tests call onEnter and onExit by hand, and several compare a log into which each
 * LoggingNode writes, so the order of entries is the order of calls. The action tests drive the
 * shared director's manager directly and must leave no action in it. Every test ends by draining
 * the pool.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/actions/CCActionInterval.h"
#include "engine/scene/CCActionManager.h"
#include "engine/scene/CCNodeRGBA.h"
#include "engine/scene/CCScheduler.h"
#include "tests/engine/scene/SceneTestSupport.h"

using namespace stage2d;
using scenetest::Log;
using scenetest::LoggingNode;

namespace {

// Node settings and the matrix they must give, read as x' = a*x + c*y + tx and y' = b*x + d*y +
// ty.
struct TransformCase {
    const char* name;
    CCSize size;
    CCPoint anchor;
    CCPoint position;
    float scale;
    float rotation;
    float skewX;
    bool ignoreAnchor;
    float a, b, c, d, tx, ty;
};

const float kCos30 = static_cast<float>(std::cos(30.0 * M_PI / 180.0));

TEST(Node, BuildsTheNodeToParentMatrixForAnchorScaleRotationAndSkew) {
    // The anchor lies at (50, 25) and scale 2 makes that (100, 50), so position (200, 100) gives
    // the offset (100, 50). An ignored anchor first adds the unscaled (50, 25) to the position,
    // which ends at (150, 75). A clockwise turn of 30 degrees has b = -sin 30 = -0.5, and a skew
    // of 45 puts tan 45 = 1 in c.
    const TransformCase cases[] = {
        {"AnchorOnPosition", CCSize(100, 50), CCPoint(0.5f, 0.5f), CCPoint(200, 100), 2, 0, 0, false, 2, 0, 0, 2,
         100, 50},
        {"IgnoredAnchor", CCSize(100, 50), CCPoint(0.5f, 0.5f), CCPoint(200, 100), 2, 0, 0, true, 2, 0, 0, 2, 150,
         75},
        {"ClockwiseRotation", CCSize(0, 0), CCPoint(0, 0), CCPoint(10, 20), 1, 30, 0, false, kCos30, -0.5f, 0.5f,
         kCos30, 10, 20},
        {"SkewX", CCSize(0, 0), CCPoint(0, 0), CCPoint(0, 0), 1, 0, 45, false, 1, 0, 1, 1, 0, 0},
    };
    for (const TransformCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        CCNode* node = CCNode::create();
        node->setContentSize(tc.size);
        node->setAnchorPoint(tc.anchor);
        node->setPosition(tc.position);
        node->setScale(tc.scale);
        node->setRotation(tc.rotation);
        node->setSkewX(tc.skewX);
        node->ignoreAnchorPointForPosition(tc.ignoreAnchor);
        const CCAffineTransform t = node->nodeToParentTransform();
        EXPECT_NEAR(t.a, tc.a, 1e-5);
        EXPECT_NEAR(t.b, tc.b, 1e-5);
        EXPECT_NEAR(t.c, tc.c, 1e-5);
        EXPECT_NEAR(t.d, tc.d, 1e-5);
        EXPECT_NEAR(t.tx, tc.tx, 1e-4);
        EXPECT_NEAR(t.ty, tc.ty, 1e-4);
    }
    scenetest::drainPool();
}

TEST(Node, SkewedPointAndWorldConversionsRoundTrip) {
    CCNode* parent = CCNode::create();
    CCNode* child = CCNode::create();
    parent->setPosition(CCPoint(50, 60));
    parent->setScale(2);
    child->setPosition(CCPoint(5, 5));
    child->setRotation(90);
    parent->addChild(child);
    // The point (1, 0) turns to (0, -1), the child's position makes it (5, 4), and the parent
    // gives (50 + 10, 60 + 8) = (60, 68).
    const CCPoint world = child->convertToWorldSpace(CCPoint(1, 0));
    // Rotated clockwise: the child's x axis points down; then the parent's scale and offset.
    EXPECT_NEAR(world.x, 50 + 2 * 5, 1e-4);
    EXPECT_NEAR(world.y, 60 + 2 * (5 - 1), 1e-4);
    const CCPoint back = child->convertToNodeSpace(world);
    EXPECT_NEAR(back.x, 1, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);
    parent->removeAllChildren();
    scenetest::drainPool();
}

TEST(Node, VisitsNegativeChildrenThenItselfThenTheRestInArrivalOrder) {
    // Declared before the nodes because they write through its address; it has to outlive them.
    Log log;
    LoggingNode* parent = LoggingNode::make("P", &log);
    LoggingNode* a = LoggingNode::make("A", &log);
    LoggingNode* b = LoggingNode::make("B", &log);
    LoggingNode* c = LoggingNode::make("C", &log);
    parent->addChild(a, 0);
    parent->addChild(b, -1);
    parent->addChild(c, 0);
    parent->visit();
    EXPECT_EQ(log, (Log{"B", "P", "A", "C"}));

    log.clear();
    // The z order stays 0, yet the call counts as a new arrival, so A is now visited after C.
    parent->reorderChild(a, 0);
    parent->visit();
    EXPECT_EQ(log, (Log{"B", "P", "C", "A"}));

    log.clear();
    c->setVisible(false);
    parent->visit();
    EXPECT_EQ(log, (Log{"B", "P", "A"}));
    parent->removeAllChildren();
    scenetest::drainPool();
}

TEST(Node, EnterExitAndCleanupReachChildrenInOrder) {
    Log log;
    LoggingNode* parent = LoggingNode::make("P", &log);
    LoggingNode* child = LoggingNode::make("C", &log);
    parent->addChild(child);
    EXPECT_TRUE(log.empty()) << "adding to a node that is not running enters nothing";

    // Called directly, so no enterDone follows; a child added later to the running parent gets
    // both events at once.
    parent->onEnter();
    EXPECT_EQ(log, (Log{"P.enter", "C.enter"}));
    EXPECT_TRUE(child->isRunning());

    log.clear();
    LoggingNode* late = LoggingNode::make("L", &log);
    parent->addChild(late);
    EXPECT_EQ(log, (Log{"L.enter", "L.enterDone"}));

    log.clear();
    // Keeps late alive when the parent lets go of it, for the checks that follow.
    late->retain();
    parent->removeChild(late, true);
    EXPECT_EQ(log, (Log{"L.exitStart", "L.exit", "L.cleanup"}));
    EXPECT_EQ(late->getParent(), nullptr);
    EXPECT_FALSE(late->isRunning());
    late->release();

    log.clear();
    parent->removeChild(late, true);  // a stranger
    parent->removeChildByTag(12345);
    EXPECT_TRUE(log.empty());

    parent->onExit();
    EXPECT_EQ(log, (Log{"P.exit", "C.exit"}));
    parent->removeAllChildren();
    scenetest::drainPool();
}

TEST(Node, AChildThatAlreadyHasAParentIsRefusedAndBothTreesStayAsTheyWere) {
    Log log;
    LoggingNode* first = LoggingNode::make("A", &log);
    LoggingNode* second = LoggingNode::make("B", &log);
    LoggingNode* child = LoggingNode::make("C", &log);
    first->addChild(child, 3, 7);
    // With second running, a child wrongly accepted by it would log an enter.
    second->onEnter();
    const unsigned int retainCount = child->retainCount();

    for (LoggingNode* target : {second, first}) {
        SCOPED_TRACE(target == first ? "its own parent" : "another node");
        log.clear();
        // The failed assertion prints a message and returns rather than ending the program, so the
        // refusal is read from standard output.
        testing::internal::CaptureStdout();
        target->addChild(child, 9, 11);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Assert failed: child already has a parent"), std::string::npos) << out;
        EXPECT_EQ(child->getParent(), first);
        EXPECT_EQ(first->getChildrenCount(), 1u);
        EXPECT_EQ(second->getChildrenCount(), 0u);
        EXPECT_EQ(child->retainCount(), retainCount);
        EXPECT_EQ(child->getZOrder(), 3);
        EXPECT_EQ(child->getTag(), 7);
        EXPECT_TRUE(log.empty()) << "the refused child entered nothing";
    }

    // Once taken out of its parent it can be added elsewhere.
    child->removeFromParentAndCleanup(false);
    second->addChild(child);
    EXPECT_EQ(child->getParent(), second);
    second->onExit();
    second->removeAllChildren();
    scenetest::drainPool();
}

// Counts its steps; optionally removes its own target from the parent with cleanup on the first step.
class ProbeAction : public CCActionInterval {
public:
    // A duration of 10 outlasts the updates of 0.1, so no action ends by itself during a test.
    explicit ProbeAction(bool removeTarget) : m_removeTarget(removeTarget) { initWithDuration(10); }
    void step(float dt) override {
        ++steps;
        // The target goes before the base step runs, so the rest of this step and the manager's
        // loop carry on with the node already cleaned up.
        if (m_removeTarget && steps == 1) getTarget()->removeFromParentAndCleanup(true);
        CCActionInterval::step(dt);
    }
    int steps = 0;

private:
    bool m_removeTarget;
};

TEST(Node, ActionsOfANodeThatIsNotRunningWaitForItsEnter) {
    CCActionManager* manager = CCDirector::sharedDirector()->getActionManager();
    CCNode* node = CCNode::create();
    auto* action = new ProbeAction(false);
    node->runAction(action);
    manager->update(0.1f);
    EXPECT_EQ(action->steps, 0);
    node->onEnter();
    manager->update(0.1f);
    EXPECT_EQ(action->steps, 1);
    node->onExit();
    // The manager is shared between tests; cleanup takes the action out of it.
    node->cleanup();
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    action->release();
    scenetest::drainPool();
}

TEST(Node, AnActionThatRemovesItsTargetWithCleanupLeavesNothingBehind) {
    CCActionManager* manager = CCDirector::sharedDirector()->getActionManager();
    CCNode* parent = CCNode::create();
    parent->retain();
    parent->onEnter();
    CCNode* target = new CCNode();
    parent->addChild(target);
    target->release();  // the parent holds the only reference now
    auto* remover = new ProbeAction(true);
    auto* second = new ProbeAction(false);
    target->runAction(remover);
    target->runAction(second);
    // The test gives up its reference, so remover must survive its own removal from the manager
    // while its step is still running.
    remover->release();
    manager->update(0.1f);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(second->steps, 0) << "the target's other actions are not stepped after it was cleaned up";
    EXPECT_EQ(second->retainCount(), 1u) << "the manager let go of the remaining action";
    second->release();
    parent->onExit();
    parent->release();
    scenetest::drainPool();
}

TEST(NodeRGBA, CascadesOpacityAndColourOnlyWhenEnabled) {
    CCNodeRGBA* parent = CCNodeRGBA::create();
    CCNodeRGBA* child = CCNodeRGBA::create();
    parent->addChild(child);
    child->setOpacity(200);
    parent->setOpacity(100);
    EXPECT_EQ(child->getDisplayedOpacity(), 200) << "a parent that does not cascade leaves its children alone";
    parent->setCascadeOpacityEnabled(true);
    child->setCascadeOpacityEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 200) << "turning cascading on changes nothing by itself";
    // The cascade takes effect at the next setOpacity: 200 * 100 / 255 = 78.4, cut to 78.
    child->setOpacity(200);
    EXPECT_EQ(child->getDisplayedOpacity(), 78);
    // The child's own flag counts too: with it off, the parent's 100 is left out although the
    // parent still cascades.
    child->setCascadeOpacityEnabled(false);
    child->setOpacity(200);
    EXPECT_EQ(child->getDisplayedOpacity(), 200);

    parent->setCascadeColorEnabled(true);
    parent->setColor(_ccColor3B{255, 128, 0});
    // The parent's green reaches only the displayed colour, 255 * 128 / 255 = 128, while the
    // child's own green stays 255.
    EXPECT_EQ(child->getDisplayedColor().g, 128);
    EXPECT_EQ(child->getColor().g, 255);
    parent->removeAllChildren();
    scenetest::drainPool();
}

}  // namespace
