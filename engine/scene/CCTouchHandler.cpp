/*
 * Binds a touch delegate to a priority and keeps that delegate alive for as long as the handler
 * refers to it. The factories build a handler and run its initWithDelegate, which takes the
 * reference; setDelegate moves it to another delegate and the destructor gives it back. The
 * targeted kind also owns a set for claimed touches, made once the base part has succeeded.
 */
#include "engine/scene/CCTouchHandler.h"

#include "engine/foundation/CreateInitialised.h"

namespace stage2d {

namespace {
// A cross-cast by the delegate's real class: null when that class does not also derive from
// CCObject.
CCObject* asObject(CCTouchDelegate* delegate) {
    return dynamic_cast<CCObject*>(delegate);
}
}  // namespace

CCTouchHandler::~CCTouchHandler() {
    // m_pDelegate is set only after the retain, so a handler whose init failed has nothing to
    // release here.
    if (m_pDelegate) asObject(m_pDelegate)->release();
}

CCTouchHandler* CCTouchHandler::handlerWithDelegate(CCTouchDelegate* delegate, int priority) {
    return createInitialised<CCTouchHandler>(
        [&](CCTouchHandler* handler) { return handler->initWithDelegate(delegate, priority); });
}

bool CCTouchHandler::initWithDelegate(CCTouchDelegate* delegate, int priority) {
    // Handlers keep their delegate alive through its object side; a delegate without one cannot be held.
    if (!delegate || !asObject(delegate)) return false;
    asObject(delegate)->retain();
    m_pDelegate = delegate;
    m_nPriority = priority;
    m_nEnabledSelectors = 0;
    return true;
}

void CCTouchHandler::setDelegate(CCTouchDelegate* delegate) {
    // Retain comes before release because both may be the same object: a count of 1 goes to 2 and
    // back to 1, where the other order would destroy the delegate at 0.
    if (delegate) asObject(delegate)->retain();
    if (m_pDelegate) asObject(m_pDelegate)->release();
    m_pDelegate = delegate;
}

CCStandardTouchHandler* CCStandardTouchHandler::handlerWithDelegate(CCTouchDelegate* delegate, int priority) {
    return createInitialised<CCStandardTouchHandler>(
        [&](CCStandardTouchHandler* handler) { return handler->initWithDelegate(delegate, priority); });
}

bool CCStandardTouchHandler::initWithDelegate(CCTouchDelegate* delegate, int priority) {
    return CCTouchHandler::initWithDelegate(delegate, priority);
}

CCTargetedTouchHandler::~CCTargetedTouchHandler() {
    if (m_pClaimedTouches) m_pClaimedTouches->release();
}

CCTargetedTouchHandler* CCTargetedTouchHandler::handlerWithDelegate(CCTouchDelegate* delegate, int priority,
                                                                    bool swallow) {
    return createInitialised<CCTargetedTouchHandler>(
        [&](CCTargetedTouchHandler* handler) { return handler->initWithDelegate(delegate, priority, swallow); });
}

bool CCTargetedTouchHandler::initWithDelegate(CCTouchDelegate* delegate, int priority, bool swallow) {
    if (!CCTouchHandler::initWithDelegate(delegate, priority)) return false;
    // The handler owns this set and releases it in its destructor; after a failed base init it
    // stays null.
    m_pClaimedTouches = new CCSet();
    m_bSwallowsTouches = swallow;
    return true;
}

}  // namespace stage2d
