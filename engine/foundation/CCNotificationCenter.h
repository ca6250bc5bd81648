#ifndef QUELLANE_ENGINE_FOUNDATION_CCNOTIFICATIONCENTER_H
#define QUELLANE_ENGINE_FOUNDATION_CCNOTIFICATIONCENTER_H

#include "engine/foundation/CCObject.h"

namespace stage2d {

class CCArray;

// One registration: a target with a member function, for one notification name and, optionally, one
// sender. Neither the target nor the sender is retained.
class CCNotificationObserver : public CCObject {
public:
    CCNotificationObserver(CCObject* target, SEL_CallFuncO selector, const char* name, CCObject* obj);
    ~CCNotificationObserver() override;

    // Calls the selector on the target with the posted object, or with the registered one when the post
    // carried none. Nothing for a null target.
    void performSelector(CCObject* obj);

    virtual CCObject* getTarget();
    virtual SEL_CallFuncO getSelector();
    virtual const char* getName();
    virtual CCObject* getObject();

private:
    CCObject* m_target;
    SEL_CallFuncO m_selector;
    char* m_name;
    CCObject* m_object;
};

// The engine's named-notification bus. Main thread only; nothing is locked.
class CCNotificationCenter : public CCObject {
public:
    CCNotificationCenter();
    ~CCNotificationCenter() override;

    static CCNotificationCenter* sharedNotificationCenter();
    static void purgeNotificationCenter();

    // Nothing when this target already observes this name (the first registration stays as it is).
    void addObserver(CCObject* target, SEL_CallFuncO selector, const char* name, CCObject* obj);
    // Removes the first registration of the target for the name.
    void removeObserver(CCObject* target, const char* name);
    // Removes every registration of the target; returns how many there were.
    int removeAllObservers(CCObject* target);

    // Calls, in registration order, every observer of the name whose sender matches (the same object, or
    // either side null). Observers added during the post are first called by the next post; observers
    // removed during it by an earlier handler are not called any more.
    void postNotification(const char* name);
    void postNotification(const char* name, CCObject* object);

    void registerScriptObserver(int handler);
    void unregisterScriptObserver();
    int getScriptHandler() const { return m_scriptHandler; }

    unsigned int observerCount() const;

private:
    bool observerExisted(CCObject* target, const char* name);

    CCArray* m_observers;
    int m_scriptHandler;
};

}  // namespace stage2d

#endif
