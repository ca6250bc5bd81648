/*
 * Checks the reference counting, copying and iteration order of CCSet with Probe objects, whose
 * retain counts and death flags show whether something still holds them. The sets come either from
 * create(), and are then not released by the test, or from new and mutableCopy(), and are then
 * released by hand.
 */
#include "FoundationTestSupport.h"

#include "engine/foundation/CCSet.h"

#include <set>

using namespace stage2d;
using foundationtest::PoolTest;
using foundationtest::Probe;

namespace {

using SetTest = PoolTest;

TEST_F(SetTest, MembersAreDistinctAndRetainedOnce)
{
    Probe* a = new Probe();
    CCSet* set = CCSet::create();
    set->addObject(a);
    set->addObject(a);
    set->addObject(nullptr);
    EXPECT_EQ(set->count(), 1);
    // One reference is the test's own from new and one is the set's. Had the second addObject
    // retained again, this would read 3.
    EXPECT_EQ(a->retainCount(), 2u);
    EXPECT_EQ(set->anyObject(), a);

    Probe* stranger = new Probe();
    // Removing an object that is not a member must not release it, so its count stays at 1.
    set->removeObject(stranger);
    EXPECT_EQ(stranger->retainCount(), 1u);
    stranger->release();

    set->removeObject(a);
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_FALSE(set->containsObject(a));
    EXPECT_EQ(set->anyObject(), nullptr);
    a->release();
}

TEST_F(SetTest, MutableCopyIsIndependentAndKeepsMembersAlive)
{
    bool aDead = false, bDead = false;
    Probe* a = new Probe(&aDead);
    Probe* b = new Probe(&bDead);
    CCSet* original = new CCSet();
    original->addObject(a);
    original->addObject(b);
    // After these releases only the sets hold a and b, so each death flag depends on set
    // membership alone.
    a->release();
    b->release();

    CCSet* copy = original->mutableCopy();
    copy->removeObject(a);
    EXPECT_TRUE(original->containsObject(a));
    EXPECT_EQ(copy->count(), 1);

    original->release();
    EXPECT_TRUE(aDead) << "a was in the original only by now";
    EXPECT_FALSE(bDead);
    EXPECT_EQ(copy->anyObject(), b);
    copy->release();
    EXPECT_TRUE(bDead);
}

TEST_F(SetTest, WalksInAscendingPointerOrder)
{
    CCSet* set = CCSet::create();
    std::set<CCObject*> expected;
    for (int i = 0; i < 5; ++i) {
        CCObject* o = (new Probe())->autorelease();
        set->addObject(o);
        expected.insert(o);
    }
    // std::set sorts the pointers whatever the insertion order, so walking both in step proves the
    // order.
    std::set<CCObject*>::iterator want = expected.begin();
    for (CCSetIterator it = set->begin(); it != set->end(); ++it, ++want)
        EXPECT_EQ(*it, *want);
    EXPECT_EQ(set->anyObject(), *expected.begin());
}

}  // namespace
