#ifndef QUELLANE_ENGINE_FOUNDATION_CCSET_H
#define QUELLANE_ENGINE_FOUNDATION_CCSET_H

#include "engine/foundation/CCObject.h"

#include <set>

namespace stage2d {

typedef std::set<CCObject*>::iterator CCSetIterator;

// An unordered collection of distinct retained objects (touches, paused targets). Iteration runs in
// ascending pointer order, which is no order of insertion or content.
class CCSet : public CCObject {
public:
    CCSet();
    // The same members, each retained once more.
    CCSet(const CCSet& rSetObject);
    ~CCSet() override;

    static CCSet* create();

    // A new set with the same members, owned by the caller.
    CCSet* copy();
    CCSet* mutableCopy();

    int count();
    // Retains the object when it was not yet a member; null is ignored.
    void addObject(CCObject* pObject);
    // Releases the object when it was a member.
    void removeObject(CCObject* pObject);
    void removeAllObjects();
    bool containsObject(CCObject* pObject);
    // The set must not change while it is walked.
    CCSetIterator begin();
    CCSetIterator end();
    // The member with the lowest pointer value, or null.
    CCObject* anyObject();

private:
    CCSet& operator=(const CCSet&) = delete;
    std::set<CCObject*>* m_pSet;
};

}  // namespace stage2d

#endif
