#ifndef QUELLANE_ENGINE_FOUNDATION_CCDICTIONARY_H
#define QUELLANE_ENGINE_FOUNDATION_CCDICTIONARY_H

#include "engine/foundation/CCObject.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace stage2d {

class CCArray;
class CCDictionary;
class CCString;

// One entry of a dictionary: a text key or a 32-bit integer key, and the retained object. Made and destroyed
// only by the dictionary.
class CCDictElement {
public:
    const char* getStrKey() const { return m_strKey.c_str(); }
    const std::string& getStrKeyString() const { return m_strKey; }
    int getIntKey() const { return m_iKey; }
    CCObject* getObject() const { return m_pObject; }
    // The next element in insertion order, or null.
    CCDictElement* next() const { return m_pNext; }

private:
    friend class CCDictionary;
    CCDictElement(const std::string& key, CCObject* pObject);
    CCDictElement(int iKey, CCObject* pObject);

    std::string m_strKey;  // the whole key, however long; empty for integer keys
    int32_t m_iKey;        // 0 for text keys
    CCObject* m_pObject;
    CCDictElement* m_pPrev;
    CCDictElement* m_pNext;
};

// The engine's hash map from keys to retained objects. Its key kind (text or integer) is fixed by the first
// setObject and never changes; using the other kind's operations afterwards is a programming error.
// Elements keep insertion order; replacing the object under a key moves the key last.
class CCDictionary : public CCObject {
public:
    enum CCDictType { kCCDictUnknown = 0, kCCDictStr = 1, kCCDictInt = 2 };

    CCDictionary();
    ~CCDictionary() override;

    static CCDictionary* create();
    // A deep copy of the other dictionary, autoreleased.
    static CCDictionary* createWithDictionary(CCDictionary* srcDict);
    // A property-list dictionary read through the file utilities (always a dictionary), autoreleased.
    static CCDictionary* createWithContentsOfFile(const char* pFileName);
    // The same, owned by the caller and not autoreleased, so a thread without a pool may call it.
    static CCDictionary* createWithContentsOfFileThreadSafe(const char* pFileName);

    unsigned int count() const;
    // New CCStrings (text kind) or CCIntegers (integer kind) in insertion order; null when empty.
    CCArray* allKeys();
    // The keys whose object is this very pointer; null when the dictionary is empty.
    CCArray* allKeysForObject(CCObject* object);

    CCObject* objectForKey(const std::string& key);
    CCObject* objectForKey(int key);
    // The stored CCString, or a new empty one for a missing key or an object of another class.
    const CCString* valueForKey(const std::string& key);
    const CCString* valueForKey(int key);

    void setObject(CCObject* pObject, const std::string& key);
    void setObject(CCObject* pObject, int key);
    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(int key);
    // Removes the text keys held as CCStrings in the array.
    void removeObjectsForKeys(CCArray* pKeyArray);
    void removeObjectForElememt(CCDictElement* pElement);
    void removeAllObjects();
    CCObject* randomObject();

    CCObject* copyWithZone(CCZone* pZone) override;

    // The first element in insertion order (null when empty); walk with CCDICT_FOREACH.
    CCDictElement* firstElement() const { return m_pElements; }
    CCDictType keyType() const { return m_eDictType; }

private:
    // setObject for either key kind: fixes the kind on first use, replaces an existing key's object.
    template <typename Key>
    void setObjectOfKind(CCObject* pObject, const Key& key, CCDictType kind);
    // Add a new element at the end of the order; the key must not be present.
    void setObjectUnSafe(CCObject* pObject, const std::string& key);
    void setObjectUnSafe(CCObject* pObject, int key);
    void link(CCDictElement* element);
    void unlink(CCDictElement* element);
    CCDictElement* find(const std::string& key) const;
    CCDictElement* find(int key) const;
    CCArray* keysOf(CCObject* onlyObject);

    CCDictElement* m_pElements;  // first in insertion order
    CCDictElement* m_pLast;
    CCDictType m_eDictType;
    std::unordered_map<std::string, CCDictElement*> m_strIndex;
    std::unordered_map<int32_t, CCDictElement*> m_intIndex;
};

// Walks a dictionary's elements in insertion order; the body may remove the element it stands on.
#define CCDICT_FOREACH(__dict__, __el__)                                                                   \
    for (stage2d::CCDictElement* __next__ =                                                                  \
             ((__el__) = (__dict__) ? (__dict__)->firstElement() : nullptr) ? (__el__)->next() : nullptr;  \
         (__el__) != nullptr; (__el__) = __next__, __next__ = (__el__) ? (__el__)->next() : nullptr)

}  // namespace stage2d

#endif
