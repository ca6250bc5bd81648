#ifndef QUELLANE_ENGINE_FOUNDATION_CCARRAY_H
#define QUELLANE_ENGINE_FOUNDATION_CCARRAY_H

#include "engine/foundation/CCObject.h"
#include "engine/foundation/ccCArray.h"

namespace stage2d {

// The engine's ordered container of retained objects. Its record is public: engine code walks `data`
// directly and calls the ccArray functions on it. Elements are never null. Indices are checked only by
// assertions; callers keep them in range.
class CCArray : public CCObject {
public:
    CCArray();
    explicit CCArray(unsigned int capacity);
    ~CCArray() override;

    static CCArray* create();
    // The objects up to the first null argument; null (and nothing made) when the first is null.
    static CCArray* create(CCObject* pObject, ...);
    static CCArray* createWithObject(CCObject* pObject);
    static CCArray* createWithCapacity(unsigned int capacity);
    // A copy of the other array (copies of its elements), autoreleased.
    static CCArray* createWithArray(CCArray* otherArray);
    // A property-list array read through the file utilities, autoreleased.
    static CCArray* createWithContentsOfFile(const char* pFileName);
    // The same, owned by the caller and not autoreleased, so a thread without a pool may call it.
    static CCArray* createWithContentsOfFileThreadSafe(const char* pFileName);

    bool init();
    bool initWithObject(CCObject* pObject);
    bool initWithObjects(CCObject* pObject, ...);
    bool initWithCapacity(unsigned int capacity);
    bool initWithArray(CCArray* otherArray);

    unsigned int count() const;
    unsigned int capacity() const;
    unsigned int indexOfObject(CCObject* object) const;  // CC_INVALID_INDEX when absent
    CCObject* objectAtIndex(unsigned int index);
    CCObject* lastObject();  // null when empty
    CCObject* randomObject();  // null when empty
    bool containsObject(CCObject* object) const;
    // Element-wise isEqual; arrays of different counts are not equal.
    bool isEqualToArray(CCArray* pOtherArray);

    void addObject(CCObject* object);
    void addObjectsFromArray(CCArray* otherArray);
    void insertObject(CCObject* object, unsigned int index);
    void removeLastObject(bool bReleaseObj = true);  // nothing when empty
    void removeObject(CCObject* object, bool bReleaseObj = true);
    void removeObjectAtIndex(unsigned int index, bool bReleaseObj = true);
    void removeObjectsInArray(CCArray* otherArray);
    void removeAllObjects();
    void fastRemoveObject(CCObject* object);
    void fastRemoveObjectAtIndex(unsigned int index);
    void exchangeObject(CCObject* object1, CCObject* object2);
    void exchangeObjectAtIndex(unsigned int index1, unsigned int index2);
    // The replaced element is always released.
    void replaceObjectAtIndex(unsigned int uIndex, CCObject* pObject, bool bReleaseObject = true);
    void reverseObjects();
    void reduceMemoryFootprint();

    // A new array holding a copy of each element (elements without copy support are shared: they are
    // immutable values). The caller owns it.
    CCObject* copyWithZone(CCZone* pZone) override;

    ccArray* data;
};

// Walks an array in place from the first element, stopping at the first null slot. The array must not
// change during the walk; walk a copy when it may.
#define CCARRAY_FOREACH(__array__, __object__)                                                              \
    for (stage2d::CCObject **__arr__ = ((__array__) && (__array__)->data->num > 0) ? (__array__)->data->arr \
                                                                                  : nullptr,                \
                           **__end__ = __arr__ ? __arr__ + (__array__)->data->num : nullptr;                \
         __arr__ && __arr__ < __end__ && (((__object__) = *__arr__) != nullptr); ++__arr__)

#define CCARRAY_FOREACH_REVERSE(__array__, __object__)                                                     \
    for (stage2d::CCObject **__arr__ = ((__array__) && (__array__)->data->num > 0)                           \
                                           ? (__array__)->data->arr + (__array__)->data->num - 1            \
                                           : nullptr,                                                       \
                           **__end__ = __arr__ ? (__array__)->data->arr : nullptr;                          \
         __arr__ && __arr__ >= __end__ && (((__object__) = *__arr__) != nullptr); --__arr__)

}  // namespace stage2d

#endif
