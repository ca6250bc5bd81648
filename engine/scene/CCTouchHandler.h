// A touch delegate registered with the dispatcher, with its priority.
#ifndef QUELLANE_ENGINE_SCENE_CCTOUCHHANDLER_H
#define QUELLANE_ENGINE_SCENE_CCTOUCHHANDLER_H

#include "engine/scene/CCTouchDelegateProtocol.h"

namespace stage2d {

// Holds one reference on its delegate from a successful init until the delegate is replaced or the
// handler is destroyed.
class CCTouchHandler : public CCObject {
public:
    CCTouchHandler() = default;
    ~CCTouchHandler() override;

    static CCTouchHandler* handlerWithDelegate(CCTouchDelegate* delegate, int priority);
    virtual bool initWithDelegate(CCTouchDelegate* delegate, int priority);

    // Hands out the pointer without retaining it; a caller that outlives the handler needs its own
    // reference.
    CCTouchDelegate* getDelegate() const { return m_pDelegate; }
    void setDelegate(CCTouchDelegate* delegate);
    int getPriority() const { return m_nPriority; }
    // Stores the number only; it does not move the handler within an array that holds it.
    void setPriority(int priority) { m_nPriority = priority; }
    int getEnabledSelectors() const { return m_nEnabledSelectors; }
    void setEnalbedSelectors(int selectors) { m_nEnabledSelectors = selectors; }

protected:
    CCTouchDelegate* m_pDelegate = nullptr;
    int m_nPriority = 0;
    // Reset to 0 by init and otherwise just stored: no method of these classes acts on it.
    int m_nEnabledSelectors = 0;
};

class CCStandardTouchHandler : public CCTouchHandler {
public:
    static CCStandardTouchHandler* handlerWithDelegate(CCTouchDelegate* delegate, int priority);
    bool initWithDelegate(CCTouchDelegate* delegate, int priority) override;
};

class CCTargetedTouchHandler : public CCTouchHandler {
public:
    ~CCTargetedTouchHandler() override;

    static CCTargetedTouchHandler* handlerWithDelegate(CCTouchDelegate* delegate, int priority, bool swallow);
    // An overload, not an override: the two-argument form sets up the base part alone and makes no
    // claimed set.
    bool initWithDelegate(CCTouchDelegate* delegate, int priority, bool swallow);

    bool isSwallowsTouches() const { return m_bSwallowsTouches; }
    void setSwallowsTouches(bool swallows) { m_bSwallowsTouches = swallows; }
    CCSet* getClaimedTouches() const { return m_pClaimedTouches; }

protected:
    bool m_bSwallowsTouches = false;
    // Owned; null until the three-argument init succeeds, and getClaimedTouches returns this very
    // set, not a copy.
    CCSet* m_pClaimedTouches = nullptr;
};

}  // namespace stage2d

#endif
