/*
 * Keeps a control's state flags and delivers its events to registered target-action pairs.
 * Registration files one CCInvocation per event bit in a list held by m_pDispatchTable, and
 * sending walks the lists of the bits that are set, passing this control to each invocation. The
 * table exists only after init, so adding, removing or sending needs that call first. The flag
 * setters end in the virtual needsLayout, which lets a subclass react to the change.
 */
#include "engine/gui/CCControl.h"

#include "engine/foundation/CCArray.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCTouch.h"
#include "engine/scene/CCTouchDispatcher.h"

namespace stage2d {
namespace extension {

CCControl* CCControl::create() {
    return createInitialised<CCControl>([](CCControl* c) { return c->init(); });
}

CCControl::CCControl() = default;

CCControl::~CCControl() {
    if (m_pDispatchTable) m_pDispatchTable->release();
}

bool CCControl::init() {
    if (!CCLayerRGBA::init()) return false;
    m_eState = CCControlStateNormal;
    // These setters call needsLayout before the table is made, so an override must not add, remove
    // or send actions during the first init. A repeated init drops the earlier table.
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);
    setTouchPriority(1);
    if (m_pDispatchTable) m_pDispatchTable->release();
    m_pDispatchTable = new CCDictionary();
    return true;
}

void CCControl::onEnter() { CCLayerRGBA::onEnter(); }

void CCControl::onExit() { CCLayerRGBA::onExit(); }

void CCControl::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), true);
}

void CCControl::setOpacityModifyRGB(bool opacityModifyRGB) {
    m_bIsOpacityModifyRGB = opacityModifyRGB;
    CCArray* children = getChildren();
    if (!children) return;
    for (unsigned int i = 0; i < children->count(); ++i) {
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(children->objectAtIndex(i))) {
            rgba->setOpacityModifyRGB(opacityModifyRGB);
        }
    }
}

// Rewrites m_eState from the flag alone, whereas setSelected and setHighlighted leave the state as
// it is.
void CCControl::setEnabled(bool enabled) {
    m_bEnabled = enabled;
    m_eState = enabled ? CCControlStateNormal : CCControlStateDisabled;
    needsLayout();
}

bool CCControl::isEnabled() { return m_bEnabled; }

void CCControl::setSelected(bool selected) {
    m_bSelected = selected;
    needsLayout();
}

bool CCControl::isSelected() { return m_bSelected; }

void CCControl::setHighlighted(bool highlighted) {
    m_bHighlighted = highlighted;
    needsLayout();
}

bool CCControl::isHighlighted() { return m_bHighlighted; }

void CCControl::needsLayout() {}

void CCControl::sendActionsForControlEvents(CCControlEvent controlEvents) {
    // A handler may remove invocations or release this control: walk copies, with the control held.
    retain();
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        if ((controlEvents & (1u << i)) == 0) continue;
        // The copy fixes who is called for this bit: a pair removed by an earlier handler still
        // runs, and one added waits for the next send. Lists of higher bits are copied later, so
        // changes to them count at once.
        CCArray* invocations = CCArray::createWithArray(dispatchListforControlEvent(1u << i));
        for (unsigned int n = 0; n < invocations->count(); ++n) {
            static_cast<CCInvocation*>(invocations->objectAtIndex(n))->invoke(this);
        }
    }
    // May destroy this control, so no member can be touched after it.
    release();
}

void CCControl::addTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                    CCControlEvent controlEvents) {
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        if ((controlEvents & (1u << i)) == 0) continue;
        // Nothing looks for duplicates: a pair added twice is called twice. Events 5 files one
        // invocation under bit 1 and another under bit 4.
        dispatchListforControlEvent(1u << i)->addObject(CCInvocation::create(target, action, 1u << i));
    }
}

void CCControl::removeTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                       CCControlEvent controlEvents) {
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        if ((controlEvents & (1u << i)) == 0) continue;
        CCArray* list = dispatchListforControlEvent(1u << i);
        if (!target && !action) {
            list->removeAllObjects();
            continue;
        }
        // Runs from the end so that a removal shifts only entries already visited. The test
        // precedes the decrement, so index 0 is reached and an empty list is skipped.
        for (unsigned int n = list->count(); n-- > 0;) {
            auto* invocation = static_cast<CCInvocation*>(list->objectAtIndex(n));
            const bool targetMatches = !target || invocation->getTarget() == target;
            const bool actionMatches = !action || invocation->getAction() == action;
            if (targetMatches && actionMatches) list->removeObjectAtIndex(n);
        }
    }
}

CCPoint CCControl::getTouchLocation(CCTouch* touch) { return convertToNodeSpace(touch->getLocation()); }

bool CCControl::isTouchInside(CCTouch* touch) {
    CCPoint location = touch->getLocation();
    // The bounding box is in the parent's space, so the touch is converted there, not to the
    // control's own space as in getTouchLocation.
    if (CCNode* parent = getParent()) location = parent->convertToNodeSpace(location);
    return boundingBox().containsPoint(location);
}

bool CCControl::hasVisibleParents() {
    for (CCNode* parent = getParent(); parent; parent = parent->getParent()) {
        if (!parent->isVisible()) return false;
    }
    return true;
}

// Expects a single bit: a combined mask would get a list of its own that sending never looks up.
// The stored list itself is returned, so callers edit the table in place.
CCArray* CCControl::dispatchListforControlEvent(CCControlEvent controlEvent) {
    auto* list = static_cast<CCArray*>(m_pDispatchTable->objectForKey(static_cast<int>(controlEvent)));
    if (!list) {
        list = CCArray::createWithCapacity(1);
        m_pDispatchTable->setObject(list, static_cast<int>(controlEvent));
    }
    return list;
}

}  // namespace extension
}  // namespace stage2d
