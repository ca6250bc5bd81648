/*
 * Keeps each entry in two structures at once: a doubly linked list that fixes the order of walks,
 * and one of two hash indexes, chosen by key kind, that finds an element by its key. Both
 * setObject overloads go through setObjectOfKind, which settles the kind and then adds or
 * replaces; removals end in removeObjectForElememt, which takes the element out of list and index
 * together. The dictionary holds one reference per entry, taken in setObjectUnSafe and given back
 * on removal.
 */
#include "engine/foundation/CCDictionary.h"

#include "engine/foundation/CCArray.h"
#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCString.h"

#include <cassert>

namespace stage2d {

// Elements and the integer index store int32_t while the interface takes int, so the conversions
// below lose nothing only at this size.
static_assert(sizeof(int) == 4, "integer keys are 32-bit");

CCDictElement::CCDictElement(const std::string& key, CCObject* pObject)
    : m_strKey(key), m_iKey(0), m_pObject(pObject), m_pPrev(nullptr), m_pNext(nullptr)
{
}

CCDictElement::CCDictElement(int iKey, CCObject* pObject)
    : m_iKey(iKey), m_pObject(pObject), m_pPrev(nullptr), m_pNext(nullptr)
{
}

CCDictionary::CCDictionary() : m_pElements(nullptr), m_pLast(nullptr), m_eDictType(kCCDictUnknown) {}

CCDictionary::~CCDictionary() { removeAllObjects(); }

CCDictionary* CCDictionary::create()
{
    CCDictionary* dict = new CCDictionary();
    dict->autorelease();
    return dict;
}

CCDictionary* CCDictionary::createWithDictionary(CCDictionary* srcDict)
{
    // copy() hands over a reference of its own, which autorelease passes on to the pool. The
    // source must not be null.
    CCDictionary* dict = static_cast<CCDictionary*>(srcDict->copy());
    dict->autorelease();
    return dict;
}

unsigned int CCDictionary::count() const
{
    // Before the first setObject the kind is unknown and the text index is read; it is still
    // empty, so the count is 0.
    return static_cast<unsigned int>(m_eDictType == kCCDictInt ? m_intIndex.size() : m_strIndex.size());
}

void CCDictionary::link(CCDictElement* element)
{
    element->m_pPrev = m_pLast;
    element->m_pNext = nullptr;
    if (m_pLast)
        m_pLast->m_pNext = element;
    else
        m_pElements = element;
    m_pLast = element;
}

void CCDictionary::unlink(CCDictElement* element)
{
    // With a, b, c linked, taking out b joins a and c; taking out a moves m_pElements to b, and
    // taking out c moves m_pLast to b.
    if (element->m_pPrev)
        element->m_pPrev->m_pNext = element->m_pNext;
    else
        m_pElements = element->m_pNext;
    if (element->m_pNext)
        element->m_pNext->m_pPrev = element->m_pPrev;
    else
        m_pLast = element->m_pPrev;
    element->m_pPrev = element->m_pNext = nullptr;
}

CCDictElement* CCDictionary::find(const std::string& key) const
{
    auto it = m_strIndex.find(key);
    return it == m_strIndex.end() ? nullptr : it->second;
}

CCDictElement* CCDictionary::find(int key) const
{
    auto it = m_intIndex.find(static_cast<int32_t>(key));
    return it == m_intIndex.end() ? nullptr : it->second;
}

CCArray* CCDictionary::keysOf(CCObject* onlyObject)
{
    CCArray* keys = CCArray::createWithCapacity(count());
    for (CCDictElement* e = m_pElements; e; e = e->m_pNext) {
        // Objects are compared by address, not by content; a null onlyObject turns the filter off.
        if (onlyObject && e->m_pObject != onlyObject)
            continue;
        CCObject* key = m_eDictType == kCCDictStr ? static_cast<CCObject*>(new CCString(e->m_strKey))
                                                  : static_cast<CCObject*>(new CCInteger(e->m_iKey));
        keys->addObject(key);
        key->release();
    }
    return keys;
}

CCArray* CCDictionary::allKeys()
{
    if (count() == 0)
        return nullptr;
    return keysOf(nullptr);
}

CCArray* CCDictionary::allKeysForObject(CCObject* object)
{
    if (count() == 0)
        return nullptr;
    CCArray* keys = keysOf(object);
    return keys;
}

CCObject* CCDictionary::objectForKey(const std::string& key)
{
    if (m_eDictType == kCCDictUnknown)
        return nullptr;
    // Where NDEBUG removes the assert, the lookup runs on the text index, which stays empty in an
    // integer-keyed dictionary, and gives null.
    assert(m_eDictType == kCCDictStr && "CCDictionary: text key used on an integer-keyed dictionary");
    CCDictElement* e = find(key);
    return e ? e->m_pObject : nullptr;
}

CCObject* CCDictionary::objectForKey(int key)
{
    if (m_eDictType == kCCDictUnknown)
        return nullptr;
    assert(m_eDictType == kCCDictInt && "CCDictionary: integer key used on a text-keyed dictionary");
    CCDictElement* e = find(key);
    return e ? e->m_pObject : nullptr;
}

const CCString* CCDictionary::valueForKey(const std::string& key)
{
    // dynamic_cast gives null for a null pointer too, so a missing key and an object of another
    // class take the same way out.
    if (CCString* s = dynamic_cast<CCString*>(objectForKey(key)))
        return s;
    return CCString::create("");
}

const CCString* CCDictionary::valueForKey(int key)
{
    if (CCString* s = dynamic_cast<CCString*>(objectForKey(key)))
        return s;
    return CCString::create("");
}

template <typename Key>
void CCDictionary::setObjectOfKind(CCObject* pObject, const Key& key, CCDictType kind)
{
    assert(pObject && "CCDictionary::setObject: null object");
    if (m_eDictType == kCCDictUnknown)
        m_eDictType = kind;
    assert(m_eDictType == kind && "CCDictionary: key of the other kind than the dictionary's");
    // Setting the object already stored under the key changes nothing, its place included. With
    // keys a, b, c, a different object for a gives the order b, c, a.
    CCDictElement* e = find(key);
    if (!e) {
        setObjectUnSafe(pObject, key);
    } else if (e->m_pObject != pObject) {
        // The old object stays alive until the new element holds its object: the new one may be kept alive
        // only by the old.
        CCObject* old = e->m_pObject;
        old->retain();
        removeObjectForElememt(e);
        setObjectUnSafe(pObject, key);
        old->release();
    }
}

void CCDictionary::setObject(CCObject* pObject, const std::string& key)
{
    setObjectOfKind(pObject, key, kCCDictStr);
}

void CCDictionary::setObject(CCObject* pObject, int key) { setObjectOfKind(pObject, key, kCCDictInt); }

void CCDictionary::setObjectUnSafe(CCObject* pObject, const std::string& key)
{
    pObject->retain();
    CCDictElement* e = new CCDictElement(key, pObject);
    // emplace leaves an existing entry alone, so if the key were present the new element would be
    // in the list but not in the index; setObjectOfKind removes the old one first.
    m_strIndex.emplace(key, e);
    link(e);
}

void CCDictionary::setObjectUnSafe(CCObject* pObject, int key)
{
    pObject->retain();
    CCDictElement* e = new CCDictElement(key, pObject);
    m_intIndex.emplace(static_cast<int32_t>(key), e);
    link(e);
}

void CCDictionary::removeObjectForKey(const std::string& key)
{
    if (m_eDictType == kCCDictUnknown)
        return;
    assert(m_eDictType == kCCDictStr && "CCDictionary: text key used on an integer-keyed dictionary");
    removeObjectForElememt(find(key));
}

void CCDictionary::removeObjectForKey(int key)
{
    if (m_eDictType == kCCDictUnknown)
        return;
    assert(m_eDictType == kCCDictInt && "CCDictionary: integer key used on a text-keyed dictionary");
    removeObjectForElememt(find(key));
}

void CCDictionary::removeObjectsForKeys(CCArray* pKeyArray)
{
    if (!pKeyArray || pKeyArray->count() == 0)
        return;
    CCObject* key = nullptr;
    CCARRAY_FOREACH(pKeyArray, key)
    {
        if (CCString* s = dynamic_cast<CCString*>(key))
            removeObjectForKey(s->m_sString);
    }
}

void CCDictionary::removeObjectForElememt(CCDictElement* pElement)
{
    if (!pElement)
        return;
    // Out of the table before the release, so the object's destructor finds a consistent dictionary.
    unlink(pElement);
    // The index is erased by the element's own key, so this has to come before the delete. The key
    // kind stays fixed even when the last entry goes.
    if (m_eDictType == kCCDictInt)
        m_intIndex.erase(pElement->m_iKey);
    else
        m_strIndex.erase(pElement->m_strKey);
    CCObject* object = pElement->m_pObject;
    delete pElement;
    object->release();
}

void CCDictionary::removeAllObjects()
{
    // Taking the head anew on each pass also covers entries that an object's destructor adds or
    // removes during its release.
    while (m_pElements)
        removeObjectForElememt(m_pElements);
}

CCObject* CCDictionary::randomObject()
{
    if (m_eDictType == kCCDictUnknown || count() == 0)
        return nullptr;
    CCObject* key = allKeys()->randomObject();
    // The casts rely on keysOf making CCInteger keys for the integer kind and CCString keys for
    // the text kind.
    if (m_eDictType == kCCDictInt)
        return objectForKey(static_cast<CCInteger*>(key)->getValue());
    return objectForKey(static_cast<CCString*>(key)->m_sString);
}

CCObject* CCDictionary::copyWithZone(CCZone*)
{
    CCDictionary* dict = new CCDictionary();
    for (CCDictElement* e = m_pElements; e; e = e->m_pNext) {
        // Values without copy support (the immutable number objects) are shared rather than dropped.
        CCObject* copied = e->m_pObject->copy();
        CCObject* value = copied ? copied : e->m_pObject;
        if (m_eDictType == kCCDictInt)
            dict->setObject(value, e->m_iKey);
        else
            dict->setObject(value, e->m_strKey);
        // setObject took its own reference, so the one from copy() is given back; a shared value
        // has none to give back.
        if (copied)
            copied->release();
    }
    return dict;
}

}  // namespace stage2d
