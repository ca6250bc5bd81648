/*
 * Checks how the notification centre registers, filters and calls observers, including changes
 * made while a post is running. Listeners append their tag to a shared log, so one comparison
 * shows who was called and in what order. A listener's onHeard hook lets a test remove, add or
 * destroy observers from inside a handler. The centre is shared by the whole process, so the
 * fixture purges it after each test.
 */
#include "FoundationTestSupport.h"

#include "engine/foundation/CCNotificationCenter.h"

#include <string>
#include <vector>

using namespace stage2d;
using foundationtest::PoolTest;

namespace {

// A listener that records what it heard and can act on the centre while it is being called.
class Listener : public CCObject {
public:
    explicit Listener(std::vector<std::string>* log, std::string tag) : log_(log), tag_(std::move(tag)) {}

    void heard(CCObject* obj)
    {
        log_->push_back(tag_);
        lastObject = obj;
        // Runs last, after the call has been logged, because the hook may change the registrations
        // or release other listeners.
        if (onHeard)
            onHeard();
    }
    void heardOther(CCObject*) { log_->push_back(tag_ + "-other"); }

    // A plain pointer without a reference; the tests only compare it.
    CCObject* lastObject = nullptr;
    std::function<void()> onHeard;

private:
    std::vector<std::string>* log_;
    std::string tag_;
};

class NotificationTest : public PoolTest {
protected:
    // The centre goes first so that no registration outlives its listener, then the listeners, and
    // the pool last.
    void TearDown() override
    {
        CCNotificationCenter::purgeNotificationCenter();
        for (Listener* l : listeners)
            l->release();
        PoolTest::TearDown();
    }
    // The fixture keeps the creating reference and releases it in TearDown, so tests must not
    // release a listener obtained here.
    Listener* listener(const std::string& tag)
    {
        listeners.push_back(new Listener(&log, tag));
        return listeners.back();
    }
    static CCNotificationCenter* center() { return CCNotificationCenter::sharedNotificationCenter(); }

    std::vector<std::string> log;
    std::vector<Listener*> listeners;
};

TEST_F(NotificationTest, FirstRegistrationWinsAndNamesAreExact)
{
    Listener* a = listener("a");
    center()->addObserver(a, callfuncO_selector(Listener::heard), "notificationUndo", nullptr);
    // Same target and same name as the line above, so this is ignored even though the handler
    // differs. The log confirms it: the post gives "a", not "a-other".
    center()->addObserver(a, callfuncO_selector(Listener::heardOther), "notificationUndo", nullptr);
    center()->addObserver(a, callfuncO_selector(Listener::heardOther), "notificationRedo", nullptr);
    EXPECT_EQ(center()->observerCount(), 2u);

    center()->postNotification("notificationUndo");
    // Differs only in the case of one letter and reaches nobody. A post without observers is
    // simply ignored.
    center()->postNotification("notificationundo");
    center()->postNotification("nobody listens");
    center()->postNotification("notificationRedo");
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a-other"}));
    EXPECT_EQ(center()->removeAllObservers(a), 2);
}

TEST_F(NotificationTest, SenderFiltering)
{
    // The pool keeps both senders alive until teardown.
    CCObject* senderA = (new CCObject())->autorelease();
    CCObject* senderB = (new CCObject())->autorelease();
    Listener* onlyA = listener("onlyA");
    Listener* any = listener("any");
    center()->addObserver(onlyA, callfuncO_selector(Listener::heard), "n", senderA);
    center()->addObserver(any, callfuncO_selector(Listener::heard), "n", nullptr);

    center()->postNotification("n", senderA);
    // Only the observer without a sender filter hears this one, since the other was registered for
    // senderA.
    center()->postNotification("n", senderB);
    EXPECT_EQ(any->lastObject, senderB);
    // A post without a sender passes every filter, so both observers are called.
    center()->postNotification("n");
    EXPECT_EQ(log, (std::vector<std::string>{"onlyA", "any", "any", "onlyA", "any"}));
    EXPECT_EQ(onlyA->lastObject, senderA) << "a post without an object passes the registered one";
    EXPECT_EQ(any->lastObject, nullptr);
}

TEST_F(NotificationTest, ObserverRemovingItselfOrAddingAnotherDuringAPost)
{
    Listener* self = listener("self");
    Listener* late = listener("late");
    Listener* steady = listener("steady");
    // Changes the centre's list while the centre is walking it. The post must neither skip the
    // observer after the removed one nor call the one just added.
    self->onHeard = [&] {
        center()->removeObserver(self, "n");
        center()->addObserver(late, callfuncO_selector(Listener::heard), "n", nullptr);
    };
    center()->addObserver(self, callfuncO_selector(Listener::heard), "n", nullptr);
    center()->addObserver(steady, callfuncO_selector(Listener::heard), "n", nullptr);

    center()->postNotification("n");
    EXPECT_EQ(log, (std::vector<std::string>{"self", "steady"}));
    log.clear();
    center()->postNotification("n");
    // The late observer was appended, so it comes after the steady one; the first is gone.
    EXPECT_EQ(log, (std::vector<std::string>{"steady", "late"}));
}

TEST_F(NotificationTest, ObserverWhoseTargetDiesDuringAPostIsNotCalled)
{
    // The second observer's target unregisters and dies inside the first handler.
    Listener* first = listener("first");
    // Created directly and not through listener(), because the test releases it itself; the
    // fixture would release it a second time.
    Listener* doomed = new Listener(&log, "doomed");
    center()->addObserver(first, callfuncO_selector(Listener::heard), "n", nullptr);
    center()->addObserver(doomed, callfuncO_selector(Listener::heard), "n", nullptr);
    // Unregistering comes before the release so that the centre never holds a registration for a
    // dead target. The running post must then notice that the second observer was removed and pass
    // it over.
    first->onHeard = [&] {
        center()->removeAllObservers(doomed);
        doomed->release();
    };
    center()->postNotification("n");
    EXPECT_EQ(log, std::vector<std::string>{"first"});
}

TEST_F(NotificationTest, RemoveAllCountsEveryRegistration)
{
    Listener* a = listener("a");
    Listener* b = listener("b");
    for (const char* name : {"x", "y", "z"})
        center()->addObserver(a, callfuncO_selector(Listener::heard), name, nullptr);
    center()->addObserver(b, callfuncO_selector(Listener::heard), "x", nullptr);
    // Removing a name that was never registered does nothing, so the count below is still 3.
    center()->removeObserver(a, "absent");
    EXPECT_EQ(center()->removeAllObservers(a), 3);
    // Nothing is left for this target, and the other listener's registration under "x" is
    // untouched.
    EXPECT_EQ(center()->removeAllObservers(a), 0);
    center()->postNotification("x");
    EXPECT_EQ(log, std::vector<std::string>{"b"});
}

}  // namespace
