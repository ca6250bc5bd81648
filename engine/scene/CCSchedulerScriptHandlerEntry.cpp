// The scheduler's side of a script timer entry: the entry owns a timer of the scheduler's timer class.
#include "engine/foundation/CCScriptSupport.h"
#include "engine/scene/CCScheduler.h"

namespace stage2d {

CCSchedulerScriptHandlerEntry::CCSchedulerScriptHandlerEntry(int nHandler)
    : CCScriptHandlerEntry(nHandler), m_pTimer(nullptr), m_bPaused(false), m_bMarkedForDeletion(false) {}

CCSchedulerScriptHandlerEntry::~CCSchedulerScriptHandlerEntry() {
    if (m_pTimer) m_pTimer->release();
}

CCSchedulerScriptHandlerEntry* CCSchedulerScriptHandlerEntry::create(int nHandler, float fInterval, bool bPaused) {
    CCSchedulerScriptHandlerEntry* entry = new CCSchedulerScriptHandlerEntry(nHandler);
    entry->init(fInterval, bPaused);
    entry->autorelease();
    return entry;
}

bool CCSchedulerScriptHandlerEntry::init(float fInterval, bool bPaused) {
    m_pTimer = new CCTimer();
    m_pTimer->initWithScriptHandler(m_nHandler, fInterval);
    m_bPaused = bPaused;
    return true;
}

}  // namespace stage2d
