#include "engine/foundation/CCAutoreleasePool.h"

#include "engine/foundation/CCArray.h"

namespace stage2d {

namespace {
CCPoolManager* s_pPoolManager = nullptr;
}

CCAutoreleasePool::CCAutoreleasePool() : m_pManagedObjectArray(new CCArray()) {}

CCAutoreleasePool::~CCAutoreleasePool()
{
    // Whatever is still pending is released by the array; the manager clears pools before destroying them.
    m_pManagedObjectArray->release();
}

void CCAutoreleasePool::addObject(CCObject* pObject)
{
    m_pManagedObjectArray->addObject(pObject);
    ++pObject->m_uAutoReleaseCount;
    pObject->release();
}

unsigned int CCAutoreleasePool::removeObject(CCObject* pObject, unsigned int limit)
{
    unsigned int removed = 0;
    while (removed < limit) {
        unsigned int index = m_pManagedObjectArray->indexOfObject(pObject);
        if (index == CC_INVALID_INDEX)
            break;
        m_pManagedObjectArray->removeObjectAtIndex(index, false);
        ++removed;
    }
    return removed;
}

void CCAutoreleasePool::clear()
{
    if (m_pManagedObjectArray->count() == 0)
        return;
    // The entries are drained from an array of their own: an object autoreleased by a destructor during the
    // drain waits in the fresh array for the next one.
    CCArray* draining = m_pManagedObjectArray;
    m_pManagedObjectArray = new CCArray();
    // Counts first, so an object that dies during the releases below does not look for itself in a pool.
    CCObject* object = nullptr;
    CCARRAY_FOREACH_REVERSE(draining, object)
    {
        --object->m_uAutoReleaseCount;
    }
    draining->removeAllObjects();
    draining->release();
}

unsigned int CCAutoreleasePool::pendingCount() const { return m_pManagedObjectArray->count(); }

CCPoolManager::CCPoolManager() : m_pReleasePoolStack(new CCArray()), m_pCurReleasePool(nullptr) {}

CCPoolManager::~CCPoolManager()
{
    finalize();
    m_pCurReleasePool = nullptr;
    if (m_pReleasePoolStack->count() > 0)
        m_pReleasePoolStack->removeObjectAtIndex(0);
    m_pReleasePoolStack->release();
}

CCPoolManager* CCPoolManager::sharedPoolManager()
{
    if (!s_pPoolManager)
        s_pPoolManager = new CCPoolManager();
    return s_pPoolManager;
}

void CCPoolManager::purgePoolManager()
{
    if (!s_pPoolManager)
        return;
    // Still reachable while it is destroyed: objects dying in a drain may look for their pool.
    delete s_pPoolManager;
    s_pPoolManager = nullptr;
}

void CCPoolManager::finalize()
{
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pReleasePoolStack, object)
    {
        static_cast<CCAutoreleasePool*>(object)->clear();
    }
}

void CCPoolManager::push()
{
    CCAutoreleasePool* pool = new CCAutoreleasePool();
    m_pCurReleasePool = pool;
    m_pReleasePoolStack->addObject(pool);
    pool->release();
}

void CCPoolManager::pop()
{
    if (!m_pCurReleasePool)
        return;
    unsigned int n = m_pReleasePoolStack->count();
    m_pCurReleasePool->clear();
    if (n > 1) {
        m_pReleasePoolStack->removeObjectAtIndex(n - 1);
        m_pCurReleasePool = static_cast<CCAutoreleasePool*>(m_pReleasePoolStack->objectAtIndex(n - 2));
    }
}

void CCPoolManager::removeObject(CCObject* pObject)
{
    // Every pool, current first: an object can die while it is still pending in a pool below the current one,
    // and an entry left there would be released after the object is gone.
    unsigned int remaining = pObject->m_uAutoReleaseCount;
    for (unsigned int i = m_pReleasePoolStack->count(); i > 0 && remaining > 0; --i) {
        auto* pool = static_cast<CCAutoreleasePool*>(m_pReleasePoolStack->objectAtIndex(i - 1));
        remaining -= pool->removeObject(pObject, remaining);
    }
}

void CCPoolManager::addObject(CCObject* pObject) { getCurReleasePool()->addObject(pObject); }

CCAutoreleasePool* CCPoolManager::getCurReleasePool()
{
    if (!m_pCurReleasePool)
        push();
    return m_pCurReleasePool;
}

unsigned int CCPoolManager::poolCount() const { return m_pReleasePoolStack->count(); }

}  // namespace stage2d
