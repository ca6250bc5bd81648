/*
 * Routes each set of touches to the registered delegates in ascending priority order, targeted
 * handlers first and standard handlers after them. A targeted delegate gets one touch at a time
 * and hears of its later phases only if it claimed the touch when it began. A swallowing handler
 * that claims a touch hides it from the targeted handlers behind it and from the standard ones,
 * which receive what remains as one set. While touches() runs, adding and removing delegates is
 * queued, and the queues are applied once both handler loops are done.
 */
#include "engine/scene/CCTouchDispatcher.h"

#include <algorithm>

namespace stage2d {

CCTouchDispatcher::~CCTouchDispatcher() {
    if (m_pTargetedHandlers) m_pTargetedHandlers->release();
    if (m_pStandardHandlers) m_pStandardHandlers->release();
    if (m_pHandlersToAdd) m_pHandlersToAdd->release();
}

// Must run before delegates are added or touches dispatched, since those paths use the arrays
// without a null check.
bool CCTouchDispatcher::init() {
    m_bDispatchEvents = true;
    m_pTargetedHandlers = new CCArray(8);
    m_pStandardHandlers = new CCArray(4);
    m_pHandlersToAdd = new CCArray(8);
    m_handlersToRemove.clear();
    m_handlersToRemove.reserve(8);
    m_bToRemove = m_bToAdd = m_bToQuit = m_bLocked = false;
    // Entry i holds phase i, so the index passed to touches() comes back as the phase it switches
    // on.
    for (int i = 0; i < ccTouchMax; ++i) m_sHandlerHelperData[i].m_type = i;
    return true;
}

// Inserts behind the handlers of lower priority, which keeps the list ascending. With priorities
// -1, 0, 0, 5 a new handler of 0 gets index 1 and goes ahead of the older zeros. The scan covers
// the whole list because a duplicate delegate may sit at any position.
void CCTouchDispatcher::forceAddHandler(CCTouchHandler* handler, CCArray* array) {
    unsigned int index = 0;
    for (unsigned int i = 0; i < array->count(); ++i) {
        auto* existing = static_cast<CCTouchHandler*>(array->objectAtIndex(i));
        if (existing->getPriority() < handler->getPriority()) ++index;
        // A delegate is registered at most once per list.
        if (existing->getDelegate() == handler->getDelegate()) return;
    }
    array->insertObject(handler, index);
}

void CCTouchDispatcher::addHandler(CCTouchHandler* handler, CCArray* array) {
    if (!handler) return;
    if (!m_bLocked) {
        forceAddHandler(handler, array);
        return;
    }
    CCTouchDelegate* delegate = handler->getDelegate();
    auto pending = std::find(m_handlersToRemove.begin(), m_handlersToRemove.end(), delegate);
    if (pending != m_handlersToRemove.end()) {
        // A removal waits: cancelling it keeps the delegate's old handler.
        m_handlersToRemove.erase(pending);
        // m_bToRemove may stay set here; the pass after the dispatch then just finds nothing
        // queued for this delegate.
        return;
    }
    m_pHandlersToAdd->addObject(handler);
    m_bToAdd = true;
}

void CCTouchDispatcher::addStandardDelegate(CCTouchDelegate* delegate, int priority) {
    addHandler(CCStandardTouchHandler::handlerWithDelegate(delegate, priority), m_pStandardHandlers);
}

void CCTouchDispatcher::addTargetedDelegate(CCTouchDelegate* delegate, int priority, bool swallowsTouches) {
    addHandler(CCTargetedTouchHandler::handlerWithDelegate(delegate, priority, swallowsTouches),
               m_pTargetedHandlers);
}

// A delegate may be in both lists but at most once in each, so one lookup per list is enough.
void CCTouchDispatcher::forceRemoveDelegate(CCTouchDelegate* delegate) {
    if (CCTouchHandler* handler = findHandler(m_pStandardHandlers, delegate)) {
        m_pStandardHandlers->removeObject(handler, true);
    }
    if (CCTouchHandler* handler = findHandler(m_pTargetedHandlers, delegate)) {
        m_pTargetedHandlers->removeObject(handler, true);
    }
}

void CCTouchDispatcher::removeDelegate(CCTouchDelegate* delegate) {
    if (!delegate) return;
    if (!m_bLocked) {
        forceRemoveDelegate(delegate);
        return;
    }
    // An add still waiting in the queue is cancelled by dropping its handler. Otherwise the
    // removal is queued, and a registered delegate keeps receiving callbacks until the current
    // dispatch ends.
    if (CCTouchHandler* pending = findHandler(m_pHandlersToAdd, delegate)) {
        m_pHandlersToAdd->removeObject(pending, true);
        return;
    }
    m_handlersToRemove.push_back(delegate);
    m_bToRemove = true;
}

void CCTouchDispatcher::forceRemoveAllDelegates() {
    m_pStandardHandlers->removeAllObjects();
    m_pTargetedHandlers->removeAllObjects();
}

void CCTouchDispatcher::removeAllDelegates() {
    if (m_bLocked) m_bToQuit = true;
    else forceRemoveAllDelegates();
}

// The targeted list wins: for a delegate registered in both lists, setPriority() changes only its
// targeted handler.
CCTouchHandler* CCTouchDispatcher::findHandler(CCTouchDelegate* delegate) {
    if (CCTouchHandler* handler = findHandler(m_pTargetedHandlers, delegate)) return handler;
    return findHandler(m_pStandardHandlers, delegate);
}

CCTouchHandler* CCTouchDispatcher::findHandler(CCArray* array, CCTouchDelegate* delegate) {
    if (!array) return nullptr;
    for (unsigned int i = 0; i < array->count(); ++i) {
        auto* handler = static_cast<CCTouchHandler*>(array->objectAtIndex(i));
        if (handler->getDelegate() == delegate) return handler;
    }
    return nullptr;
}

void CCTouchDispatcher::rearrangeHandlers(CCArray* array) {
    // A stable insertion sort by ascending priority; the arrays are short.
    const unsigned int count = array->count();
    // Priorities 0, 5, 3 become 0, 3, 5: at i = 2 the 3 swaps with the 5, then stops at the 0.
    // Stopping on equality as well is what keeps equal priorities in their order.
    for (unsigned int i = 1; i < count; ++i) {
        for (unsigned int j = i; j > 0; --j) {
            auto* a = static_cast<CCTouchHandler*>(array->objectAtIndex(j - 1));
            auto* b = static_cast<CCTouchHandler*>(array->objectAtIndex(j));
            if (a->getPriority() <= b->getPriority()) break;
            array->exchangeObjectAtIndex(j - 1, j);
        }
    }
}

void CCTouchDispatcher::setPriority(int priority, CCTouchDelegate* delegate) {
    CCTouchHandler* handler = findHandler(delegate);
    if (!handler || handler->getPriority() == priority) return;
    handler->setPriority(priority);
    // The lookup does not tell which list the handler came from, so both are sorted; a list
    // already in order is left unchanged.
    rearrangeHandlers(m_pTargetedHandlers);
    rearrangeHandlers(m_pStandardHandlers);
}

void CCTouchDispatcher::touches(CCSet* touchSet, CCEvent* event, unsigned int index) {
    // From here on, add and remove calls made by delegates are queued, so the lists do not gain or
    // lose handlers while the loops below index into them.
    m_bLocked = true;
    const unsigned int targetedCount = m_pTargetedHandlers->count();
    const unsigned int standardCount = m_pStandardHandlers->count();
    // A copy is needed only when a targeted handler could swallow touches that standard handlers
    // would otherwise see. In the other cases the caller's set is used directly.
    const bool needsMutableSet = targetedCount > 0 && standardCount > 0;
    CCSet* mutableTouches = needsMutableSet ? touchSet->mutableCopy() : touchSet;
    const int phase = m_sHandlerHelperData[index].m_type;

    if (targetedCount > 0) {
        // Iterates the caller's set while swallowed touches are erased from the copy, so this
        // iterator stays valid.
        for (auto it = touchSet->begin(); it != touchSet->end(); ++it) {
            auto* touch = static_cast<CCTouch*>(*it);
            for (unsigned int i = 0; i < m_pTargetedHandlers->count(); ++i) {
                auto* handler = static_cast<CCTargetedTouchHandler*>(m_pTargetedHandlers->objectAtIndex(i));
                CCTouchDelegate* delegate = handler->getDelegate();
                bool claimed = false;
                // Only the began phase asks for a claim. Later phases reach a handler only if the
                // touch is in its claimed set, and ended or cancelled takes it out again after the
                // callback.
                if (phase == CCTOUCHBEGAN) {
                    claimed = delegate->ccTouchBegan(touch, event);
                    if (claimed) handler->getClaimedTouches()->addObject(touch);
                } else if (handler->getClaimedTouches()->containsObject(touch)) {
                    claimed = true;
                    switch (phase) {
                        case CCTOUCHMOVED:
                            delegate->ccTouchMoved(touch, event);
                            break;
                        case CCTOUCHENDED:
                            delegate->ccTouchEnded(touch, event);
                            handler->getClaimedTouches()->removeObject(touch);
                            break;
                        case CCTOUCHCANCELLED:
                            delegate->ccTouchCancelled(touch, event);
                            handler->getClaimedTouches()->removeObject(touch);
                            break;
                    }
                }
                // A claim without swallowing lets the touch go on to the next handler. With
                // touches A and B, if the first handler claims and swallows only A, the second is
                // asked about B alone, and the standard handlers get B unless it is swallowed too.
                if (claimed && handler->isSwallowsTouches()) {
                    if (needsMutableSet) mutableTouches->removeObject(touch);
                    break;
                }
            }
        }
    }

    // When every touch was swallowed, the standard handlers are not called at all, rather than
    // called with an empty set.
    if (standardCount > 0 && mutableTouches->count() > 0) {
        for (unsigned int i = 0; i < m_pStandardHandlers->count(); ++i) {
            auto* handler = static_cast<CCStandardTouchHandler*>(m_pStandardHandlers->objectAtIndex(i));
            CCTouchDelegate* delegate = handler->getDelegate();
            switch (phase) {
                case CCTOUCHBEGAN:
                    delegate->ccTouchesBegan(mutableTouches, event);
                    break;
                case CCTOUCHMOVED:
                    delegate->ccTouchesMoved(mutableTouches, event);
                    break;
                case CCTOUCHENDED:
                    delegate->ccTouchesEnded(mutableTouches, event);
                    break;
                case CCTOUCHCANCELLED:
                    delegate->ccTouchesCancelled(mutableTouches, event);
                    break;
            }
        }
    }

    // mutableCopy() returned a set owned by this method; without a copy, mutableTouches is the
    // caller's set and must not be released.
    if (needsMutableSet) mutableTouches->release();
    m_bLocked = false;

    // The queues are applied only after unlocking, removals before additions.
    if (m_bToRemove) {
        m_bToRemove = false;
        std::vector<CCTouchDelegate*> toRemove;
        toRemove.swap(m_handlersToRemove);
        for (CCTouchDelegate* delegate : toRemove) forceRemoveDelegate(delegate);
    }
    if (m_bToAdd) {
        m_bToAdd = false;
        for (unsigned int i = 0; i < m_pHandlersToAdd->count(); ++i) {
            CCObject* handler = m_pHandlersToAdd->objectAtIndex(i);
            // Both kinds of handler share one queue, so the handler's own type decides which list
            // it joins.
            if (dynamic_cast<CCTargetedTouchHandler*>(handler)) {
                forceAddHandler(static_cast<CCTouchHandler*>(handler), m_pTargetedHandlers);
            } else {
                forceAddHandler(static_cast<CCTouchHandler*>(handler), m_pStandardHandlers);
            }
        }
        m_pHandlersToAdd->removeAllObjects();
    }
    // Runs last, so handlers queued during the same dispatch are cleared along with the older
    // ones.
    if (m_bToQuit) {
        m_bToQuit = false;
        forceRemoveAllDelegates();
    }
}

// With dispatching switched off, the touches are dropped, not kept for later; the other three
// phases do the same.
void CCTouchDispatcher::touchesBegan(CCSet* touchSet, CCEvent* event) {
    if (m_bDispatchEvents) touches(touchSet, event, CCTOUCHBEGAN);
}

void CCTouchDispatcher::touchesMoved(CCSet* touchSet, CCEvent* event) {
    if (m_bDispatchEvents) touches(touchSet, event, CCTOUCHMOVED);
}

void CCTouchDispatcher::touchesEnded(CCSet* touchSet, CCEvent* event) {
    if (m_bDispatchEvents) touches(touchSet, event, CCTOUCHENDED);
}

void CCTouchDispatcher::touchesCancelled(CCSet* touchSet, CCEvent* event) {
    if (m_bDispatchEvents) touches(touchSet, event, CCTOUCHCANCELLED);
}

}  // namespace stage2d
