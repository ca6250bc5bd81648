/*
 * Checks when the object system calls the installed script engine, using an engine that only
 * records its calls. The engine manager is shared and owns the engine it is given, so replacing or
 * removing an engine deletes it. The tests cover running without an engine, reports of destroyed
 * objects, release of script handlers, and the script observer of the notification centre. The
 * fixture removes the engine after each test so that none leaks into the next.
 */
#include "FoundationTestSupport.h"

#include "engine/foundation/CCNotificationCenter.h"
#include "engine/foundation/CCScriptSupport.h"

#include <vector>

using namespace stage2d;
using foundationtest::PoolTest;

namespace {

// A stand-in engine that records the hooks it is given.
class RecordingEngine : public CCScriptEngineProtocol {
public:
    RecordingEngine(int kind, bool* deleted) : kind_(kind), deleted_(deleted) {}
    ~RecordingEngine() override
    {
        if (deleted_)
            *deleted_ = true;
    }
    int scriptKind() override { return kind_; }
    // The object is on its way out, so the stored pointer may be compared but never followed.
    void objectDestroyed(CCObject* o) override { destroyed.push_back(o); }
    void releaseHandler(int h) override { released.push_back(h); }
    int nodeEvent(CCNode*, int) override { return 0; }
    // Returns the running total, which is the value the tests read from posted.
    int notificationPosted(CCNotificationCenter*, const char*) override { return ++posted; }
    int callFuncEvent(CCCallFunc*, CCNode*) override { return 0; }
    int scheduledCall(int, float, CCNode*) override { return 0; }
    int layerTouchesEvent(CCLayer*, int, CCSet*) override { return 0; }
    int layerTouchEvent(CCLayer*, int, CCTouch*) override { return 0; }
    int layerKeypadEvent(CCLayer*, int) override { return 0; }
    int accelerometerEvent(CCLayer*, CCAcceleration*) override { return 0; }
    // Counts the call and returns true, which is how a test sees that the engine was asked.
    bool assertionFailed(bool, const char*) override { return ++asserted > 0; }

    std::vector<CCObject*> destroyed;
    std::vector<int> released;
    int posted = 0;
    int asserted = 0;

private:
    int kind_;
    bool* deleted_;
};

class ScriptHooksTest : public PoolTest {
protected:
    void TearDown() override
    {
        // The engine goes before the pool is purged, so objects that die in the purge are not
        // reported to it.
        CCScriptEngineManager::sharedManager()->removeScriptEngine();
        PoolTest::TearDown();
    }
    // Ownership passes to the manager. The returned pointer is good only until the next install or
    // removal.
    RecordingEngine* install(int kind, bool* deleted = nullptr)
    {
        auto* engine = new RecordingEngine(kind, deleted);
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        return engine;
    }
};

TEST_F(ScriptHooksTest, NoEngineMeansNoCalls)
{
    EXPECT_EQ(CCScriptEngineManager::sharedManager()->getScriptEngine(), nullptr);
    CCObject* o = new CCObject();
    // A script id would normally lead to a report, so this shows that the missing engine is
    // checked for.
    o->m_nScriptID = 5;
    o->release();  // must not reach for an engine
    EXPECT_FALSE(cc_assert_script_compatible(false, "nobody hears this"));
}

TEST_F(ScriptHooksTest, DestructionIsReportedByKind)
{
    // The JavaScript kind hears of every destroyed object, even one without a script id.
    RecordingEngine* every = install(kScriptTypeJavascript);
    CCObject* plain = new CCObject();
    plain->release();
    EXPECT_EQ(every->destroyed, std::vector<CCObject*>{plain});

    // This deletes the previous engine, so its pointer must not be used from here on. The Lua kind
    // hears only of objects that carry a script id.
    RecordingEngine* scripted = install(kScriptTypeLua);
    CCObject* quiet = new CCObject();
    quiet->release();
    CCObject* marked = new CCObject();
    marked->m_nScriptID = 9;
    marked->release();
    EXPECT_EQ(scripted->destroyed, std::vector<CCObject*>{marked});
}

TEST_F(ScriptHooksTest, ReplacingTheEngineDeletesTheOldOne)
{
    bool firstDeleted = false;
    install(kScriptTypeNone, &firstDeleted);
    // Installing the second engine deletes the first; the second is deleted in TearDown.
    install(kScriptTypeNone);
    EXPECT_TRUE(firstDeleted);
}

TEST_F(ScriptHooksTest, HandlerEntries)
{
    RecordingEngine* engine = install(kScriptTypeLua);
    CCScriptHandlerEntry* first = CCScriptHandlerEntry::create(11);
    CCTouchScriptHandlerEntry* second = CCTouchScriptHandlerEntry::create(12, true, -3, true);
    EXPECT_EQ(second->getEntryId(), first->getEntryId() + 1) << "one counter for every kind of entry";
    EXPECT_TRUE(second->isMultiTouches());
    EXPECT_EQ(second->getPriority(), -3);
    EXPECT_TRUE(second->getSwallowsTouches());

    drain();
    // The entry made last goes first, so 12 comes before 11.
    EXPECT_EQ(engine->released, (std::vector<int>{12, 11})) << "each handler released exactly once";
}

TEST_F(ScriptHooksTest, NotificationCentreScriptObserver)
{
    RecordingEngine* engine = install(kScriptTypeLua);
    CCNotificationCenter* center = CCNotificationCenter::sharedNotificationCenter();
    // An engine alone is not enough: posts reach it only once a script observer is registered.
    center->postNotification("n");
    EXPECT_EQ(engine->posted, 0);
    center->registerScriptObserver(7);
    center->postNotification("n");
    EXPECT_EQ(engine->posted, 1);
    center->registerScriptObserver(8);  // drops 7 first
    // Purging the centre releases the handler still registered, so 8 follows 7, which was released
    // when it was replaced.
    CCNotificationCenter::purgeNotificationCenter();
    EXPECT_EQ(engine->released, (std::vector<int>{7, 8}));
    EXPECT_TRUE(cc_assert_script_compatible(false, "heard"));
}

}  // namespace
