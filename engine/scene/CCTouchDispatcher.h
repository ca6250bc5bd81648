// Turns the touch sets that the GL view delivers into calls on registered touch delegates: targeted
// handlers see touches one at a time and may claim and swallow them; standard handlers see whole sets.
// Changes made while a dispatch runs are deferred until it ends.
#ifndef QUELLANE_ENGINE_SCENE_CCTOUCHDISPATCHER_H
#define QUELLANE_ENGINE_SCENE_CCTOUCHDISPATCHER_H

#include <vector>

#include "engine/platform/CCEGLViewProtocol.h"
#include "engine/scene/CCTouchHandler.h"

namespace stage2d {

enum { CCTOUCHBEGAN = 0, CCTOUCHMOVED = 1, CCTOUCHENDED = 2, CCTOUCHCANCELLED = 3, ccTouchMax = 4 };

struct ccTouchHandlerHelperData {
    int m_type;
};

class CCTouchDispatcher : public CCObject, public EGLTouchDelegate {
public:
    CCTouchDispatcher() = default;
    ~CCTouchDispatcher() override;

    bool init();

    bool isDispatchEvents() const { return m_bDispatchEvents; }
    void setDispatchEvents(bool dispatchEvents) { m_bDispatchEvents = dispatchEvents; }

    void addStandardDelegate(CCTouchDelegate* delegate, int priority);
    void addTargetedDelegate(CCTouchDelegate* delegate, int priority, bool swallowsTouches);
    void removeDelegate(CCTouchDelegate* delegate);
    void removeAllDelegates();
    void setPriority(int priority, CCTouchDelegate* delegate);

    void touches(CCSet* touches, CCEvent* event, unsigned int index);
    void touchesBegan(CCSet* touches, CCEvent* event) override;
    void touchesMoved(CCSet* touches, CCEvent* event) override;
    void touchesEnded(CCSet* touches, CCEvent* event) override;
    void touchesCancelled(CCSet* touches, CCEvent* event) override;

    CCTouchHandler* findHandler(CCTouchDelegate* delegate);
    CCTouchHandler* findHandler(CCArray* array, CCTouchDelegate* delegate);

    CCArray* getTargetedHandlers() const { return m_pTargetedHandlers; }
    CCArray* getStandardHandlers() const { return m_pStandardHandlers; }

protected:
    void forceAddHandler(CCTouchHandler* handler, CCArray* array);
    void forceRemoveDelegate(CCTouchDelegate* delegate);
    void forceRemoveAllDelegates();
    void rearrangeHandlers(CCArray* array);
    void addHandler(CCTouchHandler* handler, CCArray* array);

    CCArray* m_pTargetedHandlers = nullptr;
    CCArray* m_pStandardHandlers = nullptr;
    bool m_bLocked = false;
    bool m_bToAdd = false;
    bool m_bToRemove = false;
    CCArray* m_pHandlersToAdd = nullptr;
    std::vector<CCTouchDelegate*> m_handlersToRemove;
    bool m_bToQuit = false;
    bool m_bDispatchEvents = false;
    ccTouchHandlerHelperData m_sHandlerHelperData[ccTouchMax] = {};
};

}  // namespace stage2d

#endif
