/*
 * Implements two growable pointer arrays over malloc and realloc: the ccArray functions retain
 * what they store and release what they drop, while the ccCArray functions copy bare pointer
 * values. Each array is a heap record pointing at a separate slot block. The plain append
 * functions write at num without checking for room first, so a caller makes room beforehand or
 * uses the WithResize forms. Removal lowers num and leaves max alone; a block gets smaller only in
 * ccArrayShrink. A failed allocation ends the process, so no function reports one.
 */
#include "engine/foundation/ccCArray.h"

#include "engine/foundation/CCObject.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace stage2d {

namespace {

[[noreturn]] void outOfMemory()
{
    std::fprintf(stderr, "ccArray: out of memory\n");
    std::abort();
}

// Callers ask for at least one slot: calloc or malloc of zero bytes may return null, which the
// test below would take for exhausted memory.
template <typename T>
T* allocSlots(unsigned int n, bool zero)
{
    void* p = zero ? std::calloc(n, sizeof(T)) : std::malloc(sizeof(T) * n);
    if (!p)
        outOfMemory();
    return static_cast<T*>(p);
}

// realloc may move the block, so the result must replace the stored pointer. Slots gained by
// growing are uninitialised, even in a ccArray.
template <typename T>
T* reallocSlots(T* old, unsigned int n)
{
    void* p = std::realloc(old, sizeof(T) * n);
    if (!p)
        outOfMemory();
    return static_cast<T*>(p);
}

}  // namespace

// ---- ccArray ----

ccArray* ccArrayNew(unsigned int capacity)
{
    // Doubling 0 stays at 0, and the loop in ccArrayEnsureExtraCapacity would never end, so max
    // starts at 1 or more.
    if (capacity == 0)
        capacity = 1;
    ccArray* arr = static_cast<ccArray*>(std::malloc(sizeof(ccArray)));
    if (!arr)
        outOfMemory();
    arr->num = 0;
    arr->max = capacity;
    arr->arr = allocSlots<CCObject*>(capacity, true);
    return arr;
}

// Takes the pointer by reference to null the caller's variable. Elements are released while the
// record and slots still exist, because a destructor may look at the array.
void ccArrayFree(ccArray*& arr)
{
    if (!arr)
        return;
    ccArrayRemoveAllObjects(arr);
    std::free(arr->arr);
    std::free(arr);
    arr = nullptr;
}

void ccArrayDoubleCapacity(ccArray* arr)
{
    arr->max *= 2;
    arr->arr = reallocSlots(arr->arr, arr->max);
}

// Doubles until the extra elements fit: num 3, max 4 and extra 6 need 9 slots, so max goes 4, 8,
// 16.
void ccArrayEnsureExtraCapacity(ccArray* arr, unsigned int extra)
{
    while (arr->max < arr->num + extra)
        ccArrayDoubleCapacity(arr);
}

void ccArrayShrink(ccArray* arr)
{
    // An empty array keeps one slot so that later doubling still works, and is left alone when it
    // has just that one. With num 3 and max 8, max becomes 3, and the next append needs room made
    // first.
    if (arr->max > arr->num && !(arr->num == 0 && arr->max == 1)) {
        arr->max = arr->num > 0 ? arr->num : 1;
        arr->arr = reallocSlots(arr->arr, arr->max);
        if (arr->num == 0)
            arr->arr[0] = nullptr;
    }
}

unsigned int ccArrayGetIndexOfObject(ccArray* arr, CCObject* object)
{
    for (unsigned int i = 0; i < arr->num; ++i) {
        if (arr->arr[i] == object)
            return i;
    }
    return CC_INVALID_INDEX;
}

bool ccArrayContainsObject(ccArray* arr, CCObject* object)
{
    return ccArrayGetIndexOfObject(arr, object) != CC_INVALID_INDEX;
}

void ccArrayAppendObject(ccArray* arr, CCObject* object)
{
    object->retain();
    arr->arr[arr->num] = object;
    arr->num++;
}

void ccArrayAppendObjectWithResize(ccArray* arr, CCObject* object)
{
    ccArrayEnsureExtraCapacity(arr, 1);
    ccArrayAppendObject(arr, object);
}

void ccArrayAppendArray(ccArray* arr, ccArray* plusArr)
{
    // Counted first: appending an array to itself must stop at its original end.
    unsigned int n = plusArr->num;
    for (unsigned int i = 0; i < n; ++i)
        ccArrayAppendObject(arr, plusArr->arr[i]);
}

void ccArrayAppendArrayWithResize(ccArray* arr, ccArray* plusArr)
{
    ccArrayEnsureExtraCapacity(arr, plusArr->num);
    ccArrayAppendArray(arr, plusArr);
}

void ccArrayInsertObjectAtIndex(ccArray* arr, CCObject* object, unsigned int index)
{
    ccArrayEnsureExtraCapacity(arr, 1);
    // Elements from index on move up one slot, and the ranges overlap, hence memmove. With num 4
    // and index 1, slots 1 to 3 move to 2 to 4; at index num nothing moves.
    unsigned int after = arr->num - index;
    if (after > 0)
        std::memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(CCObject*) * after);
    object->retain();
    arr->arr[index] = object;
    arr->num++;
}

void ccArraySwapObjectsAtIndexes(ccArray* arr, unsigned int index1, unsigned int index2)
{
    CCObject* tmp = arr->arr[index1];
    arr->arr[index1] = arr->arr[index2];
    arr->arr[index2] = tmp;
}

void ccArrayRemoveAllObjects(ccArray* arr)
{
    // The count drops before each release, so an element's destructor sees a consistent array.
    while (arr->num > 0) {
        arr->num--;
        CCObject* object = arr->arr[arr->num];
        arr->arr[arr->num] = nullptr;
        if (object)
            object->release();
    }
}

// Removals take the element out before releasing it, so a destructor that looks at the array never finds
// the dying element in it.
void ccArrayRemoveObjectAtIndex(ccArray* arr, unsigned int index, bool bReleaseObj)
{
    CCObject* object = arr->arr[index];
    arr->num--;
    unsigned int after = arr->num - index;
    if (after > 0)
        std::memmove(&arr->arr[index], &arr->arr[index + 1], sizeof(CCObject*) * after);
    arr->arr[arr->num] = nullptr;
    // With bReleaseObj false the retain that the slot held is not given back, so that reference
    // passes to the caller.
    if (bReleaseObj && object)
        object->release();
}

// Takes constant time but does not keep the order: the last element fills the gap, so A B C D
// without index 1 becomes A D C. For the last index the copy is onto itself and the slot is then
// cleared.
void ccArrayFastRemoveObjectAtIndex(ccArray* arr, unsigned int index)
{
    CCObject* object = arr->arr[index];
    unsigned int last = --arr->num;
    arr->arr[index] = arr->arr[last];
    arr->arr[last] = nullptr;
    if (object)
        object->release();
}

void ccArrayFastRemoveObject(ccArray* arr, CCObject* object)
{
    unsigned int index = ccArrayGetIndexOfObject(arr, object);
    if (index != CC_INVALID_INDEX)
        ccArrayFastRemoveObjectAtIndex(arr, index);
}

void ccArrayRemoveObject(ccArray* arr, CCObject* object, bool bReleaseObj)
{
    unsigned int index = ccArrayGetIndexOfObject(arr, object);
    if (index != CC_INVALID_INDEX)
        ccArrayRemoveObjectAtIndex(arr, index, bReleaseObj);
}

// Removes one occurrence per entry of minusArr: A B A minus A leaves B A, where
// ccArrayFullRemoveArray leaves B.
void ccArrayRemoveArray(ccArray* arr, ccArray* minusArr)
{
    for (unsigned int i = 0; i < minusArr->num; ++i)
        ccArrayRemoveObject(arr, minusArr->arr[i], true);
}

// Compacts the kept elements to the front in their order. Releases wait until num and the cleared
// tail are right, so a destructor never sees a half-compacted array. An object stored twice enters
// dropped twice, which gives back both retains.
void ccArrayFullRemoveArray(ccArray* arr, ccArray* minusArr)
{
    std::vector<CCObject*> dropped;
    unsigned int kept = 0;
    for (unsigned int i = 0; i < arr->num; ++i) {
        CCObject* object = arr->arr[i];
        if (ccArrayContainsObject(minusArr, object))
            dropped.push_back(object);
        else
            arr->arr[kept++] = object;
    }
    for (unsigned int i = kept; i < arr->num; ++i)
        arr->arr[i] = nullptr;
    arr->num = kept;
    for (CCObject* object : dropped) {
        if (object)
            object->release();
    }
}

// ---- ccCArray ----

ccCArray* ccCArrayNew(unsigned int capacity)
{
    if (capacity == 0)
        capacity = 1;
    ccCArray* arr = static_cast<ccCArray*>(std::malloc(sizeof(ccCArray)));
    if (!arr)
        outOfMemory();
    arr->num = 0;
    arr->max = capacity;
    arr->arr = allocSlots<void*>(capacity, false);
    return arr;
}

// Frees the storage only, not what the values point at. The pointer comes by value, so the
// caller's variable is unchanged.
void ccCArrayFree(ccCArray* arr)
{
    if (!arr)
        return;
    arr->num = 0;
    std::free(arr->arr);
    std::free(arr);
}

void ccCArrayDoubleCapacity(ccCArray* arr)
{
    arr->max *= 2;
    arr->arr = reallocSlots(arr->arr, arr->max);
}

void ccCArrayEnsureExtraCapacity(ccCArray* arr, unsigned int extra)
{
    while (arr->max < arr->num + extra)
        ccCArrayDoubleCapacity(arr);
}

unsigned int ccCArrayGetIndexOfValue(ccCArray* arr, void* value)
{
    for (unsigned int i = 0; i < arr->num; ++i) {
        if (arr->arr[i] == value)
            return i;
    }
    return CC_INVALID_INDEX;
}

bool ccCArrayContainsValue(ccCArray* arr, void* value)
{
    return ccCArrayGetIndexOfValue(arr, value) != CC_INVALID_INDEX;
}

void ccCArrayInsertValueAtIndex(ccCArray* arr, void* value, unsigned int index)
{
    // Keep a free slot after the insertion, as appends do; also covers a record filled without resizing.
    while (arr->num + 1 >= arr->max)
        ccCArrayDoubleCapacity(arr);
    unsigned int after = arr->num - index;
    if (after > 0)
        std::memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(void*) * after);
    arr->arr[index] = value;
    arr->num++;
}

// Writes first and grows afterwards, so it relies on slot num being free on entry. With num 3 and
// max 4 the value goes into slot 3, num becomes 4 and max doubles to 8.
void ccCArrayAppendValue(ccCArray* arr, void* value)
{
    arr->arr[arr->num] = value;
    arr->num++;
    if (arr->num >= arr->max)
        ccCArrayDoubleCapacity(arr);
}

void ccCArrayAppendValueWithResize(ccCArray* arr, void* value)
{
    ccCArrayEnsureExtraCapacity(arr, 1);
    ccCArrayAppendValue(arr, value);
}

void ccCArrayAppendArray(ccCArray* arr, ccCArray* plusArr)
{
    unsigned int n = plusArr->num;
    for (unsigned int i = 0; i < n; ++i)
        ccCArrayAppendValue(arr, plusArr->arr[i]);
}

void ccCArrayAppendArrayWithResize(ccCArray* arr, ccCArray* plusArr)
{
    ccCArrayEnsureExtraCapacity(arr, plusArr->num);
    ccCArrayAppendArray(arr, plusArr);
}

void ccCArrayRemoveAllValues(ccCArray* arr) { arr->num = 0; }

// Shifts later values down to keep the order: with num 4 and index 1, last is 3, and slots 2 and 3
// are copied to 1 and 2.
void ccCArrayRemoveValueAtIndex(ccCArray* arr, unsigned int index)
{
    for (unsigned int last = --arr->num; index < last; ++index)
        arr->arr[index] = arr->arr[index + 1];
}

void ccCArrayFastRemoveValueAtIndex(ccCArray* arr, unsigned int index)
{
    unsigned int last = --arr->num;
    arr->arr[index] = arr->arr[last];
}

void ccCArrayRemoveValue(ccCArray* arr, void* value)
{
    unsigned int index = ccCArrayGetIndexOfValue(arr, value);
    if (index != CC_INVALID_INDEX)
        ccCArrayRemoveValueAtIndex(arr, index);
}

void ccCArrayRemoveArray(ccCArray* arr, ccCArray* minusArr)
{
    for (unsigned int i = 0; i < minusArr->num; ++i)
        ccCArrayRemoveValue(arr, minusArr->arr[i]);
}

// Filters in place: kept never passes i, so a value is written only to a slot that has already
// been read.
void ccCArrayFullRemoveArray(ccCArray* arr, ccCArray* minusArr)
{
    unsigned int kept = 0;
    for (unsigned int i = 0; i < arr->num; ++i) {
        if (!ccCArrayContainsValue(minusArr, arr->arr[i]))
            arr->arr[kept++] = arr->arr[i];
    }
    arr->num = kept;
}

}  // namespace stage2d
