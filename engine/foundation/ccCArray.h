#ifndef QUELLANE_ENGINE_FOUNDATION_CCCARRAY_H
#define QUELLANE_ENGINE_FOUNDATION_CCCARRAY_H

// Plain growable arrays under CCArray and the dispatchers' pending lists. ccArray holds retained objects;
// ccCArray holds raw pointer values that are not retained. Indices are not checked: callers keep them below
// the count (below or at it for insertion). Capacity grows by doubling.

namespace stage2d {

class CCObject;

// An index that reports absence.
const unsigned int CC_INVALID_INDEX = 0xFFFFFFFFu;

typedef struct _ccArray {
    unsigned int num;  // elements in use
    unsigned int max;  // slots allocated, at least 1
    CCObject** arr;    // the first num slots hold the elements, each retained once per slot
} ccArray;

ccArray* ccArrayNew(unsigned int capacity);
void ccArrayFree(ccArray*& arr);
void ccArrayDoubleCapacity(ccArray* arr);
void ccArrayEnsureExtraCapacity(ccArray* arr, unsigned int extra);
void ccArrayShrink(ccArray* arr);
unsigned int ccArrayGetIndexOfObject(ccArray* arr, CCObject* object);
bool ccArrayContainsObject(ccArray* arr, CCObject* object);
void ccArrayAppendObject(ccArray* arr, CCObject* object);
void ccArrayAppendObjectWithResize(ccArray* arr, CCObject* object);
void ccArrayAppendArray(ccArray* arr, ccArray* plusArr);
void ccArrayAppendArrayWithResize(ccArray* arr, ccArray* plusArr);
void ccArrayInsertObjectAtIndex(ccArray* arr, CCObject* object, unsigned int index);
void ccArraySwapObjectsAtIndexes(ccArray* arr, unsigned int index1, unsigned int index2);
void ccArrayRemoveAllObjects(ccArray* arr);
void ccArrayRemoveObjectAtIndex(ccArray* arr, unsigned int index, bool bReleaseObj = true);
void ccArrayFastRemoveObjectAtIndex(ccArray* arr, unsigned int index);
void ccArrayFastRemoveObject(ccArray* arr, CCObject* object);
void ccArrayRemoveObject(ccArray* arr, CCObject* object, bool bReleaseObj = true);
void ccArrayRemoveArray(ccArray* arr, ccArray* minusArr);
void ccArrayFullRemoveArray(ccArray* arr, ccArray* minusArr);

typedef struct _ccCArray {
    unsigned int num;
    unsigned int max;
    void** arr;
} ccCArray;

ccCArray* ccCArrayNew(unsigned int capacity);
void ccCArrayFree(ccCArray* arr);
void ccCArrayDoubleCapacity(ccCArray* arr);
void ccCArrayEnsureExtraCapacity(ccCArray* arr, unsigned int extra);
unsigned int ccCArrayGetIndexOfValue(ccCArray* arr, void* value);
bool ccCArrayContainsValue(ccCArray* arr, void* value);
void ccCArrayInsertValueAtIndex(ccCArray* arr, void* value, unsigned int index);
// Keeps one free slot after every append.
void ccCArrayAppendValue(ccCArray* arr, void* value);
void ccCArrayAppendValueWithResize(ccCArray* arr, void* value);
void ccCArrayAppendArray(ccCArray* arr, ccCArray* plusArr);
void ccCArrayAppendArrayWithResize(ccCArray* arr, ccCArray* plusArr);
void ccCArrayRemoveAllValues(ccCArray* arr);
void ccCArrayRemoveValueAtIndex(ccCArray* arr, unsigned int index);
void ccCArrayFastRemoveValueAtIndex(ccCArray* arr, unsigned int index);
void ccCArrayRemoveValue(ccCArray* arr, void* value);
void ccCArrayRemoveArray(ccCArray* arr, ccCArray* minusArr);
void ccCArrayFullRemoveArray(ccCArray* arr, ccCArray* minusArr);

}  // namespace stage2d

#endif
