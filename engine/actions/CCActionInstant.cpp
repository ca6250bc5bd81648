/*
 * Does one-shot work on a node: changes its visibility, flip or position, removes it, or calls
 * back into the program or a script. A step hands over to update, and an overriding update does
 * the whole work whatever time it gets. The callback forms share one update that calls the virtual
 * execute, where each form picks its arguments. Copies are built in layers: a class makes its
 * ActionCopy from the zone, calls a base's copyWithZone with the same zone, then sets its own
 * fields.
 */
#include "engine/actions/CCActionInstant.h"

#include <cstdint>
#include <typeinfo>

#include "engine/actions/ActionParts.h"
#include "engine/foundation/CCScriptSupport.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/foundation/ccMacros.h"
#include "engine/render/CCSprite.h"
#include "engine/scene/CCNode.h"

namespace stage2d {

namespace {

// The class id shared by the call-function forms, worked out once from the base's run-time type name.
long callFuncClassId() {
    // Built on the first call and kept. The cast narrows the hash to 32 signed bits, so the id
    // stays in that range even where long has 64 bits.
    static const long id = static_cast<int32_t>(getHashCodeByString(typeid(CCCallFunc).name()));
    return id;
}

// A selector needs both its member function and the object to call it on.
template <typename Selector, typename... Args>
void callSelector(CCObject* receiver, Selector selector, Args... args) {
    if (receiver && selector) (receiver->*selector)(args...);
}

// For actions without parameters: the initialiser has nothing to set and reports success.
template <typename T>
T* createPlain() {
    return createInitialised<T>([](T*) { return true; });
}

}  // namespace

// ---- CCActionInstant ----

CCObject* CCActionInstant::copyWithZone(CCZone* zone) {
    ActionCopy<CCActionInstant> copy(zone);
    CCAction::copyWithZone(zone);
    return copy.get();
}

void CCActionInstant::update(float) {}

bool CCActionInstant::isDone() {
    return true;
}

// The delta is ignored, so even a step of 0 runs the action in full.
void CCActionInstant::step(float) {
    update(1.0f);
}

// The default for actions with no opposite of their own: a reversed place sets the same position,
// a reversed callback calls again.
CCFiniteTimeAction* CCActionInstant::reverse() {
    return autoreleasedCopy(this);
}

// ---- visibility ----

CCShow* CCShow::create() {
    return createPlain<CCShow>();
}

CCObject* CCShow::copyWithZone(CCZone* zone) {
    ActionCopy<CCShow> copy(zone);
    CCActionInstant::copyWithZone(zone);
    return copy.get();
}

void CCShow::update(float) {
    if (m_pTarget) m_pTarget->setVisible(true);
}

// The opposite is fixed, not remembered: reversing hides the node even if it was visible before
// the show ran.
CCFiniteTimeAction* CCShow::reverse() {
    return CCHide::create();
}

CCHide* CCHide::create() {
    return createPlain<CCHide>();
}

CCObject* CCHide::copyWithZone(CCZone* zone) {
    ActionCopy<CCHide> copy(zone);
    CCActionInstant::copyWithZone(zone);
    return copy.get();
}

void CCHide::update(float) {
    if (m_pTarget) m_pTarget->setVisible(false);
}

CCFiniteTimeAction* CCHide::reverse() {
    return CCShow::create();
}

CCToggleVisibility* CCToggleVisibility::create() {
    return createPlain<CCToggleVisibility>();
}

CCObject* CCToggleVisibility::copyWithZone(CCZone* zone) {
    ActionCopy<CCToggleVisibility> copy(zone);
    CCActionInstant::copyWithZone(zone);
    return copy.get();
}

// Works from the node's state at the moment of the run, so two runs cancel out, and the inherited
// reverse, a plain copy, undoes the toggle.
void CCToggleVisibility::update(float) {
    if (m_pTarget) m_pTarget->setVisible(!m_pTarget->isVisible());
}

// ---- CCRemoveSelf ----

CCRemoveSelf* CCRemoveSelf::create(bool cleanup) {
    return createInitialised<CCRemoveSelf>([&](CCRemoveSelf* r) { return r->init(cleanup); });
}

bool CCRemoveSelf::init(bool cleanup) {
    m_bIsNeedCleanUp = cleanup;
    return true;
}

CCObject* CCRemoveSelf::copyWithZone(CCZone* zone) {
    ActionCopy<CCRemoveSelf> copy(zone);
    CCActionInstant::copyWithZone(zone);
    copy->init(m_bIsNeedCleanUp);
    return copy.get();
}

void CCRemoveSelf::update(float) {
    // Removal can drop the last reference to the node, so nothing touches m_pTarget after this
    // call.
    if (m_pTarget) m_pTarget->removeFromParentAndCleanup(m_bIsNeedCleanUp);
}

// A removal is not undone: the reverse removes the node too, with the same cleanup choice.
CCFiniteTimeAction* CCRemoveSelf::reverse() {
    return CCRemoveSelf::create(m_bIsNeedCleanUp);
}

// ---- flips ----

CCFlipX* CCFlipX::create(bool x) {
    return createInitialised<CCFlipX>([&](CCFlipX* f) { return f->initWithFlipX(x); });
}

bool CCFlipX::initWithFlipX(bool x) {
    m_bFlipX = x;
    return true;
}

CCObject* CCFlipX::copyWithZone(CCZone* zone) {
    ActionCopy<CCFlipX> copy(zone);
    CCActionInstant::copyWithZone(zone);
    copy->initWithFlipX(m_bFlipX);
    return copy.get();
}

void CCFlipX::update(float) {
    // The cast yields null for a null target as well as for a node that is not a sprite. The flag
    // is set, not toggled, so a second run gives the same result.
    if (auto* sprite = dynamic_cast<CCSprite*>(m_pTarget)) sprite->setFlipX(m_bFlipX);
}

// Gives the opposite flag, not the sprite's earlier one: the reverse of a flip to true sets false
// even on a sprite that was flipped beforehand.
CCFiniteTimeAction* CCFlipX::reverse() {
    return CCFlipX::create(!m_bFlipX);
}

CCFlipY* CCFlipY::create(bool y) {
    return createInitialised<CCFlipY>([&](CCFlipY* f) { return f->initWithFlipY(y); });
}

bool CCFlipY::initWithFlipY(bool y) {
    m_bFlipY = y;
    return true;
}

CCObject* CCFlipY::copyWithZone(CCZone* zone) {
    ActionCopy<CCFlipY> copy(zone);
    CCActionInstant::copyWithZone(zone);
    copy->initWithFlipY(m_bFlipY);
    return copy.get();
}

void CCFlipY::update(float) {
    if (auto* sprite = dynamic_cast<CCSprite*>(m_pTarget)) sprite->setFlipY(m_bFlipY);
}

CCFiniteTimeAction* CCFlipY::reverse() {
    return CCFlipY::create(!m_bFlipY);
}

// ---- CCPlace ----

CCPlace* CCPlace::create(const CCPoint& position) {
    return createInitialised<CCPlace>([&](CCPlace* p) { return p->initWithPosition(position); });
}

bool CCPlace::initWithPosition(const CCPoint& position) {
    m_tPosition = position;
    return true;
}

CCObject* CCPlace::copyWithZone(CCZone* zone) {
    ActionCopy<CCPlace> copy(zone);
    CCActionInstant::copyWithZone(zone);
    copy->initWithPosition(m_tPosition);
    return copy.get();
}

void CCPlace::update(float) {
    if (m_pTarget) m_pTarget->setPosition(m_tPosition);
}

// ---- CCCallFunc ----

CCCallFunc::~CCCallFunc() {
    // A handler id of zero means none. The engine is looked up again here, since it may have gone
    // since the action was made.
    if (m_nScriptHandler) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::installedEngine()) {
            engine->releaseHandler(m_nScriptHandler);
        }
    }
    CC_SAFE_RELEASE(m_pSelectorTarget);
}

CCCallFunc* CCCallFunc::create(CCObject* selectorTarget, SEL_CallFunc selector) {
    return createInitialised<CCCallFunc>([&](CCCallFunc* action) {
        if (!action->initWithTarget(selectorTarget)) return false;
        action->m_pCallFunc = selector;
        return true;
    });
}

CCCallFunc* CCCallFunc::create(int scriptHandler) {
    CCCallFunc* action = new CCCallFunc();
    action->m_nScriptHandler = scriptHandler;
    action->autorelease();
    return action;
}

// Null is accepted: the action is still created, and callSelector then skips the call.
bool CCCallFunc::initWithTarget(CCObject* selectorTarget) {
    holdRetained(m_pSelectorTarget, selectorTarget);
    return true;
}

CCObject* CCCallFunc::copyWithZone(CCZone* zone) {
    ActionCopy<CCCallFunc> copy(zone);
    CCActionInstant::copyWithZone(zone);
    copy->initWithTarget(m_pSelectorTarget);
    copy->m_pCallFunc = m_pCallFunc;
    return copy.get();
}

// Each call runs the callback once and ignores the time, so a repeat that updates it three times
// calls three times. Subclasses change execute and leave this alone.
void CCCallFunc::update(float) {
    execute();
}

void CCCallFunc::execute() {
    callSelector(m_pSelectorTarget, m_pCallFunc);
    if (m_nScriptHandler) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::installedEngine()) {
            engine->callFuncEvent(this, nullptr);
        }
    }
}

// ---- CCCallFuncN ----

CCCallFuncN* CCCallFuncN::create(CCObject* selectorTarget, SEL_CallFuncN selector) {
    return createInitialised<CCCallFuncN>(
        [&](CCCallFuncN* action) { return action->initWithTarget(selectorTarget, selector); });
}

CCCallFuncN* CCCallFuncN::create(int scriptHandler) {
    CCCallFuncN* action = new CCCallFuncN();
    action->m_nScriptHandler = scriptHandler;
    action->autorelease();
    return action;
}

// CCCallFuncN, CCCallFuncND and CCCallFuncO return the same id, so it marks a callback action but
// not which form it is.
long CCCallFuncN::getClassTypeInfo() {
    return callFuncClassId();
}

bool CCCallFuncN::initWithTarget(CCObject* selectorTarget, SEL_CallFuncN selector) {
    if (!CCCallFunc::initWithTarget(selectorTarget)) return false;
    m_pCallFuncN = selector;
    return true;
}

CCObject* CCCallFuncN::copyWithZone(CCZone* zone) {
    ActionCopy<CCCallFuncN> copy(zone);
    // Goes past CCCallFunc's copy, because initWithTarget below sets both the selector target and
    // this form's selector.
    CCActionInstant::copyWithZone(zone);
    copy->initWithTarget(m_pSelectorTarget, m_pCallFuncN);
    return copy.get();
}

void CCCallFuncN::execute() {
    callSelector(m_pSelectorTarget, m_pCallFuncN, m_pTarget);
    if (m_nScriptHandler) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::installedEngine()) {
            engine->callFuncEvent(this, m_pTarget);
        }
    }
}

// ---- CCCallFuncND ----

CCCallFuncND* CCCallFuncND::create(CCObject* selectorTarget, SEL_CallFuncND selector, void* data) {
    return createInitialised<CCCallFuncND>(
        [&](CCCallFuncND* action) { return action->initWithTarget(selectorTarget, selector, data); });
}

long CCCallFuncND::getClassTypeInfo() {
    return callFuncClassId();
}

bool CCCallFuncND::initWithTarget(CCObject* selectorTarget, SEL_CallFuncND selector, void* data) {
    if (!CCCallFunc::initWithTarget(selectorTarget)) return false;
    // The pointer is stored as it is, and copies share it, so the data must outlive every action
    // that will pass it on.
    m_pData = data;
    m_pCallFuncND = selector;
    return true;
}

CCObject* CCCallFuncND::copyWithZone(CCZone* zone) {
    ActionCopy<CCCallFuncND> copy(zone);
    CCActionInstant::copyWithZone(zone);
    copy->initWithTarget(m_pSelectorTarget, m_pCallFuncND, m_pData);
    return copy.get();
}

void CCCallFuncND::execute() {
    callSelector(m_pSelectorTarget, m_pCallFuncND, m_pTarget, m_pData);
}

// ---- CCCallFuncO ----

CCCallFuncO::~CCCallFuncO() {
    CC_SAFE_RELEASE(m_pObject);
}

CCCallFuncO* CCCallFuncO::create(CCObject* selectorTarget, SEL_CallFuncO selector, CCObject* object) {
    return createInitialised<CCCallFuncO>(
        [&](CCCallFuncO* action) { return action->initWithTarget(selectorTarget, selector, object); });
}

long CCCallFuncO::getClassTypeInfo() {
    return callFuncClassId();
}

bool CCCallFuncO::initWithTarget(CCObject* selectorTarget, SEL_CallFuncO selector, CCObject* object) {
    if (!CCCallFunc::initWithTarget(selectorTarget)) return false;
    // Retained so that it survives until the callback runs; null is allowed and reaches the
    // selector as null.
    holdRetained(m_pObject, object);
    m_pCallFuncO = selector;
    return true;
}

CCObject* CCCallFuncO::copyWithZone(CCZone* zone) {
    ActionCopy<CCCallFuncO> copy(zone);
    CCActionInstant::copyWithZone(zone);
    copy->initWithTarget(m_pSelectorTarget, m_pCallFuncO, m_pObject);
    return copy.get();
}

void CCCallFuncO::execute() {
    callSelector(m_pSelectorTarget, m_pCallFuncO, m_pObject);
}

}  // namespace stage2d
