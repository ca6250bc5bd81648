// Passes the back and menu keys to every registered keypad delegate.
#ifndef QUELLANE_ENGINE_SCENE_CCKEYPADDISPATCHER_H
#define QUELLANE_ENGINE_SCENE_CCKEYPADDISPATCHER_H

#include <vector>

#include "engine/scene/SceneFoundation.h"

namespace stage2d {

// A keypad delegate must also be a CCObject: its handler retains it through that side.
class CCKeypadDelegate {
public:
    virtual void keyBackClicked() {}
    virtual void keyMenuClicked() {}

protected:
    ~CCKeypadDelegate() = default;
};

typedef enum { kTypeBackClicked = 1, kTypeMenuClicked = 2 } ccKeypadMSGType;

class CCKeypadHandler : public CCObject {
public:
    CCKeypadHandler() = default;
    ~CCKeypadHandler() override;

    static CCKeypadHandler* handlerWithDelegate(CCKeypadDelegate* delegate);
    virtual bool initWithDelegate(CCKeypadDelegate* delegate);

    CCKeypadDelegate* getDelegate() const { return m_pDelegate; }
    void setDelegate(CCKeypadDelegate* delegate);

private:
    CCKeypadDelegate* m_pDelegate = nullptr;
};

class CCKeypadDispatcher : public CCObject {
public:
    CCKeypadDispatcher();
    ~CCKeypadDispatcher() override;

    // A delegate added twice is called twice.
    void addDelegate(CCKeypadDelegate* delegate);
    void removeDelegate(CCKeypadDelegate* delegate);
    void forceAddDelegate(CCKeypadDelegate* delegate);
    void forceRemoveDelegate(CCKeypadDelegate* delegate);
    bool dispatchKeypadMSG(ccKeypadMSGType type);

    unsigned int delegateCount() const { return m_pDelegates->count(); }

private:
    enum class PendingKind { Add, Remove };
    struct PendingChange {
        PendingKind kind;
        CCKeypadDelegate* delegate;
    };

    CCArray* m_pDelegates = nullptr;
    bool m_bLocked = false;
    // Changes requested during a dispatch, applied in the order they were asked for, so the later one wins.
    std::vector<PendingChange> m_pending;
};

}  // namespace stage2d

#endif
