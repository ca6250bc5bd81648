/*
 * Binds a target, a member function and a control event into an autoreleased object, which a
 * holder must retain to keep; invoke later hands the stored event to the action along with the
 * sender.
 */
#include "engine/gui/CCInvocation.h"

namespace stage2d {
namespace extension {

CCInvocation* CCInvocation::create(CCObject* target, SEL_CCControlHandler action, CCControlEvent controlEvent) {
    auto* invocation = new CCInvocation(target, action, controlEvent);
    invocation->autorelease();
    return invocation;
}

CCInvocation::CCInvocation(CCObject* target, SEL_CCControlHandler action, CCControlEvent controlEvent)
    : m_action(action), m_target(target), m_controlEvent(controlEvent) {}

void CCInvocation::invoke(CCObject* sender) {
    if (m_target && m_action) (m_target->*m_action)(sender, m_controlEvent);
}

}  // namespace extension
}  // namespace stage2d
