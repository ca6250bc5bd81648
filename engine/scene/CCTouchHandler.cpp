#include "engine/scene/CCTouchHandler.h"

namespace stage2d {

namespace {
CCObject* asObject(CCTouchDelegate* delegate) {
    return dynamic_cast<CCObject*>(delegate);
}
}  // namespace

CCTouchHandler::~CCTouchHandler() {
    if (m_pDelegate) asObject(m_pDelegate)->release();
}

CCTouchHandler* CCTouchHandler::handlerWithDelegate(CCTouchDelegate* delegate, int priority) {
    CCTouchHandler* handler = new CCTouchHandler();
    if (handler->initWithDelegate(delegate, priority)) {
        handler->autorelease();
        return handler;
    }
    handler->release();
    return nullptr;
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
    if (delegate) asObject(delegate)->retain();
    if (m_pDelegate) asObject(m_pDelegate)->release();
    m_pDelegate = delegate;
}

CCStandardTouchHandler* CCStandardTouchHandler::handlerWithDelegate(CCTouchDelegate* delegate, int priority) {
    CCStandardTouchHandler* handler = new CCStandardTouchHandler();
    if (handler->initWithDelegate(delegate, priority)) {
        handler->autorelease();
        return handler;
    }
    handler->release();
    return nullptr;
}

bool CCStandardTouchHandler::initWithDelegate(CCTouchDelegate* delegate, int priority) {
    return CCTouchHandler::initWithDelegate(delegate, priority);
}

CCTargetedTouchHandler::~CCTargetedTouchHandler() {
    if (m_pClaimedTouches) m_pClaimedTouches->release();
}

CCTargetedTouchHandler* CCTargetedTouchHandler::handlerWithDelegate(CCTouchDelegate* delegate, int priority,
                                                                    bool swallow) {
    CCTargetedTouchHandler* handler = new CCTargetedTouchHandler();
    if (handler->initWithDelegate(delegate, priority, swallow)) {
        handler->autorelease();
        return handler;
    }
    handler->release();
    return nullptr;
}

bool CCTargetedTouchHandler::initWithDelegate(CCTouchDelegate* delegate, int priority, bool swallow) {
    if (!CCTouchHandler::initWithDelegate(delegate, priority)) return false;
    m_pClaimedTouches = new CCSet();
    m_bSwallowsTouches = swallow;
    return true;
}

}  // namespace stage2d
