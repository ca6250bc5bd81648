/*
 * Checks reference counting and the stack of autorelease pools. An autorelease lists an object in
 * the current pool without changing its count, and a drain gives up one reference for each entry.
 * The tests use Probe to see when an object dies, and cover deletion while still listed, nested
 * pools, a missing pool and autoreleases made during a drain. The fixture supplies one pool, which
 * drain() clears but keeps as long as no other pool lies above it.
 */
#include "FoundationTestSupport.h"

#include "engine/foundation/CCArray.h"
#include "engine/foundation/CCAutoreleasePool.h"

using namespace stage2d;
using foundationtest::PoolTest;
using foundationtest::Probe;

namespace {

// Looks the pool up afresh each time, because push and pop change which one is current.
CCAutoreleasePool* currentPool() { return CCPoolManager::sharedPoolManager()->getCurReleasePool(); }

TEST_F(PoolTest, NewObjectsCountUpAndStartWithOneReference)
{
    CCObject* a = new CCObject();
    CCObject* b = new CCObject();
    // Identifiers are handed out in sequence, so no other object may be created between these two.
    EXPECT_EQ(b->m_uID, a->m_uID + 1);
    EXPECT_GE(a->m_uID, 1u);
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(a->m_uAutoReleaseCount, 0u);
    EXPECT_TRUE(a->isSingleReference());
    // A plain object has no copy of its own to offer, and its equality is identity.
    EXPECT_EQ(a->copy(), nullptr);
    EXPECT_FALSE(a->isEqual(b));
    EXPECT_TRUE(a->isEqual(a));
    a->release();
    b->release();
}

TEST_F(PoolTest, ThreeAutoreleasesStandThreeTimesAndReleaseThreeTimes)
{
    bool destroyed = false;
    Probe* p = new Probe(&destroyed);
    p->retain();
    p->retain();
    p->retain();  // 4 references: three go to the pool, one stays with us
    p->autorelease();
    p->autorelease();
    p->autorelease();
    EXPECT_EQ(p->retainCount(), 4u);
    EXPECT_EQ(p->m_uAutoReleaseCount, 3u);
    // The pool counts entries, not distinct objects.
    EXPECT_EQ(currentPool()->pendingCount(), 3u);

    drain();
    EXPECT_FALSE(destroyed);
    // Three entries give up three of the four references, leaving the test's own.
    EXPECT_EQ(p->retainCount(), 1u);
    EXPECT_EQ(p->m_uAutoReleaseCount, 0u);
    EXPECT_EQ(currentPool()->pendingCount(), 0u);
    p->release();
    EXPECT_TRUE(destroyed);
}

TEST_F(PoolTest, UnretainedAutoreleasedObjectDiesAtTheDrain)
{
    bool destroyed = false;
    (new Probe(&destroyed))->autorelease();
    EXPECT_FALSE(destroyed);
    drain();
    EXPECT_TRUE(destroyed);
}

TEST_F(PoolTest, ObjectDeletedWhilePendingLeavesThePool)
{
    bool aDead = false, bDead = false;
    Probe* a = new Probe(&aDead);
    a->autorelease();
    a->autorelease();  // two entries, one reference: an over-release is about to happen
    Probe* b = new Probe(&bDead);
    b->autorelease();
    EXPECT_EQ(currentPool()->pendingCount(), 3u);

    // The count is 1, so this destroys the object, which must take both of its entries out of the
    // pool: 3 pending becomes 1.
    a->release();  // the owner gives up the object while the pool still lists it
    EXPECT_TRUE(aDead);
    EXPECT_EQ(currentPool()->pendingCount(), 1u);

    drain();  // releases only b; touching a would be a use after free
    EXPECT_TRUE(bDead);
}

TEST_F(PoolTest, ObjectDeletedWhilePendingInALowerPoolLeavesThatPool)
{
    bool dead = false;
    Probe* a = new Probe(&dead);
    a->autorelease();
    // The entry for a stays in the bottom pool while a new, empty pool becomes current, so removal
    // must search beyond the current pool.
    CCPoolManager::sharedPoolManager()->push();
    a->release();
    EXPECT_TRUE(dead);
    // The first drain pops the empty top pool; the second clears the bottom one.
    drain();
    drain();  // the bottom pool no longer lists a
    EXPECT_EQ(currentPool()->pendingCount(), 0u);
}

TEST_F(PoolTest, PopWithOneAndWithTwoPools)
{
    CCPoolManager* manager = CCPoolManager::sharedPoolManager();
    CCAutoreleasePool* bottom = manager->getCurReleasePool();

    bool first = false;
    (new Probe(&first))->autorelease();
    manager->pop();  // one pool: cleared, stays current
    EXPECT_TRUE(first);
    EXPECT_EQ(manager->getCurReleasePool(), bottom);
    EXPECT_EQ(manager->poolCount(), 1u);

    bool inBottom = false, inTop = false;
    (new Probe(&inBottom))->autorelease();
    manager->push();
    EXPECT_NE(manager->getCurReleasePool(), bottom);
    (new Probe(&inTop))->autorelease();
    manager->pop();  // two pools: the top is drained and destroyed, the bottom is current again
    EXPECT_TRUE(inTop);
    // Popping the top pool leaves objects listed in the pool below alone; they die only when that
    // pool is cleared.
    EXPECT_FALSE(inBottom);
    EXPECT_EQ(manager->getCurReleasePool(), bottom);
    EXPECT_EQ(manager->poolCount(), 1u);
    manager->pop();
    EXPECT_TRUE(inBottom);
}

TEST_F(PoolTest, AutoreleaseWithoutAPoolPushesOne)
{
    // Throws away the fixture's pool, so the autorelease below finds none and has to create one.
    CCPoolManager::purgePoolManager();
    bool dead = false;
    (new Probe(&dead))->autorelease();
    EXPECT_EQ(CCPoolManager::sharedPoolManager()->poolCount(), 1u);
    CCPoolManager::purgePoolManager();  // purging drains what was pending
    EXPECT_TRUE(dead);
}

TEST_F(PoolTest, ObjectsAutoreleasedDuringADrainWaitForTheNextOne)
{
    bool laterDead = false;
    Probe* later = new Probe(&laterDead);
    Probe* first = new Probe();
    // Runs inside the destructor of the first object, so the new entry is added while the pool is
    // being drained.
    first->onDestroy = [later] { later->autorelease(); };
    first->autorelease();

    drain();
    // The drain releases only what was listed when it began; the new entry waits for the next
    // drain.
    EXPECT_FALSE(laterDead);
    EXPECT_EQ(later->m_uAutoReleaseCount, 1u);
    drain();
    EXPECT_TRUE(laterDead);
}

}  // namespace
