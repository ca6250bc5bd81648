/*
 * Implements a set of distinct object pointers that holds one reference on each member, compiled
 * only when the foundation layer has no CCSet header. Adding retains and removing releases, each
 * only when membership really changes, so duplicate adds and removals of absent objects leave the
 * reference counts balanced.
 */
#include "engine/scene/CCSetSeam.h"

#if !__has_include("engine/foundation/CCSet.h")
#include "engine/foundation/CCAutoreleasePool.h"

namespace stage2d {

CCSet::CCSet() : m_pSet(new std::set<CCObject*>()) {}

CCSet::CCSet(const CCSet& other) : CCObject(), m_pSet(new std::set<CCObject*>(*other.m_pSet)) {
    for (CCObject* object : *m_pSet) object->retain();
}

CCSet::~CCSet() {
    removeAllObjects();
    delete m_pSet;
}

CCSet* CCSet::create() {
    CCSet* set = new CCSet();
    set->autorelease();
    return set;
}

CCSet* CCSet::copy() {
    return new CCSet(*this);
}

CCSet* CCSet::mutableCopy() {
    return copy();
}

int CCSet::count() {
    return static_cast<int>(m_pSet->size());
}

void CCSet::addObject(CCObject* object) {
    if (object && m_pSet->insert(object).second) object->retain();
}

void CCSet::removeObject(CCObject* object) {
    if (m_pSet->erase(object) != 0) object->release();
}

void CCSet::removeAllObjects() {
    // The members move to a local set first, so a destructor run by release() finds this set
    // already empty instead of altering the one being iterated.
    std::set<CCObject*> members;
    members.swap(*m_pSet);
    for (CCObject* object : members) object->release();
}

bool CCSet::containsObject(CCObject* object) {
    return m_pSet->count(object) != 0;
}

std::set<CCObject*>::iterator CCSet::begin() {
    return m_pSet->begin();
}

std::set<CCObject*>::iterator CCSet::end() {
    return m_pSet->end();
}

CCObject* CCSet::anyObject() {
    return m_pSet->empty() ? nullptr : *m_pSet->begin();
}

}  // namespace stage2d
#endif
