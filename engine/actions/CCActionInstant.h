// Actions that do their whole work at once: show, hide or toggle a node, remove it, flip a sprite, place a
// node, or call back into the program. Run on no target, or on a node of the wrong kind, they do nothing.
#ifndef QUELLANE_ENGINE_ACTIONS_CCACTIONINSTANT_H
#define QUELLANE_ENGINE_ACTIONS_CCACTIONINSTANT_H

#include "engine/platform/CCTypeInfo.h"
#include "engine/scene/CCAction.h"

namespace stage2d {

class CCActionInstant : public CCFiniteTimeAction {
public:
    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
    bool isDone() override;
    void step(float dt) override;
    // An autoreleased copy.
    CCFiniteTimeAction* reverse() override;
};

class CCShow : public CCActionInstant {
public:
    static CCShow* create();
    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;
};

class CCHide : public CCActionInstant {
public:
    static CCHide* create();
    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;
};

class CCToggleVisibility : public CCActionInstant {
public:
    static CCToggleVisibility* create();
    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
};

class CCRemoveSelf : public CCActionInstant {
public:
    static CCRemoveSelf* create(bool cleanup = true);
    bool init(bool cleanup);
    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;

protected:
    bool m_bIsNeedCleanUp = false;
};

// Flips a sprite; any other target is left alone.
class CCFlipX : public CCActionInstant {
public:
    static CCFlipX* create(bool x);
    bool initWithFlipX(bool x);
    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;

protected:
    bool m_bFlipX = false;
};

class CCFlipY : public CCActionInstant {
public:
    static CCFlipY* create(bool y);
    bool initWithFlipY(bool y);
    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;

protected:
    bool m_bFlipY = false;
};

class CCPlace : public CCActionInstant {
public:
    static CCPlace* create(const CCPoint& position);
    bool initWithPosition(const CCPoint& position);
    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;

protected:
    CCPoint m_tPosition;
};

// Calls a member function of a retained selector target, or a script handler. The handler reaches a script
// engine only while one is installed; with no selector target the selector is not called.
class CCCallFunc : public CCActionInstant {
public:
    ~CCCallFunc() override;

    static CCCallFunc* create(CCObject* selectorTarget, SEL_CallFunc selector);
    static CCCallFunc* create(int scriptHandler);

    virtual bool initWithTarget(CCObject* selectorTarget);
    virtual void execute();

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;

    CCObject* getTargetCallback() const { return m_pSelectorTarget; }
    int getScriptHandler() const { return m_nScriptHandler; }

protected:
    CCObject* m_pSelectorTarget = nullptr;
    int m_nScriptHandler = 0;
    SEL_CallFunc m_pCallFunc = nullptr;
};

// Calls its selector with the node running the action.
class CCCallFuncN : public CCCallFunc, public TypeInfo {
public:
    static CCCallFuncN* create(CCObject* selectorTarget, SEL_CallFuncN selector);
    static CCCallFuncN* create(int scriptHandler);

    long getClassTypeInfo() override;
    using CCCallFunc::initWithTarget;
    virtual bool initWithTarget(CCObject* selectorTarget, SEL_CallFuncN selector);

    void execute() override;
    CCObject* copyWithZone(CCZone* zone) override;

protected:
    SEL_CallFuncN m_pCallFuncN = nullptr;
};

// Calls its selector with the node and a data pointer that it neither owns nor changes.
class CCCallFuncND : public CCCallFuncN {
public:
    static CCCallFuncND* create(CCObject* selectorTarget, SEL_CallFuncND selector, void* data);

    long getClassTypeInfo() override;
    using CCCallFuncN::initWithTarget;
    virtual bool initWithTarget(CCObject* selectorTarget, SEL_CallFuncND selector, void* data);

    void execute() override;
    CCObject* copyWithZone(CCZone* zone) override;

protected:
    SEL_CallFuncND m_pCallFuncND = nullptr;
    void* m_pData = nullptr;
};

// Calls its selector with an object that it keeps retained.
class CCCallFuncO : public CCCallFunc, public TypeInfo {
public:
    ~CCCallFuncO() override;

    static CCCallFuncO* create(CCObject* selectorTarget, SEL_CallFuncO selector, CCObject* object);

    long getClassTypeInfo() override;
    using CCCallFunc::initWithTarget;
    virtual bool initWithTarget(CCObject* selectorTarget, SEL_CallFuncO selector, CCObject* object);

    void execute() override;
    CCObject* copyWithZone(CCZone* zone) override;

    CCObject* getObject() const { return m_pObject; }

protected:
    SEL_CallFuncO m_pCallFuncO = nullptr;
    CCObject* m_pObject = nullptr;
};

}  // namespace stage2d

#endif
