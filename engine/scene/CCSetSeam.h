// The engine's set of distinct retained objects, for as long as the foundation layer does not provide it.
#ifndef QUELLANE_ENGINE_SCENE_CCSETSEAM_H
#define QUELLANE_ENGINE_SCENE_CCSETSEAM_H

#if __has_include("engine/foundation/CCSet.h")
#include "engine/foundation/CCSet.h"
#else
#include <set>

#include "engine/foundation/CCObject.h"

namespace stage2d {

// Members are distinct pointers, each retained once, iterated in ascending pointer order.
class CCSet : public CCObject {
public:
    CCSet();
    CCSet(const CCSet& other);
    ~CCSet() override;
    CCSet& operator=(const CCSet&) = delete;

    static CCSet* create();
    // A new set with the same members, each retained once more; the caller owns it.
    CCSet* copy();
    CCSet* mutableCopy();
    int count();
    void addObject(CCObject* object);
    void removeObject(CCObject* object);
    void removeAllObjects();
    bool containsObject(CCObject* object);
    std::set<CCObject*>::iterator begin();
    std::set<CCObject*>::iterator end();
    CCObject* anyObject();

private:
    std::set<CCObject*>* m_pSet;
};

}  // namespace stage2d
#endif

#endif
