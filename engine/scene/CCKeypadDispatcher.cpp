/*
 * Holds one retained handler per registration, and each handler retains its delegate. A key press
 * walks the handlers in order and calls the method matching the key; additions and removals
 * requested meanwhile are queued and applied after the walk.
 */
#include "engine/scene/CCKeypadDispatcher.h"

#include "engine/foundation/CreateInitialised.h"

namespace stage2d {

namespace {
// CCKeypadDelegate does not derive from CCObject, so this casts across to the object's other base;
// the result is null if it has none.
CCObject* asObject(CCKeypadDelegate* delegate) {
    return dynamic_cast<CCObject*>(delegate);
}
}  // namespace

CCKeypadHandler::~CCKeypadHandler() {
    if (m_pDelegate) asObject(m_pDelegate)->release();
}

CCKeypadHandler* CCKeypadHandler::handlerWithDelegate(CCKeypadDelegate* delegate) {
    return createInitialised<CCKeypadHandler>(
        [&](CCKeypadHandler* handler) { return handler->initWithDelegate(delegate); });
}

bool CCKeypadHandler::initWithDelegate(CCKeypadDelegate* delegate) {
    if (!delegate || !asObject(delegate)) return false;
    asObject(delegate)->retain();
    m_pDelegate = delegate;
    return true;
}

void CCKeypadHandler::setDelegate(CCKeypadDelegate* delegate) {
    // Retaining first matters when the same delegate is set again: releasing first could destroy
    // it if this handler held the last reference.
    if (delegate) asObject(delegate)->retain();
    if (m_pDelegate) asObject(m_pDelegate)->release();
    m_pDelegate = delegate;
}

CCKeypadDispatcher::CCKeypadDispatcher() {
    m_pDelegates = new CCArray();
    m_pending.reserve(8);
}

CCKeypadDispatcher::~CCKeypadDispatcher() {
    m_pDelegates->release();
}

void CCKeypadDispatcher::addDelegate(CCKeypadDelegate* delegate) {
    if (!delegate) return;
    if (m_bLocked) m_pending.push_back({PendingKind::Add, delegate});
    else forceAddDelegate(delegate);
}

void CCKeypadDispatcher::removeDelegate(CCKeypadDelegate* delegate) {
    if (!delegate) return;
    if (m_bLocked) m_pending.push_back({PendingKind::Remove, delegate});
    else forceRemoveDelegate(delegate);
}

void CCKeypadDispatcher::forceAddDelegate(CCKeypadDelegate* delegate) {
    if (CCKeypadHandler* handler = CCKeypadHandler::handlerWithDelegate(delegate)) m_pDelegates->addObject(handler);
}

void CCKeypadDispatcher::forceRemoveDelegate(CCKeypadDelegate* delegate) {
    // Removes the first match only, so a delegate added twice needs two removals.
    for (unsigned int i = 0; i < m_pDelegates->count(); ++i) {
        auto* handler = static_cast<CCKeypadHandler*>(m_pDelegates->objectAtIndex(i));
        if (handler->getDelegate() == delegate) {
            m_pDelegates->removeObjectAtIndex(i, true);
            return;
        }
    }
}

bool CCKeypadDispatcher::dispatchKeypadMSG(ccKeypadMSGType type) {
    m_bLocked = true;
    for (unsigned int i = 0; i < m_pDelegates->count(); ++i) {
        auto* handler = static_cast<CCKeypadHandler*>(m_pDelegates->objectAtIndex(i));
        CCKeypadDelegate* delegate = handler->getDelegate();
        switch (type) {
            case kTypeBackClicked:
                delegate->keyBackClicked();
                break;
            case kTypeMenuClicked:
                delegate->keyMenuClicked();
                break;
            default:
                break;
        }
    }
    m_bLocked = false;
    // Swapped out so that a request made while these are applied cannot alter the vector being
    // walked. For example, if A removes itself and adds B during a key, B misses that key and gets
    // the next.
    std::vector<PendingChange> pending;
    pending.swap(m_pending);
    for (const PendingChange& change : pending) {
        if (change.kind == PendingKind::Add) forceAddDelegate(change.delegate);
        else forceRemoveDelegate(change.delegate);
    }
    return true;
}

}  // namespace stage2d
