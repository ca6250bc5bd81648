/*
 * A collection that holds one reference for each distinct object pointer. The results of the
 * std::set insert and erase decide whether retain or release runs, so adding a member twice or
 * removing a stranger leaves the counts alone.
 */
#include "engine/foundation/CCSet.h"

namespace stage2d {

CCSet::CCSet() : m_pSet(new std::set<CCObject*>()) {}

// The base is default-constructed, so the copy gets its own id and a reference count of 1 instead
// of the source's.
CCSet::CCSet(const CCSet& rSetObject) : CCObject(), m_pSet(new std::set<CCObject*>(*rSetObject.m_pSet))
{
    for (CCObject* object : *m_pSet)
        object->retain();
}

CCSet::~CCSet()
{
    removeAllObjects();
    delete m_pSet;
}

CCSet* CCSet::create()
{
    CCSet* set = new CCSet();
    set->autorelease();
    return set;
}

CCSet* CCSet::copy() { return new CCSet(*this); }

CCSet* CCSet::mutableCopy() { return copy(); }

int CCSet::count() { return static_cast<int>(m_pSet->size()); }

void CCSet::addObject(CCObject* pObject)
{
    if (pObject && m_pSet->insert(pObject).second)
        pObject->retain();
}

void CCSet::removeObject(CCObject* pObject)
{
    // Erased before the release, which may delete the object: its destructor then no longer finds
    // it listed.
    if (m_pSet->erase(pObject) > 0)
        pObject->release();
}

void CCSet::removeAllObjects()
{
    // Emptied first: a member's destructor must not find itself (or the others) still listed.
    std::set<CCObject*> members;
    members.swap(*m_pSet);
    for (CCObject* object : members)
        object->release();
}

bool CCSet::containsObject(CCObject* pObject) { return m_pSet->count(pObject) > 0; }

CCSetIterator CCSet::begin() { return m_pSet->begin(); }

CCSetIterator CCSet::end() { return m_pSet->end(); }

CCObject* CCSet::anyObject() { return m_pSet->empty() ? nullptr : *m_pSet->begin(); }

}  // namespace stage2d
