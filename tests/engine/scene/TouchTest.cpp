/*
 * Feeds sets of touches to the dispatcher and compares the calls its delegates log. Targeted
 * delegates are offered each touch singly and may claim it, while standard ones receive what is
 * left as a set. The fixture owns the dispatcher, one touch and the delegates, and its teardown
 * checks that every delegate is back to one reference. Two further concerns are changes made from
 * inside a callback, which take effect after the dispatch, and the points a touch remembers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/CCTouch.h"
#include "engine/scene/CCTouchDispatcher.h"
#include "engine/foundation/CCAutoreleasePool.h"

using namespace stage2d;

namespace {

using Log = std::vector<std::string>;

// Can be registered as either kind: the ccTouch methods log targeted calls, the ccTouches ones log
// set calls together with the set's size. Moves and cancels of whole sets are not overridden, so a
// standard delegate adds nothing to the log for them.
class Delegate : public CCObject, public CCTouchDelegate {
public:
    Delegate(std::string name, Log* log, bool claims = true) : name(std::move(name)), log(log), claims(claims) {}
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        log->push_back(name + ".began");
        // Runs before the claim is returned, so a test can change the dispatcher in the middle of
        // a dispatch.
        if (onBegan) onBegan();
        return claims;
    }
    void ccTouchMoved(CCTouch*, CCEvent*) override { log->push_back(name + ".moved"); }
    void ccTouchEnded(CCTouch*, CCEvent*) override { log->push_back(name + ".ended"); }
    void ccTouchCancelled(CCTouch*, CCEvent*) override { log->push_back(name + ".cancelled"); }
    void ccTouchesBegan(CCSet* touches, CCEvent*) override {
        log->push_back(name + ".set" + std::to_string(touches->count()));
        if (onBegan) onBegan();
    }
    void ccTouchesEnded(CCSet* touches, CCEvent*) override {
        log->push_back(name + ".setEnded" + std::to_string(touches->count()));
    }
    std::string name;
    Log* log;
    // The answer to ccTouchBegan. Tests may change it between dispatches.
    bool claims;
    std::function<void()> onBegan;
};

class TouchDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        dispatcher = new CCTouchDispatcher();
        dispatcher->init();
        touch = new CCTouch();
        touch->setTouchInfo(0, 10, 10);
        touches = new CCSet();
        touches->addObject(touch);
    }
    // The dispatcher goes first so that its handlers let go of the delegates, and the pool is
    // drained before counting, since objects waiting in it could still hold references. Only then
    // must each delegate be left with the fixture's single reference.
    void TearDown() override {
        dispatcher->release();
        touches->release();
        touch->release();
        CCPoolManager::sharedPoolManager()->pop();
        for (Delegate* d : made) {
            EXPECT_EQ(d->retainCount(), 1u) << d->name;
            d->release();
        }
    }
    // The fixture keeps the creating reference and releases it in teardown, so tests must not
    // release the delegate themselves.
    Delegate* make(const std::string& name, bool claims = true) {
        made.push_back(new Delegate(name, &log, claims));
        return made.back();
    }
    // Reads the priorities in the array's own order, so the result shows how the handlers are
    // sorted. The array must hold nothing but touch handlers.
    std::vector<int> priorities(CCArray* handlers) {
        std::vector<int> out;
        for (unsigned int i = 0; i < handlers->count(); ++i) {
            out.push_back(static_cast<CCTouchHandler*>(handlers->objectAtIndex(i))->getPriority());
        }
        return out;
    }
    CCTouchDispatcher* dispatcher = nullptr;
    CCTouch* touch = nullptr;
    CCSet* touches = nullptr;
    std::vector<Delegate*> made;
    Log log;
};

// All three claim without swallowing, so each sees the touch and the log gives the full order.
// With priorities 0, -1 and 0 the second leads, and the third precedes the first because it was
// added later.
TEST_F(TouchDispatcherTest, LowerPrioritiesComeFirstAndTheNewestEqualOneLeads) {
    Delegate* first = make("first");
    Delegate* second = make("second");
    Delegate* third = make("third");
    dispatcher->addTargetedDelegate(first, 0, false);
    dispatcher->addTargetedDelegate(second, -1, false);
    dispatcher->addTargetedDelegate(third, 0, false);
    dispatcher->addTargetedDelegate(third, -9, false);  // already registered: ignored
    dispatcher->touchesBegan(touches, nullptr);
    EXPECT_EQ(log, (Log{"second.began", "third.began", "first.began"}));
    // A new priority sorts the handlers at once: -1, 0, 0 becomes 0, 0, 5.
    dispatcher->setPriority(5, second);
    EXPECT_EQ(priorities(dispatcher->getTargetedHandlers()), (std::vector<int>{0, 0, 5}));
}

// Swallowing takes effect only together with a claim. First the touch stops at the swallower; then
// the same handler declines it, and the touch travels on to the others.
TEST_F(TouchDispatcherTest, ASwallowedTouchReachesNeitherLaterTargetsNorStandardHandlers) {
    Delegate* swallower = make("swallower");
    Delegate* later = make("later");
    Delegate* standard = make("standard");
    dispatcher->addTargetedDelegate(swallower, 0, true);
    dispatcher->addTargetedDelegate(later, 1, false);
    dispatcher->addStandardDelegate(standard, 0);
    dispatcher->touchesBegan(touches, nullptr);
    // The end of the touch goes to its claimer alone, and the standard handler is not called with
    // an empty set.
    dispatcher->touchesEnded(touches, nullptr);
    EXPECT_EQ(log, (Log{"swallower.began", "swallower.ended"}));

    log.clear();
    swallower->claims = false;
    dispatcher->touchesBegan(touches, nullptr);
    dispatcher->touchesMoved(touches, nullptr);
    EXPECT_EQ(log, (Log{"swallower.began", "later.began", "standard.set1", "later.moved"}))
        << "only a claiming handler sees the moves; a claim that does not swallow lets the set through";
    // Ends the touch that later still has claimed.
    dispatcher->touchesCancelled(touches, nullptr);
}

// Additions and removals made during a dispatch are held back. The newcomer has the better
// priority, -1, but gets no call in the dispatch that added it.
TEST_F(TouchDispatcherTest, ChangesMadeInsideACallbackWaitForTheEndOfTheDispatch) {
    Delegate* self = make("self");
    Delegate* newcomer = make("newcomer");
    dispatcher->addTargetedDelegate(self, 0, false);
    self->onBegan = [&] {
        dispatcher->removeDelegate(self);
        dispatcher->addTargetedDelegate(newcomer, -1, false);
    };
    // With two touches the callback runs twice, so the same removal and addition are requested
    // twice and must still leave one clean result.
    CCTouch* second = new CCTouch();
    second->setTouchInfo(1, 20, 20);
    touches->addObject(second);
    // The set now keeps the touch alive, so the pointer can still be used for the removal further
    // down.
    second->release();
    dispatcher->touchesBegan(touches, nullptr);
    EXPECT_EQ(log, (Log{"self.began", "self.began"})) << "still called for the other touch of the dispatch";
    EXPECT_EQ(dispatcher->findHandler(self), nullptr);
    ASSERT_NE(dispatcher->findHandler(newcomer), nullptr);

    // A removal followed by an addition keeps the old handler; an addition followed by a removal leaves none.
    Delegate* standard = make("standard");
    dispatcher->addStandardDelegate(standard, 4);
    // The newcomer is registered by now and receives this dispatch. Priority 4 afterwards, not 9,
    // shows that the standard delegate kept its old handler.
    newcomer->onBegan = [&] {
        dispatcher->removeDelegate(standard);
        dispatcher->addTargetedDelegate(standard, 9, true);
        dispatcher->addTargetedDelegate(self, 3, false);
        dispatcher->removeDelegate(self);
    };
    touches->removeObject(second);
    dispatcher->touchesBegan(touches, nullptr);
    CCTouchHandler* kept = dispatcher->findHandler(standard);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getPriority(), 4);
    EXPECT_EQ(dispatcher->findHandler(self), nullptr);
    dispatcher->removeAllDelegates();
}

// The delegate would claim and swallow the touch, so an empty log and an empty claimed set
// together show that it was never offered.
TEST_F(TouchDispatcherTest, NothingIsDispatchedWhileEventsAreOff) {
    Delegate* d = make("d");
    dispatcher->addTargetedDelegate(d, 0, true);
    dispatcher->setDispatchEvents(false);
    dispatcher->touchesBegan(touches, nullptr);
    EXPECT_TRUE(log.empty());
    auto* handler = static_cast<CCTargetedTouchHandler*>(dispatcher->findHandler(d));
    EXPECT_EQ(handler->getClaimedTouches()->count(), 0);
}

// The first call sets the start point and later calls leave it alone. Each call moves the current
// point to previous, which is why previous is zero after the first call and (5, 6) after the
// second.
TEST(Touch, KeepsStartCurrentAndPreviousViewPoints) {
    CCTouch* touch = new CCTouch();
    touch->setTouchInfo(2, 5, 6);
    EXPECT_TRUE(touch->getStartLocationInView().equals(CCPoint(5, 6)));
    EXPECT_TRUE(touch->getPreviousLocationInView().equals(CCPointZero));
    touch->setTouchInfo(2, 7, 9);
    EXPECT_TRUE(touch->getLocationInView().equals(CCPoint(7, 9)));
    EXPECT_TRUE(touch->getPreviousLocationInView().equals(CCPoint(5, 6)));
    EXPECT_TRUE(touch->getStartLocationInView().equals(CCPoint(5, 6)));
    EXPECT_EQ(touch->getID(), 2);
    touch->release();
}

}  // namespace
