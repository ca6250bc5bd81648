// Routes text input (inserted text, delete-backward, keyboard notifications) to the one text-input
// delegate attached to the input method, among all the delegates that exist.
#ifndef QUELLANE_ENGINE_SCENE_CCIMEDISPATCHER_H
#define QUELLANE_ENGINE_SCENE_CCIMEDISPATCHER_H

#include <list>

#include "engine/scene/SceneFoundation.h"

namespace stage2d {

struct CCIMEKeyboardNotificationInfo {
    CCRect begin;
    CCRect end;
    float duration;
};

class CCIMEDelegate {
public:
    virtual ~CCIMEDelegate();

    virtual bool attachWithIME();
    virtual bool detachWithIME();

protected:
    friend class CCIMEDispatcher;

    CCIMEDelegate();

    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}
    virtual void insertText(const char*, int) {}
    virtual void deleteBackward() {}
    virtual const char* getContentText() { return nullptr; }
    virtual void keyboardWillShow(CCIMEKeyboardNotificationInfo&) {}
    virtual void keyboardDidShow(CCIMEKeyboardNotificationInfo&) {}
    virtual void keyboardWillHide(CCIMEKeyboardNotificationInfo&) {}
    virtual void keyboardDidHide(CCIMEKeyboardNotificationInfo&) {}
};

class CCIMEDispatcher {
public:
    // The one dispatcher. It is never destroyed: delegates that live in static storage remove themselves
    // from it while the process exits, after function-local statics would already be gone.
    static CCIMEDispatcher* sharedDispatcher();

    void dispatchInsertText(const char* text, int length);
    void dispatchDeleteBackward();
    const char* getContentText();
    void dispatchKeyboardWillShow(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(CCIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(CCIMEKeyboardNotificationInfo& info);

    void addDelegate(CCIMEDelegate* delegate);
    void removeDelegate(CCIMEDelegate* delegate);
    bool attachDelegateWithIME(CCIMEDelegate* delegate);
    bool detachDelegateWithIME(CCIMEDelegate* delegate);

    bool hasDelegate(CCIMEDelegate* delegate) const;
    CCIMEDelegate* attachedDelegate() const;

private:
    CCIMEDispatcher();
    ~CCIMEDispatcher();

    class Impl;
    Impl* m_pImpl;
};

}  // namespace stage2d

#endif
