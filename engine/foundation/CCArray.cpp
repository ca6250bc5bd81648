/*
 * Keeps an ordered list of reference-counted objects by passing its work to the ccArray functions,
 * which act on the record in data. Both constructors make that record and the initialisers replace
 * it, so the other methods use data without a null check. The create methods defined here return
 * autoreleased arrays, which a caller must retain to keep beyond the pool's next drain, while
 * copyWithZone returns one the caller owns.
 */
#include "engine/foundation/CCArray.h"

#include <cassert>
#include <cstdarg>
#include <cstdlib>

namespace stage2d {

// The pointer has to be null before init runs, because initWithCapacity first frees whatever
// record it finds there.
CCArray::CCArray() : data(nullptr) { init(); }

CCArray::CCArray(unsigned int capacity) : data(nullptr) { initWithCapacity(capacity); }

CCArray::~CCArray() { ccArrayFree(data); }

CCArray* CCArray::create()
{
    CCArray* array = new CCArray();
    array->autorelease();
    return array;
}

CCArray* CCArray::create(CCObject* pObject, ...)
{
    if (!pObject)
        return nullptr;
    CCArray* array = new CCArray();
    va_list args;
    va_start(args, pObject);
    // The argument list must end with a null object pointer; without it va_arg would read past the
    // last argument.
    for (CCObject* item = pObject; item; item = va_arg(args, CCObject*))
        array->addObject(item);
    va_end(args);
    array->autorelease();
    return array;
}

CCArray* CCArray::createWithObject(CCObject* pObject)
{
    CCArray* array = new CCArray();
    array->initWithObject(pObject);
    array->autorelease();
    return array;
}

CCArray* CCArray::createWithCapacity(unsigned int capacity)
{
    CCArray* array = new CCArray(capacity);
    array->autorelease();
    return array;
}

CCArray* CCArray::createWithArray(CCArray* otherArray)
{
    // The copy arrives owned by this function, and autorelease passes that ownership to the pool.
    CCArray* array = static_cast<CCArray*>(otherArray->copy());
    array->autorelease();
    return array;
}

bool CCArray::init() { return initWithCapacity(1); }

// May be called again on an array in use: the old record and its contents are dropped and an empty
// one takes their place.
bool CCArray::initWithCapacity(unsigned int capacity)
{
    ccArrayFree(data);
    data = ccArrayNew(capacity);
    return true;
}

bool CCArray::initWithObject(CCObject* pObject)
{
    initWithCapacity(1);
    addObject(pObject);
    return true;
}

bool CCArray::initWithObjects(CCObject* pObject, ...)
{
    // The record is replaced before the null check, so a call that returns false still leaves a
    // usable, empty array.
    initWithCapacity(1);
    if (!pObject)
        return false;
    va_list args;
    va_start(args, pObject);
    for (CCObject* item = pObject; item; item = va_arg(args, CCObject*))
        addObject(item);
    va_end(args);
    return true;
}

bool CCArray::initWithArray(CCArray* otherArray)
{
    // Retain the other's elements before freeing our own, in case they are the same objects (or the same
    // array).
    ccArray* fresh = ccArrayNew(otherArray->count());
    // The fresh record was made for exactly this count, so the append that does not resize has the
    // room it needs.
    ccArrayAppendArray(fresh, otherArray->data);
    ccArrayFree(data);
    data = fresh;
    return true;
}

unsigned int CCArray::count() const { return data->num; }

unsigned int CCArray::capacity() const { return data->max; }

unsigned int CCArray::indexOfObject(CCObject* object) const { return ccArrayGetIndexOfObject(data, object); }

// The pointer is returned without an extra retain; a caller that needs the object after its
// removal from the array must retain it first.
CCObject* CCArray::objectAtIndex(unsigned int index)
{
    assert(index < data->num && "CCArray::objectAtIndex: index out of range");
    return data->arr[index];
}

CCObject* CCArray::lastObject() { return data->num > 0 ? data->arr[data->num - 1] : nullptr; }

CCObject* CCArray::randomObject()
{
    if (data->num == 0)
        return nullptr;
    float r = static_cast<float>(std::rand()) / 2147483648.0f;
    if (r == 1.0f)  // the largest rand() rounds up to 1 in float
        r = 0.0f;
    // Scales r from [0, 1) to a position: with 5 elements, r = 0.5 gives 2.5 and so index 2. The
    // check after it keeps the index in range should float rounding bring the product up to the
    // count.
    unsigned int index = static_cast<unsigned int>(static_cast<float>(data->num) * r);
    if (index >= data->num)
        index = data->num - 1;
    return data->arr[index];
}

bool CCArray::containsObject(CCObject* object) const { return ccArrayContainsObject(data, object); }

bool CCArray::isEqualToArray(CCArray* pOtherArray)
{
    // Comparing the counts first keeps every index of the loop valid in both arrays. Order
    // matters, since elements are compared position by position.
    if (!pOtherArray || pOtherArray->count() != count())
        return false;
    for (unsigned int i = 0; i < count(); ++i) {
        if (!objectAtIndex(i)->isEqual(pOtherArray->objectAtIndex(i)))
            return false;
    }
    return true;
}

void CCArray::addObject(CCObject* object)
{
    assert(object && "CCArray::addObject: null object");
    ccArrayAppendObjectWithResize(data, object);
}

void CCArray::addObjectsFromArray(CCArray* otherArray) { ccArrayAppendArrayWithResize(data, otherArray->data); }

void CCArray::insertObject(CCObject* object, unsigned int index)
{
    // An index equal to the count is allowed and puts the object at the end.
    assert(object && index <= data->num && "CCArray::insertObject: null object or index out of range");
    ccArrayInsertObjectAtIndex(data, object, index);
}

void CCArray::removeLastObject(bool bReleaseObj)
{
    if (data->num > 0)
        ccArrayRemoveObjectAtIndex(data, data->num - 1, bReleaseObj);
}

void CCArray::removeObject(CCObject* object, bool bReleaseObj) { ccArrayRemoveObject(data, object, bReleaseObj); }

void CCArray::removeObjectAtIndex(unsigned int index, bool bReleaseObj)
{
    assert(index < data->num && "CCArray::removeObjectAtIndex: index out of range");
    ccArrayRemoveObjectAtIndex(data, index, bReleaseObj);
}

void CCArray::removeObjectsInArray(CCArray* otherArray) { ccArrayRemoveArray(data, otherArray->data); }

void CCArray::removeAllObjects() { ccArrayRemoveAllObjects(data); }

void CCArray::fastRemoveObject(CCObject* object) { ccArrayFastRemoveObject(data, object); }

void CCArray::fastRemoveObjectAtIndex(unsigned int index)
{
    assert(index < data->num && "CCArray::fastRemoveObjectAtIndex: index out of range");
    ccArrayFastRemoveObjectAtIndex(data, index);
}

// Both objects are looked up before anything moves, so if either is absent the array stays as it
// was.
void CCArray::exchangeObject(CCObject* object1, CCObject* object2)
{
    unsigned int index1 = ccArrayGetIndexOfObject(data, object1);
    unsigned int index2 = ccArrayGetIndexOfObject(data, object2);
    if (index1 == CC_INVALID_INDEX || index2 == CC_INVALID_INDEX)
        return;
    ccArraySwapObjectsAtIndexes(data, index1, index2);
}

void CCArray::exchangeObjectAtIndex(unsigned int index1, unsigned int index2)
{
    assert(index1 < data->num && index2 < data->num && "CCArray::exchangeObjectAtIndex: index out of range");
    ccArraySwapObjectsAtIndexes(data, index1, index2);
}

// Inserts before it removes, so the new object is held before the old one is let go, and replacing
// an element with itself does not destroy it. Putting X at index 1 of A, B, C gives A, X, B, C,
// and removing index 2 leaves A, X, C. The unnamed flag has no effect.
void CCArray::replaceObjectAtIndex(unsigned int uIndex, CCObject* pObject, bool)
{
    assert(uIndex < data->num && "CCArray::replaceObjectAtIndex: index out of range");
    ccArrayInsertObjectAtIndex(data, pObject, uIndex);
    ccArrayRemoveObjectAtIndex(data, uIndex + 1, true);
}

void CCArray::reverseObjects()
{
    if (data->num < 2)
        return;
    // Swaps pairs from the ends inward: with 5 elements half is 2, so 0 and 4 then 1 and 3 change
    // places and the middle one stays.
    unsigned int half = data->num / 2;
    for (unsigned int i = 0; i < half; ++i)
        ccArraySwapObjectsAtIndexes(data, i, data->num - 1 - i);
}

void CCArray::reduceMemoryFootprint() { ccArrayShrink(data); }

// Elements are copied through their own copy(), so nested arrays are copied as well. An element
// whose copy() returns null is added itself and shared by both arrays. The capacity is at least 1,
// even for an empty source.
CCObject* CCArray::copyWithZone(CCZone*)
{
    CCArray* array = new CCArray(data->num > 0 ? data->num : 1);
    for (unsigned int i = 0; i < data->num && data->arr[i]; ++i) {
        CCObject* element = data->arr[i];
        CCObject* copied = element->copy();
        if (copied) {
            array->addObject(copied);
            // The copy came with one reference and addObject took another; releasing the first
            // leaves the new array as its holder.
            copied->release();
        } else {
            array->addObject(element);
        }
    }
    return array;
}

}  // namespace stage2d
