/*
 * Keeps a list of live delegates and a pointer to at most one of them, the attached one. A
 * delegate enters the list in its base constructor and leaves it in its base destructor; in
 * between, attachWithIME and detachWithIME move the pointer if the delegates concerned agree.
 * Text, delete-backward and content queries go through the pointer, while keyboard notices go to
 * the whole list.
 */
#include "engine/scene/CCIMEDispatcher.h"

#include <algorithm>

namespace stage2d {

// ---- CCIMEDelegate ----

CCIMEDelegate::CCIMEDelegate() {
    CCIMEDispatcher::sharedDispatcher()->addDelegate(this);
}

CCIMEDelegate::~CCIMEDelegate() {
    CCIMEDispatcher::sharedDispatcher()->removeDelegate(this);
}

bool CCIMEDelegate::attachWithIME() {
    return CCIMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
}

bool CCIMEDelegate::detachWithIME() {
    return CCIMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this);
}

// ---- CCIMEDispatcher ----

namespace {

using KeyboardNotice = void (CCIMEDelegate::*)(CCIMEKeyboardNotificationInfo&);

// Takes the list by value: a delegate may remove itself when told.
void tellEach(std::list<CCIMEDelegate*> delegates, KeyboardNotice notice, CCIMEKeyboardNotificationInfo& info) {
    // The same info object goes to each delegate by reference, so a change made by one is seen by
    // those told after it.
    for (CCIMEDelegate* delegate : delegates) (delegate->*notice)(info);
}

}  // namespace

class CCIMEDispatcher::Impl {
public:
    std::list<CCIMEDelegate*>::iterator findDelegate(CCIMEDelegate* delegate) {
        return std::find(m_delegateList.begin(), m_delegateList.end(), delegate);
    }

    // Not owned. New delegates go to the front, so after adding A, B and C a keyboard notice
    // reaches C, then B, then A.
    std::list<CCIMEDelegate*> m_delegateList;
    CCIMEDelegate* m_delegateWithIme = nullptr;
};

CCIMEDispatcher::CCIMEDispatcher() : m_pImpl(new Impl()) {}

CCIMEDispatcher::~CCIMEDispatcher() {
    delete m_pImpl;
}

CCIMEDispatcher* CCIMEDispatcher::sharedDispatcher() {
    // Deliberately leaked (see the header): it must outlive every delegate, including static ones.
    static CCIMEDispatcher* const s_instance = new CCIMEDispatcher();
    return s_instance;
}

void CCIMEDispatcher::addDelegate(CCIMEDelegate* delegate) {
    if (!delegate || !m_pImpl) return;
    if (m_pImpl->findDelegate(delegate) != m_pImpl->m_delegateList.end()) return;
    m_pImpl->m_delegateList.push_front(delegate);
}

void CCIMEDispatcher::removeDelegate(CCIMEDelegate* delegate) {
    if (!delegate || !m_pImpl) return;
    auto it = m_pImpl->findDelegate(delegate);
    if (it == m_pImpl->m_delegateList.end()) return;
    // Cleared without asking canDetachWithIME or calling didDetachWithIME: removal also runs from
    // the base destructor, when the derived overrides can no longer be reached.
    if (m_pImpl->m_delegateWithIme == delegate) m_pImpl->m_delegateWithIme = nullptr;
    m_pImpl->m_delegateList.erase(it);
}

bool CCIMEDispatcher::attachDelegateWithIME(CCIMEDelegate* delegate) {
    if (!m_pImpl || !delegate) return false;
    if (m_pImpl->findDelegate(delegate) == m_pImpl->m_delegateList.end()) return false;
    if (CCIMEDelegate* current = m_pImpl->m_delegateWithIme) {
        // Both are asked before anything changes, so a refusal by either leaves the current
        // delegate attached. A delegate attaching again while attached also takes this path and
        // gets didDetachWithIME, then didAttachWithIME.
        if (!current->canDetachWithIME() || !delegate->canAttachWithIME()) return false;
        // Cleared before the callback, so attachedDelegate() returns null while didDetachWithIME
        // runs.
        m_pImpl->m_delegateWithIme = nullptr;
        current->didDetachWithIME();
        m_pImpl->m_delegateWithIme = delegate;
        delegate->didAttachWithIME();
        return true;
    }
    if (!delegate->canAttachWithIME()) return false;
    m_pImpl->m_delegateWithIme = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool CCIMEDispatcher::detachDelegateWithIME(CCIMEDelegate* delegate) {
    // Only the attached delegate can detach; for another one this returns false and leaves the
    // attachment alone.
    if (!m_pImpl || !delegate || m_pImpl->m_delegateWithIme != delegate) return false;
    if (!delegate->canDetachWithIME()) return false;
    m_pImpl->m_delegateWithIme = nullptr;
    delegate->didDetachWithIME();
    return true;
}

void CCIMEDispatcher::dispatchInsertText(const char* text, int length) {
    if (!m_pImpl || !text || length <= 0 || !m_pImpl->m_delegateWithIme) return;
    m_pImpl->m_delegateWithIme->insertText(text, length);
}

void CCIMEDispatcher::dispatchDeleteBackward() {
    if (m_pImpl && m_pImpl->m_delegateWithIme) m_pImpl->m_delegateWithIme->deleteBackward();
}

const char* CCIMEDispatcher::getContentText() {
    const char* text = nullptr;
    if (m_pImpl && m_pImpl->m_delegateWithIme) text = m_pImpl->m_delegateWithIme->getContentText();
    // The caller gets a non-null pointer even when nothing is attached or the delegate returns
    // null, as the base class does.
    return text ? text : "";
}

void CCIMEDispatcher::dispatchKeyboardWillShow(CCIMEKeyboardNotificationInfo& info) {
    tellEach(m_pImpl->m_delegateList, &CCIMEDelegate::keyboardWillShow, info);
}

void CCIMEDispatcher::dispatchKeyboardDidShow(CCIMEKeyboardNotificationInfo& info) {
    tellEach(m_pImpl->m_delegateList, &CCIMEDelegate::keyboardDidShow, info);
}

void CCIMEDispatcher::dispatchKeyboardWillHide(CCIMEKeyboardNotificationInfo& info) {
    tellEach(m_pImpl->m_delegateList, &CCIMEDelegate::keyboardWillHide, info);
}

void CCIMEDispatcher::dispatchKeyboardDidHide(CCIMEKeyboardNotificationInfo& info) {
    tellEach(m_pImpl->m_delegateList, &CCIMEDelegate::keyboardDidHide, info);
}

bool CCIMEDispatcher::hasDelegate(CCIMEDelegate* delegate) const {
    return m_pImpl->findDelegate(delegate) != m_pImpl->m_delegateList.end();
}

CCIMEDelegate* CCIMEDispatcher::attachedDelegate() const {
    return m_pImpl->m_delegateWithIme;
}

}  // namespace stage2d
