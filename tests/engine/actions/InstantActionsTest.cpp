/*
 * Runs instant actions on a node and checks their effect, their reverses and the references they
 * hold. Receiver remembers what selector callbacks pass to it, and FakeScriptEngine writes script
 * calls and handler releases into a log. Some tests go through the fixture's run() and frame(),
 * others call an action's methods directly. Where retain counts, destruction or handler releases
 * matter, the autorelease pool is popped first, because until then it still holds references of
 * its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <typeinfo>

#include "engine/actions/CCActionInstant.h"
#include "engine/foundation/CCScriptSupport.h"
#include "engine/scene/CCDirector.h"
#include "tests/engine/actions/ActionTestSupport.h"

using namespace stage2d;

namespace {

// The receiver of the call-function actions: remembers what it was called with.
class Receiver : public CCObject {
public:
    void plain() { ++calls; }
    void withNode(CCNode* node) {
        ++calls;
        lastNode = node;
    }
    // Does not raise calls, and neither does withObject(); tests that count calls see plain() and
    // withNode() alone.
    void withData(CCNode* node, void* data) {
        lastNode = node;
        lastData = data;
    }
    void withObject(CCObject* object) { lastObject = object; }

    int calls = 0;
    CCNode* lastNode = nullptr;
    void* lastData = nullptr;
    CCObject* lastObject = nullptr;
};

// Adds nothing to the shared fixture, which supplies the node, manager and log along with run(),
// frame() and running().
class InstantActions : public actiontest::ActionFixture {};

TEST_F(InstantActions, RunAloneAnInstantActsOnTheFirstFrameAndIsRemoved) {
    node->setVisible(false);
    run(CCShow::create());
    frame(0.1f);
    EXPECT_TRUE(node->isVisible());
    EXPECT_FALSE(running());

    struct Case {
        std::function<CCFiniteTimeAction*()> make;
        bool visibleAfter;
    };
    for (const Case& c : {Case{[] { return CCHide::create(); }, false},
                          Case{[] { return CCToggleVisibility::create(); }, true},
                          Case{[] { return CCPlace::create(CCPoint(7, 8)); }, false}}) {
        // Every round starts hidden, so only the toggle ends visible; placing a node must not
        // change its visibility.
        node->setVisible(false);
        run(c.make());
        frame(0.1f);
        EXPECT_EQ(node->isVisible(), c.visibleAfter);
    }
    // Place was the last row of the loop, so its point is still the node's position.
    EXPECT_EQ(node->getPosition().x, 7);
    EXPECT_EQ(node->getPosition().y, 8);
}

TEST_F(InstantActions, ReversesUndoOrRepeatTheEffect) {
    EXPECT_NE(dynamic_cast<CCHide*>(CCShow::create()->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<CCShow*>(CCHide::create()->reverse()), nullptr);
    CCToggleVisibility* toggle = CCToggleVisibility::create();
    CCFiniteTimeAction* toggleBack = toggle->reverse();
    EXPECT_NE(dynamic_cast<CCToggleVisibility*>(toggleBack), nullptr);
    // The reverse has to be a new object, not the same toggle handed back.
    EXPECT_NE(toggleBack, toggle);
    EXPECT_NE(dynamic_cast<CCRemoveSelf*>(CCRemoveSelf::create(false)->reverse()), nullptr);

    CCFiniteTimeAction* placeBack = CCPlace::create(CCPoint(3, -2))->reverse();
    placeBack->startWithTarget(node);
    // Driven by hand instead of by a manager; update() is where the instant does its work. The
    // reverse of a place goes to the same point, not back to the old one.
    placeBack->update(1);
    EXPECT_EQ(node->getPosition().x, 3);
    EXPECT_EQ(node->getPosition().y, -2);
}

TEST_F(InstantActions, CallFunctionsPassTheirNodeDataAndObject) {
    Receiver* receiver = new Receiver();
    int data = 42;
    CCObject* object = new CCObject();
    // The argument list ends with nullptr. Each selector macro has to match the signature of its
    // method, since it casts to the pointer type that action will call through.
    run(CCSequence::create(CCCallFunc::create(receiver, callfunc_selector(Receiver::plain)),
                           CCCallFuncN::create(receiver, callfuncN_selector(Receiver::withNode)),
                           CCCallFuncND::create(receiver, callfuncND_selector(Receiver::withData), &data),
                           CCCallFuncO::create(receiver, callfuncO_selector(Receiver::withObject), object), nullptr));
    frame(0.1f);
    frame(0.1f);
    EXPECT_FALSE(running());
    // Two and not four, because only the first two callbacks count.
    EXPECT_EQ(receiver->calls, 2);
    EXPECT_EQ(receiver->lastNode, node);
    EXPECT_EQ(receiver->lastData, &data);
    // The action passes the address on and leaves the value behind it alone.
    EXPECT_EQ(data, 42);
    EXPECT_EQ(receiver->lastObject, object);
    // Drops the pool's hold on the actions, which in turn let go of the receiver and the object. A
    // count of 1 is then the test's own reference.
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(receiver->retainCount(), 1u);
    EXPECT_EQ(object->retainCount(), 1u);
    receiver->release();
    object->release();
}

TEST_F(InstantActions, ACallFuncOAndItsCopyKeepTheirObjectAndTargetRetained) {
    Receiver* receiver = new Receiver();
    CCObject* object = new CCObject();
    // Created without the pool, so the release() calls below take effect at once and the counts
    // can be checked step by step.
    auto* action = new CCCallFuncO();
    action->initWithTarget(receiver, callfuncO_selector(Receiver::withObject), object);
    auto* copy = static_cast<CCCallFuncO*>(action->copy());
    // One reference each for the test, the action and its copy.
    EXPECT_EQ(object->retainCount(), 3u);
    EXPECT_EQ(receiver->retainCount(), 3u);
    action->release();
    // The original is gone by now, so the call works only if the copy holds its own references.
    copy->execute();
    EXPECT_EQ(receiver->lastObject, object);
    copy->release();
    EXPECT_EQ(object->retainCount(), 1u);
    EXPECT_EQ(receiver->retainCount(), 1u);
    object->release();
    receiver->release();
}

TEST_F(InstantActions, CallFunctionFormsShareOneCaseInsensitiveClassId) {
    EXPECT_EQ(getHashCodeByString("abc"), 1688251520u);
    EXPECT_EQ(getHashCodeByString("ABC"), 1688251520u);
    EXPECT_EQ(getHashCodeByString(""), 0u);
    // Lives on the stack, so the pool must be popped before the test returns, while the actions
    // can still let go of a valid receiver.
    Receiver receiver;
    // The cast to int matters: a hash above 0x7FFFFFFF turns negative and stays so when widened to
    // long, where the unsigned value would not match. The id is built from CCCallFunc's name, yet
    // the derived forms must report it too.
    const long id = static_cast<int>(getHashCodeByString(typeid(CCCallFunc).name()));
    EXPECT_EQ(CCCallFuncN::create(&receiver, nullptr)->getClassTypeInfo(), id);
    EXPECT_EQ(CCCallFuncND::create(&receiver, nullptr, nullptr)->getClassTypeInfo(), id);
    EXPECT_EQ(CCCallFuncO::create(&receiver, nullptr, nullptr)->getClassTypeInfo(), id);
    CCPoolManager::sharedPoolManager()->pop();
}

TEST_F(InstantActions, ASequenceEndingInRemoveSelfLetsTheNodeGo) {
    struct WatchedNode : CCNode {
        explicit WatchedNode(bool* gone) : m_gone(gone) {}
        // Reports the deletion through the caller's flag, which therefore has to outlive the node.
        ~WatchedNode() override { *m_gone = true; }
        bool* m_gone;
    };
    bool gone = false;
    CCNode* parent = new CCNode();
    parent->init();
    CCNode* child = new WatchedNode(&gone);
    child->init();
    parent->addChild(child);
    child->release();  // the parent holds the only reference
    CCActionManager* shared = CCDirector::sharedDirector()->getActionManager();
    shared->addAction(CCSequence::create(CCDelayTime::create(0.1f), CCRemoveSelf::create(true), nullptr), child,
                      false);
    // From here on the pool holds nothing that could keep the sequence or the node alive past the
    // removal.
    CCPoolManager::sharedPoolManager()->pop();
    shared->update(0.1f);
    // The first update only starts the sequence at 0; this one completes the 0.1 second delay and
    // reaches the removal, so the node is deleted while its own action is being stepped.
    shared->update(0.1f);
    EXPECT_EQ(parent->getChildren()->count(), 0u);
    EXPECT_TRUE(gone);
    parent->release();
}

// Records what reaches an installed script engine.
class FakeScriptEngine : public CCScriptEngineProtocol {
public:
    // The log is borrowed and must outlive the engine.
    explicit FakeScriptEngine(std::vector<std::string>* log) : m_log(log) {}
    int scriptKind() override { return kScriptTypeLua; }
    void objectDestroyed(CCObject*) override {}
    void releaseHandler(int handler) override { m_log->push_back("release " + std::to_string(handler)); }
    int nodeEvent(CCNode*, int) override { return 0; }
    int notificationPosted(CCNotificationCenter*, const char*) override { return 0; }
    // The entry depends on whether a node came along, which is how the test tells the plain form
    // from the node form.
    int callFuncEvent(CCCallFunc*, CCNode* target) override {
        m_log->push_back(target ? "call with node" : "call");
        return 0;
    }
    int scheduledCall(int, float, CCNode*) override { return 0; }
    int layerTouchesEvent(CCLayer*, int, CCSet*) override { return 0; }
    int layerTouchEvent(CCLayer*, int, CCTouch*) override { return 0; }
    int layerKeypadEvent(CCLayer*, int) override { return 0; }
    int accelerometerEvent(CCLayer*, CCAcceleration*) override { return 0; }
    bool assertionFailed(bool, const char*) override { return true; }

private:
    std::vector<std::string>* m_log;
};

TEST_F(InstantActions, ScriptHandlersReachAScriptEngineOnlyWhenOneIsInstalled) {
    run(CCCallFunc::create(5));
    frame(0);
    CCPoolManager::sharedPoolManager()->pop();  // without an engine nothing is asked

    CCScriptEngineManager::sharedManager()->setScriptEngine(new FakeScriptEngine(&log));
    run(CCCallFunc::create(5));
    // A different handler number from the one above, so the two releases can be told apart in the
    // log.
    run(CCCallFuncN::create(6));
    frame(0);
    // Removing the actions and popping the pool destroys them while the engine is still installed.
    // Purging the manager first would lose the two release entries.
    manager->removeAllActions();
    CCPoolManager::sharedPoolManager()->pop();
    CCScriptEngineManager::purgeSharedManager();
    // Stops the test on any other size, since the indexing and the sort below need all four
    // entries.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "call");
    EXPECT_EQ(log[1], "call with node");
    // The order in which handlers are released is left open, so only that part is sorted; the
    // calls must stay in the order they were run.
    std::sort(log.begin() + 2, log.end());
    EXPECT_EQ(log[2], "release 5");
    EXPECT_EQ(log[3], "release 6");
}

TEST_F(InstantActions, InstantsWithoutATargetOrSelectorTargetDoNothing) {
    // The casts give the list one common element type, which a braced list needs for deduction.
    for (CCFiniteTimeAction* action :
         {static_cast<CCFiniteTimeAction*>(CCShow::create()), static_cast<CCFiniteTimeAction*>(CCHide::create()),
          static_cast<CCFiniteTimeAction*>(CCToggleVisibility::create()),
          static_cast<CCFiniteTimeAction*>(CCRemoveSelf::create()),
          static_cast<CCFiniteTimeAction*>(CCPlace::create(CCPoint(1, 1))),
          static_cast<CCFiniteTimeAction*>(CCFlipX::create(true)),
          static_cast<CCFiniteTimeAction*>(CCCallFunc::create(nullptr, callfunc_selector(Receiver::plain))),
          static_cast<CCFiniteTimeAction*>(CCCallFuncN::create(nullptr, callfuncN_selector(Receiver::withNode)))}) {
        // There is nothing to compare afterwards: the test passes if neither call touches the
        // missing node or receiver.
        action->startWithTarget(nullptr);
        action->step(0);
    }
    // A flip on a node that is not a sprite leaves it alone.
    CCFlipY* flip = CCFlipY::create(true);
    // The node is a plain one here, so the flip has to check the class of its target before
    // treating it as a sprite.
    flip->startWithTarget(node);
    flip->step(0);
}

}  // namespace
