// One registered target-action pair of a control, for one control event.
#ifndef QUELLANE_ENGINE_GUI_CCINVOCATION_H
#define QUELLANE_ENGINE_GUI_CCINVOCATION_H

#include "engine/foundation/CCObject.h"

namespace stage2d {
namespace extension {

// Control events: one bit each; a set of events is the OR of its bits.
typedef unsigned int CCControlEvent;
enum {
    CCControlEventTouchDown = 1 << 0,
    CCControlEventTouchDragInside = 1 << 1,
    CCControlEventTouchDragOutside = 1 << 2,
    CCControlEventTouchDragEnter = 1 << 3,
    CCControlEventTouchDragExit = 1 << 4,
    CCControlEventTouchUpInside = 1 << 5,
    CCControlEventTouchUpOutside = 1 << 6,
    CCControlEventTouchCancel = 1 << 7,
    CCControlEventValueChanged = 1 << 8,
};
// The number of event bits; higher bits are never registered or sent.
constexpr int kControlEventTotalNumber = 9;

class CCInvocation : public CCObject {
public:
    // The target is not retained: whoever registers it keeps it alive while it is registered.
    static CCInvocation* create(CCObject* target, SEL_CCControlHandler action, CCControlEvent controlEvent);
    CCInvocation(CCObject* target, SEL_CCControlHandler action, CCControlEvent controlEvent);

    virtual SEL_CCControlHandler getAction() { return m_action; }
    virtual CCObject* getTarget() { return m_target; }
    virtual CCControlEvent getControlEvent() { return m_controlEvent; }

    // Calls the action on the target with (sender, the registered event); nothing without either.
    void invoke(CCObject* sender);

protected:
    SEL_CCControlHandler m_action;
    CCObject* m_target;
    CCControlEvent m_controlEvent;
};

}  // namespace extension
}  // namespace stage2d

#endif
