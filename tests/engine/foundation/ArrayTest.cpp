/*
 * Tests the retaining object array and the plain C array of pointers beneath the same family of
 * functions. Most tests fill arrays with five probe objects and check order as a string of letters
 * and ownership through retain counts. The arrays come from factories and live until the pool is
 * drained, so the fixture drains it before checking that each probe is back to its single
 * reference. The C array test stores bare addresses, which nothing retains.
 */
#include "FoundationTestSupport.h"

#include "engine/foundation/CCArray.h"
#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCString.h"

#include <string>
#include <vector>

using namespace stage2d;
using foundationtest::PoolTest;
using foundationtest::Probe;

namespace {

class ArrayTest : public PoolTest {
protected:
    void SetUp() override
    {
        PoolTest::SetUp();
        for (auto*& o : objs)
            o = new Probe();
    }
    void TearDown() override
    {
        // Arrays still waiting in the pool hold references to the probes, so the counts below are
        // right only after this.
        drain();  // the arrays made by the test go away
        for (auto* o : objs) {
            EXPECT_EQ(o->retainCount(), 1u) << "the array must give back exactly what it took";
            o->release();
        }
        PoolTest::TearDown();
    }

    // Letters of the objects in the array, in order, e.g. "ACB".
    std::string order(CCArray* arr)
    {
        std::string s;
        CCObject* o = nullptr;
        CCARRAY_FOREACH(arr, o)
        {
            // Matches by address, not by equality. An object that is not one of the five adds no
            // letter.
            for (int i = 0; i < 5; ++i) {
                if (o == objs[i])
                    s += static_cast<char>('A' + i);
            }
        }
        return s;
    }

    // Gives a new array holding A, B and C, which adds one reference to each of them.
    CCArray* abc()
    {
        CCArray* arr = CCArray::create();
        for (int i = 0; i < 3; ++i)
            arr->addObject(objs[i]);
        return arr;
    }

    Probe* objs[5];
};

TEST_F(ArrayTest, GrowsByDoublingAndRetainsEachElement)
{
    CCArray* arr = CCArray::create();
    std::vector<unsigned int> capacities;
    for (auto* o : objs) {
        arr->addObject(o);
        capacities.push_back(arr->capacity());
    }
    // Capacity doubles only when an element no longer fits: the third takes it from 2 to 4, the
    // fourth still fits, the fifth makes it 8.
    EXPECT_EQ(capacities, (std::vector<unsigned int>{1, 2, 4, 4, 8}));
    EXPECT_EQ(arr->count(), 5u);
    EXPECT_EQ(objs[0]->retainCount(), 2u);
    // Index 4 goes first so that index 3 still names the same element afterwards.
    arr->removeObjectAtIndex(4);
    arr->removeObjectAtIndex(3);
    arr->reduceMemoryFootprint();
    EXPECT_EQ(arr->capacity(), 3u);
    arr->removeAllObjects();
    arr->reduceMemoryFootprint();
    // An empty array keeps one slot; from a capacity of 0, doubling could never grow it.
    EXPECT_EQ(arr->capacity(), 1u);
}

TEST_F(ArrayTest, OrderedAndFastRemoval)
{
    CCArray* fast = abc();
    // The last element fills the gap instead of the rest moving down, so ABC becomes CB.
    fast->fastRemoveObjectAtIndex(0);
    EXPECT_EQ(order(fast), "CB");
    EXPECT_EQ(objs[0]->retainCount(), 1u);

    CCArray* ordered = abc();
    ordered->removeObjectAtIndex(0);
    EXPECT_EQ(order(ordered), "BC");

    CCArray* kept = abc();
    // The two arrays above still hold B, so the count is compared with its earlier value and not
    // with a fixed number.
    unsigned int before = objs[1]->retainCount();
    // With false the array drops the element without releasing it, and its reference passes to the
    // caller. Without the release below, TearDown would find a count of 2.
    kept->removeObject(objs[1], false);
    EXPECT_EQ(order(kept), "AC");
    EXPECT_EQ(objs[1]->retainCount(), before);
    objs[1]->release();  // the array's reference is ours now

    kept->removeObject(objs[4]);  // absent: ignored
    EXPECT_EQ(kept->indexOfObject(objs[4]), CC_INVALID_INDEX);
    kept->removeLastObject();
    kept->removeLastObject();
    kept->removeLastObject();  // empty: ignored
    EXPECT_EQ(kept->count(), 0u);
    EXPECT_EQ(kept->lastObject(), nullptr);
}

TEST_F(ArrayTest, InsertReplaceExchangeReverse)
{
    CCArray* arr = abc();
    // D must be retained on the way in despite the false: when the array goes it releases D, and
    // TearDown still expects one reference.
    arr->replaceObjectAtIndex(1, objs[3], false);  // the replaced element is released all the same
    EXPECT_EQ(order(arr), "ADC");
    EXPECT_EQ(objs[1]->retainCount(), 1u);

    arr->insertObject(objs[1], 0);
    // Index 4 equals the count at this point; inserting there appends.
    arr->insertObject(objs[4], 4);
    EXPECT_EQ(order(arr), "BADCE");
    arr->exchangeObject(objs[1], objs[4]);
    EXPECT_EQ(order(arr), "EADCB");
    arr->exchangeObject(objs[1], (new Probe())->autorelease());  // not both present: nothing
    EXPECT_EQ(order(arr), "EADCB");
    arr->reverseObjects();
    EXPECT_EQ(order(arr), "BCDAE");
    arr->exchangeObjectAtIndex(0, 4);
    EXPECT_EQ(order(arr), "ECDAB");
}

TEST_F(ArrayTest, RemovingArraysFirstOccurrenceOrAll)
{
    CCArray* minus = CCArray::createWithObject(objs[0]);
    auto make = [&] {
        // The null ends the argument list. A is in the array twice and retained for each place, so
        // both references have to come back.
        CCArray* arr = CCArray::create(objs[0], objs[1], objs[0], objs[2], nullptr);
        return arr;
    };
    CCArray* once = make();
    // Takes out one occurrence for each listed object, so the second A survives. The full removal
    // below drops both.
    once->removeObjectsInArray(minus);
    EXPECT_EQ(order(once), "BAC");

    CCArray* all = make();
    ccArrayFullRemoveArray(all->data, minus->data);
    EXPECT_EQ(order(all), "BC");
}

TEST_F(ArrayTest, FactoriesAndQueries)
{
    // A null first object yields no array at all, not an empty one.
    EXPECT_EQ(CCArray::create(static_cast<CCObject*>(nullptr), nullptr), nullptr);
    EXPECT_EQ(CCArray::create()->randomObject(), nullptr);
    EXPECT_EQ(CCArray::createWithCapacity(0)->capacity(), 1u);

    CCArray* arr = abc();
    // Repeated because a single draw could miss an index outside the array.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(arr->containsObject(arr->randomObject()));

    CCArray* same = CCArray::create();
    same->initWithArray(arr);
    EXPECT_EQ(order(same), "ABC");
    EXPECT_TRUE(arr->isEqualToArray(same));
    same->addObject(objs[3]);
    // Checked in both directions: comparing only the elements of the shorter array would find ABC
    // equal to ABCD.
    EXPECT_FALSE(arr->isEqualToArray(same)) << "a longer array is not equal";
    EXPECT_FALSE(same->isEqualToArray(arr)) << "a shorter array is not equal";
}

TEST_F(PoolTest, CopiesOfArraysShareNothing)
{
    CCArray* src = CCArray::create();
    src->addObject(CCString::create("one"));
    src->addObject(CCString::create("two"));
    src->addObject(CCInteger::create(3));  // no copy support: an immutable value, shared

    CCArray* copy = CCArray::createWithArray(src);
    ASSERT_EQ(copy->count(), 3u);
    for (unsigned i = 0; i < 2; ++i) {
        EXPECT_NE(copy->objectAtIndex(i), src->objectAtIndex(i));
        EXPECT_TRUE(copy->objectAtIndex(i)->isEqual(src->objectAtIndex(i)));
        // A count of 1 means the new array is the sole owner of the copied string.
        EXPECT_EQ(copy->objectAtIndex(i)->retainCount(), 1u);
    }
    EXPECT_EQ(static_cast<CCInteger*>(copy->objectAtIndex(2))->getValue(), 3);
    EXPECT_TRUE(copy->isEqualToArray(src));
}

TEST(CArray, KeepsAFreeSlotAndRemovesValues)
{
    ccCArray* arr = ccCArrayNew(0);
    EXPECT_EQ(arr->max, 1u);
    // Only the addresses are used, so the values need not be set.
    int a, b, c;
    ccCArrayAppendValue(arr, &a);
    // Unlike the object array, which may be full, this one grows as soon as the last slot is
    // taken.
    EXPECT_EQ(arr->max, 2u);
    ccCArrayAppendValue(arr, &b);
    ccCArrayInsertValueAtIndex(arr, &c, 0);  // c a b
    EXPECT_GT(arr->max, arr->num);
    ccCArrayAppendValue(arr, &a);  // c a b a
    // Only the first match goes, and the later elements keep their order.
    ccCArrayRemoveValue(arr, &a);  // c b a
    EXPECT_EQ(ccCArrayGetIndexOfValue(arr, &a), 2u);
    // The last value, a, moves into the place of c.
    ccCArrayFastRemoveValueAtIndex(arr, 0);  // a b
    EXPECT_EQ(arr->arr[0], &a);
    ccCArray* minus = ccCArrayNew(1);
    ccCArrayAppendValue(minus, &a);
    ccCArrayAppendValue(arr, &a);  // a b a
    ccCArrayFullRemoveArray(arr, minus);
    EXPECT_EQ(arr->num, 1u);
    EXPECT_EQ(arr->arr[0], &b);
    ccCArrayFree(minus);
    ccCArrayFree(arr);
}

}  // namespace
