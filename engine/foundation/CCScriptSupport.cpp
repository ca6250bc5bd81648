/*
 * Keeps the shared manager that owns the installed script engine, and implements the script
 * callback entries that depend on it. An entry holds a handler number and, when destroyed, looks
 * up the engine installed at that moment to release it. The lookup never creates a manager, so
 * objects may still die after the shared one is purged.
 */
#include "engine/foundation/CCScriptSupport.h"

#include <atomic>

namespace stage2d {

namespace {
// Atomic because object destructors read it through installedEngine() on whatever thread they run.
// Null until the first sharedManager() call and again after a purge.
std::atomic<CCScriptEngineManager*> s_pSharedScriptEngineManager{nullptr};
}

CCScriptEngineManager::~CCScriptEngineManager() { removeScriptEngine(); }

CCScriptEngineManager* CCScriptEngineManager::sharedManager()
{
    CCScriptEngineManager* manager = s_pSharedScriptEngineManager.load();
    if (!manager) {
        manager = new CCScriptEngineManager();
        s_pSharedScriptEngineManager.store(manager);
    }
    return manager;
}

void CCScriptEngineManager::purgeSharedManager()
{
    // The pointer is cleared before the delete, so objects dying along with the engine find no
    // manager. A later sharedManager() call makes a fresh one with no engine.
    delete s_pSharedScriptEngineManager.exchange(nullptr);
}

CCScriptEngineProtocol* CCScriptEngineManager::installedEngine()
{
    CCScriptEngineManager* manager = s_pSharedScriptEngineManager.load();
    return manager ? manager->m_pScriptEngine : nullptr;
}

void CCScriptEngineManager::setScriptEngine(CCScriptEngineProtocol* pScriptEngine)
{
    // The old engine is gone before the new one is stored, so objects it destroys are not reported
    // to its successor. Passing null just removes the engine.
    removeScriptEngine();
    m_pScriptEngine = pScriptEngine;
}

void CCScriptEngineManager::removeScriptEngine()
{
    if (m_pScriptEngine) {
        // Cleared first, so objects destroyed by the engine's own destructor see no engine.
        CCScriptEngineProtocol* engine = m_pScriptEngine;
        m_pScriptEngine = nullptr;
        delete engine;
    }
}

CCScriptHandlerEntry::CCScriptHandlerEntry(int nHandler) : m_nHandler(nHandler), m_nEntryId(0)
{
    static int newEntryId = 0;
    m_nEntryId = ++newEntryId;
}

CCScriptHandlerEntry* CCScriptHandlerEntry::create(int nHandler)
{
    CCScriptHandlerEntry* entry = new CCScriptHandlerEntry(nHandler);
    // The pool takes over the initial reference, so whoever keeps the entry must retain it.
    entry->autorelease();
    return entry;
}

CCScriptHandlerEntry::~CCScriptHandlerEntry()
{
    // Entries are made only while an engine is installed; one removed since then has nothing to release.
    if (CCScriptEngineProtocol* engine = CCScriptEngineManager::installedEngine())
        engine->releaseHandler(m_nHandler);
}

CCTouchScriptHandlerEntry::CCTouchScriptHandlerEntry(int nHandler)
    : CCScriptHandlerEntry(nHandler), m_bIsMultiTouches(false), m_nPriority(0), m_bSwallowsTouches(false)
{
}

CCTouchScriptHandlerEntry* CCTouchScriptHandlerEntry::create(int nHandler, bool bIsMultiTouches, int nPriority,
                                                             bool bSwallowsTouches)
{
    CCTouchScriptHandlerEntry* entry = new CCTouchScriptHandlerEntry(nHandler);
    // The result is ignored because init() only stores its arguments and always returns true.
    entry->init(bIsMultiTouches, nPriority, bSwallowsTouches);
    entry->autorelease();
    return entry;
}

bool CCTouchScriptHandlerEntry::init(bool bIsMultiTouches, int nPriority, bool bSwallowsTouches)
{
    m_bIsMultiTouches = bIsMultiTouches;
    m_nPriority = nPriority;
    m_bSwallowsTouches = bSwallowsTouches;
    return true;
}

bool cc_assert_script_compatible(bool cond, const char* msg)
{
    // Unlike installedEngine(), this creates the manager when there is none yet.
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (!cond && engine)
        return engine->assertionFailed(cond, msg);
    return false;
}

}  // namespace stage2d
