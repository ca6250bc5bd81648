/*
 * Pins down the ordering, ownership and key rules of the dictionary, for both text and integer
 * keys. Most tests fill a pooled dictionary, change it, then compare its keys in order and the
 * reference counts of its values. Probe objects show the moment a value is destroyed, which tells
 * whether the dictionary held the last reference. The fixture's pool keeps the autoreleased
 * dictionaries and strings alive until a test drains it or teardown purges it.
 */
#include "FoundationTestSupport.h"

#include "engine/foundation/CCArray.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCString.h"

#include <string>
#include <vector>

using namespace stage2d;
using foundationtest::PoolTest;
using foundationtest::Probe;

namespace {

// Copies the keys in dictionary order into plain strings, so that a test can compare contents and
// order at once. The cast holds only for a dictionary with text keys; integer keys are CCInteger
// objects. An empty dictionary returns null from allKeys().
std::vector<std::string> textKeys(CCDictionary* dict)
{
    std::vector<std::string> keys;
    CCObject* key = nullptr;
    CCARRAY_FOREACH(dict->allKeys(), key)
    {
        keys.push_back(static_cast<CCString*>(key)->getCString());
    }
    return keys;
}

using DictionaryTest = PoolTest;

TEST_F(DictionaryTest, EmptyDictionary)
{
    CCDictionary* dict = CCDictionary::create();
    EXPECT_EQ(dict->count(), 0u);
    EXPECT_EQ(dict->objectForKey("x"), nullptr);
    EXPECT_EQ(dict->objectForKey(7), nullptr);
    EXPECT_EQ(dict->allKeys(), nullptr);
    EXPECT_EQ(dict->randomObject(), nullptr);
    EXPECT_STREQ(dict->valueForKey("x")->getCString(), "");
    dict->removeObjectForKey("x");  // nothing to remove
}

TEST_F(DictionaryTest, ReplacingAKeyMovesItLastAndReleasesTheOldObject)
{
    bool aDead = false;
    Probe* a = new Probe(&aDead);
    Probe* b = new Probe();
    Probe* c = new Probe();
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(a, "x");
    dict->setObject(b, "y");
    EXPECT_EQ(textKeys(dict), (std::vector<std::string>{"x", "y"}));
    a->release();  // the dictionary holds the only reference now

    // Setting a different object under an existing key drops the old entry and appends the new
    // one, so the order x, y becomes y, x. The dictionary held the last reference to a, so a dies
    // here.
    dict->setObject(c, "x");
    EXPECT_TRUE(aDead);
    EXPECT_EQ(textKeys(dict), (std::vector<std::string>{"y", "x"}));
    EXPECT_EQ(dict->objectForKey("x"), c);
    // One reference belongs to the test and one to the dictionary.
    EXPECT_EQ(c->retainCount(), 2u);

    dict->setObject(c, "x");  // same object again: no change
    EXPECT_EQ(dict->count(), 2u);
    EXPECT_EQ(c->retainCount(), 2u);
    b->release();
    c->release();
}

// Guards the order of steps inside setObject: the new object must be retained before the old one
// is released. Here the old value is an array holding the only reference to the new value, so
// releasing first would destroy the object about to be stored.
TEST_F(DictionaryTest, ReplacementKeptAliveOnlyByTheOldObjectSurvives)
{
    bool newDead = false;
    Probe* fresh = new Probe(&newDead);
    CCArray* old = CCArray::createWithObject(fresh);  // the only owner of `fresh`
    fresh->release();
    // Made with new, not create(), so that the drain below does not destroy the dictionary too.
    CCDictionary* dict = new CCDictionary();
    dict->setObject(old, "k");
    drain();  // `old` now lives only in the dictionary

    dict->setObject(fresh, "k");
    EXPECT_FALSE(newDead);
    EXPECT_EQ(dict->objectForKey("k"), fresh);
    // The count goes from 1 to 2 when the dictionary retains it, then back to 1 when the dying
    // array lets go.
    EXPECT_EQ(fresh->retainCount(), 1u);
    dict->release();
    EXPECT_TRUE(newDead);
}

TEST_F(DictionaryTest, ValueForKeyGivesStringsOnly)
{
    CCDictionary* dict = CCDictionary::create();
    dict->setObject(CCString::create("3.5"), "text");
    dict->setObject(CCInteger::create(3), "number");
    EXPECT_FLOAT_EQ(dict->valueForKey("text")->floatValue(), 3.5f);
    // A value that is present but not a string reads as empty text, just like a missing key; the
    // number 3 is not converted to "3".
    EXPECT_STREQ(dict->valueForKey("number")->getCString(), "");
    EXPECT_STREQ(dict->valueForKey("missing")->getCString(), "");
}

TEST_F(DictionaryTest, IntegerKeys)
{
    CCDictionary* dict = CCDictionary::create();
    CCString* neg = CCString::create("neg");
    dict->setObject(neg, -5);
    dict->setObject(CCString::create("big"), 2147483647);
    dict->setObject(CCString::create("zero"), 0);
    EXPECT_EQ(dict->objectForKey(-5), neg);
    EXPECT_STREQ(dict->valueForKey(2147483647)->getCString(), "big");
    // The first key that is set fixes the kind of key, here integers.
    EXPECT_EQ(dict->keyType(), CCDictionary::kCCDictInt);

    std::vector<int> keys;
    CCObject* key = nullptr;
    CCARRAY_FOREACH(dict->allKeys(), key)
    {
        keys.push_back(static_cast<CCInteger*>(key)->getValue());
    }
    // Keys come back in the order they were set, not sorted: 0 was added last and stays last.
    EXPECT_EQ(keys, (std::vector<int>{-5, 2147483647, 0}));
    CCArray* forNeg = dict->allKeysForObject(neg);
    ASSERT_EQ(forNeg->count(), 1u);
    EXPECT_EQ(static_cast<CCInteger*>(forNeg->objectAtIndex(0))->getValue(), -5);
    EXPECT_EQ(dict->allKeysForObject(CCString::create("neg"))->count(), 0u) << "identity, not equality";
}

TEST_F(DictionaryTest, LongTextKeysAreKeptWhole)
{
    CCDictionary* dict = CCDictionary::create();
    const std::string exact(256, 'e');
    std::string longKey(300, 'a');
    // Gives 44 'b' characters followed by 256 'a' characters. The tail is those 256 'a' characters
    // alone, so a dictionary that kept only the last 256 bytes of a key would confuse the two.
    longKey.replace(0, 44, 44, 'b');  // differs from its last 256 bytes
    const std::string tail = longKey.substr(44);
    dict->setObject(CCString::create("exact"), exact);
    dict->setObject(CCString::create("long"), longKey);

    EXPECT_STREQ(dict->valueForKey(exact)->getCString(), "exact");
    EXPECT_STREQ(dict->valueForKey(longKey)->getCString(), "long");
    // The tail was never set, so finding anything here would mean that the long key had been cut.
    EXPECT_EQ(dict->objectForKey(tail), nullptr);
    dict->setObject(CCString::create("again"), longKey);
    EXPECT_EQ(dict->count(), 2u) << "setting the same long key replaces, not adds";
    EXPECT_EQ(textKeys(dict).back(), longKey);
}

TEST_F(DictionaryTest, RemovalKeepsTheKeyKind)
{
    bool xDead = false, yDead = false;
    CCDictionary* dict = CCDictionary::create();
    Probe* x = new Probe(&xDead);
    Probe* y = new Probe(&yDead);
    dict->setObject(x, "x");
    dict->setObject(y, "y");
    dict->setObject(CCString::create("z"), "z");
    // After these two releases the dictionary is the only owner of x and y, so removing their keys
    // must destroy them.
    x->release();
    y->release();

    // The argument list ends at the null, which must stay last. The key "absent" is not in the
    // dictionary and has to be skipped without stopping the removal of "y".
    CCArray* keys = CCArray::create(CCString::create("x"), CCString::create("absent"), CCString::create("y"),
                                    nullptr);
    dict->removeObjectsForKeys(keys);
    EXPECT_TRUE(xDead);
    EXPECT_TRUE(yDead);
    EXPECT_EQ(textKeys(dict), std::vector<std::string>{"z"});

    dict->removeAllObjects();
    EXPECT_EQ(dict->count(), 0u);
    EXPECT_EQ(dict->randomObject(), nullptr);
    // Emptying the dictionary does not reset its key kind; it still counts as a text-key
    // dictionary.
    EXPECT_EQ(dict->keyType(), CCDictionary::kCCDictStr);
}

TEST_F(DictionaryTest, WalkMayRemoveTheElementItStandsOn)
{
    CCDictionary* dict = CCDictionary::create();
    for (int i = 0; i < 6; ++i)
        dict->setObject(CCInteger::create(i), i);
    CCDictElement* el = nullptr;
    // Removing the current element is allowed because the walk does not need it again to reach the
    // next one. Keys 0, 2 and 4 go during the walk, which leaves 1, 3 and 5 in their old order.
    CCDICT_FOREACH(dict, el)
    {
        if (el->getIntKey() % 2 == 0)
            dict->removeObjectForElememt(el);
    }
    std::vector<int> left;
    CCDICT_FOREACH(dict, el)
    {
        left.push_back(el->getIntKey());
    }
    EXPECT_EQ(left, (std::vector<int>{1, 3, 5}));
}

TEST_F(DictionaryTest, DeepCopySharesNoStrings)
{
    CCDictionary* src = CCDictionary::create();
    src->setObject(CCString::create("1"), "a");
    src->setObject(CCString::create("2"), "b");
    CCDictionary* copy = CCDictionary::createWithDictionary(src);
    EXPECT_EQ(textKeys(copy), (std::vector<std::string>{"a", "b"}));
    for (const char* k : {"a", "b"}) {
        // The copied values are different objects with equal content, and the copy holds the
        // single reference to each, so changing or freeing one dictionary leaves the other's
        // strings alone.
        EXPECT_NE(copy->objectForKey(k), src->objectForKey(k));
        EXPECT_TRUE(copy->objectForKey(k)->isEqual(src->objectForKey(k)));
        EXPECT_EQ(copy->objectForKey(k)->retainCount(), 1u);
    }
    // Copies a dictionary that has never had a key, so its key kind is not yet settled. The result
    // of copy() is owned by the caller and is released by hand below.
    CCDictionary* unfixed = static_cast<CCDictionary*>(CCDictionary::create()->copy());
    EXPECT_EQ(unfixed->count(), 0u);
    unfixed->release();
}

}  // namespace
