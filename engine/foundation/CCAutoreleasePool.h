#ifndef QUELLANE_ENGINE_FOUNDATION_CCAUTORELEASEPOOL_H
#define QUELLANE_ENGINE_FOUNDATION_CCAUTORELEASEPOOL_H

#include "engine/foundation/CCObject.h"

namespace stage2d {

class CCArray;

// Deferred release: one entry (and one reference) per pending autorelease; an object autoreleased three times
// stands in the pool three times.
class CCAutoreleasePool : public CCObject {
public:
    CCAutoreleasePool();
    ~CCAutoreleasePool() override;

    // Takes over the caller's reference: the reference count is unchanged.
    void addObject(CCObject* pObject);
    // Takes up to `limit` entries of the object out of this pool without releasing them; returns how many
    // were taken.
    unsigned int removeObject(CCObject* pObject, unsigned int limit);
    // Lowers every entry's autorelease count, then releases the entries, last first.
    void clear();
    unsigned int pendingCount() const;

private:
    CCArray* m_pManagedObjectArray;
};

// The process-wide stack of pools. Main thread only: the director pushes the first pool and pops (drains)
// the current one once per frame.
class CCPoolManager {
public:
    CCPoolManager();
    ~CCPoolManager();

    static CCPoolManager* sharedPoolManager();
    static void purgePoolManager();

    // Clears every pool from the bottom up.
    void finalize();
    void push();
    // Clears the current pool; with more than one pool, destroys it and makes the one below current. The
    // bottom pool is only ever cleared.
    void pop();
    // Takes every pending entry of an object that is being destroyed out of the pools, so no drain touches it.
    void removeObject(CCObject* pObject);
    void addObject(CCObject* pObject);
    // The current pool, pushing one first when there is none.
    CCAutoreleasePool* getCurReleasePool();
    unsigned int poolCount() const;

private:
    CCArray* m_pReleasePoolStack;
    CCAutoreleasePool* m_pCurReleasePool;
};

}  // namespace stage2d

#endif
