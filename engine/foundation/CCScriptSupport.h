#ifndef QUELLANE_ENGINE_FOUNDATION_CCSCRIPTSUPPORT_H
#define QUELLANE_ENGINE_FOUNDATION_CCSCRIPTSUPPORT_H

#include "engine/foundation/CCObject.h"

namespace stage2d {

class CCNode;
class CCLayer;
class CCSet;
class CCTouch;
class CCAcceleration;
class CCCallFunc;
class CCNotificationCenter;
class CCTimer;

// Kinds of script engine: with kScriptTypeJavascript the engine hears of every object's destruction.
enum ccScriptType {
    kScriptTypeNone = 0,
    kScriptTypeLua = 1,
    kScriptTypeJavascript = 2,
};

// Node lifecycle events handed to a script engine.
enum {
    kCCNodeOnEnter = 0,
    kCCNodeOnExit = 1,
    kCCNodeOnEnterTransitionDidFinish = 2,
    kCCNodeOnExitTransitionDidStart = 3,
    kCCNodeOnCleanup = 4,
};

// What an embedded script engine would implement. No engine is installed in this program: every hook point
// asks the manager for one, finds none and does nothing.
class CCScriptEngineProtocol {
public:
    virtual ~CCScriptEngineProtocol() {}
    virtual int scriptKind() = 0;
    virtual void objectDestroyed(CCObject* pObject) = 0;
    virtual void releaseHandler(int nHandler) = 0;
    virtual int nodeEvent(CCNode* pNode, int nAction) = 0;
    virtual int notificationPosted(CCNotificationCenter* pCenter, const char* pszName) = 0;
    virtual int callFuncEvent(CCCallFunc* pAction, CCNode* pTarget) = 0;
    virtual int scheduledCall(int nHandler, float fInterval, CCNode* pNode) = 0;
    virtual int layerTouchesEvent(CCLayer* pLayer, int eventType, CCSet* pTouches) = 0;
    virtual int layerTouchEvent(CCLayer* pLayer, int eventType, CCTouch* pTouch) = 0;
    virtual int layerKeypadEvent(CCLayer* pLayer, int eventType) = 0;
    virtual int accelerometerEvent(CCLayer* pLayer, CCAcceleration* pAccelerationValue) = 0;
    virtual bool assertionFailed(bool cond, const char* msg) = 0;
};

// Holds the installed engine (owned). Main thread only.
class CCScriptEngineManager {
public:
    ~CCScriptEngineManager();

    static CCScriptEngineManager* sharedManager();
    static void purgeSharedManager();
    // The installed engine, or null; unlike sharedManager() it makes no manager, so the destructor of every
    // object (on whatever thread it dies) can ask cheaply.
    static CCScriptEngineProtocol* installedEngine();

    CCScriptEngineProtocol* getScriptEngine() { return m_pScriptEngine; }
    // Deletes the current engine, then installs the given one (which the manager then owns).
    void setScriptEngine(CCScriptEngineProtocol* pScriptEngine);
    void removeScriptEngine();

private:
    CCScriptEngineManager() : m_pScriptEngine(nullptr) {}
    CCScriptEngineProtocol* m_pScriptEngine;
};

// A script callback kept by the scheduler or a layer.
class CCScriptHandlerEntry : public CCObject {
public:
    static CCScriptHandlerEntry* create(int nHandler);
    ~CCScriptHandlerEntry() override;

    int getHandler() const { return m_nHandler; }
    int getEntryId() const { return m_nEntryId; }

protected:
    explicit CCScriptHandlerEntry(int nHandler);

    int m_nHandler;
    int m_nEntryId;  // from a process-wide counter shared by every kind of entry; the first is 1
};

// A script timer of the scheduler. Its timer comes from init(), which the scheduler provides with the timer
// class it owns.
class CCSchedulerScriptHandlerEntry : public CCScriptHandlerEntry {
public:
    static CCSchedulerScriptHandlerEntry* create(int nHandler, float fInterval, bool bPaused);
    ~CCSchedulerScriptHandlerEntry() override;

    bool init(float fInterval, bool bPaused);

    CCTimer* getTimer() { return m_pTimer; }
    bool isPaused() const { return m_bPaused; }
    void markedForDeletion() { m_bMarkedForDeletion = true; }
    bool isMarkedForDeletion() const { return m_bMarkedForDeletion; }

private:
    explicit CCSchedulerScriptHandlerEntry(int nHandler);

    CCTimer* m_pTimer;
    bool m_bPaused;
    bool m_bMarkedForDeletion;
};

// A script touch handler of a layer.
class CCTouchScriptHandlerEntry : public CCScriptHandlerEntry {
public:
    static CCTouchScriptHandlerEntry* create(int nHandler, bool bIsMultiTouches, int nPriority,
                                             bool bSwallowsTouches);
    ~CCTouchScriptHandlerEntry() override {}

    bool init(bool bIsMultiTouches, int nPriority, bool bSwallowsTouches);

    bool isMultiTouches() const { return m_bIsMultiTouches; }
    int getPriority() const { return m_nPriority; }
    bool getSwallowsTouches() const { return m_bSwallowsTouches; }

private:
    explicit CCTouchScriptHandlerEntry(int nHandler);

    bool m_bIsMultiTouches;
    int m_nPriority;
    bool m_bSwallowsTouches;
};

// Passes a failed condition to the installed script engine, if any.
bool cc_assert_script_compatible(bool cond, const char* msg);

}  // namespace stage2d

#endif
