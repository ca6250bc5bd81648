/*
 * Connects a scene node to touch, keypad and accelerometer input, and lets one of several such
 * nodes be shown at a time. The setters record a wish in a flag and pass it on to the director's
 * services only while the node is running. Hence onEnter registers whatever was enabled
 * beforehand, and onExit takes it back but leaves the flags set for the next entry. The multiplex
 * keeps its layers alive in an array of its own and adds just the shown one as a child, so
 * switching drives those same enter and exit calls.
 */
#include "engine/scene/CCLayer.h"

#include <cstdarg>

#include "engine/foundation/CreateInitialised.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCTouchDispatcher.h"

namespace stage2d {

CCLayer::CCLayer() {
    // The position then means the lower left corner, while the middle stays the pivot for scaling
    // and rotation. The anchor in points follows when init sets the content size.
    m_bIgnoreAnchorPointForPosition = true;
    setAnchorPoint(CCPoint(0.5f, 0.5f));
}

CCLayer::~CCLayer() {
    unregisterScriptTouchHandler();
    unregisterScriptKeypadHandler();
    unregisterScriptAccelerateHandler();
}

void CCLayer::registerScriptTouchHandler(int handler, bool isMultiTouches, int priority, bool swallowsTouches) {
    // Drops the previous entry first, so replacing a handler does not leak its reference. The
    // dispatcher is not told: a layer already registered keeps its old registration until
    // registerWithTouchDispatcher next runs.
    unregisterScriptTouchHandler();
    m_pScriptTouchHandlerEntry = CCTouchScriptHandlerEntry::create(handler, isMultiTouches, priority, swallowsTouches);
    m_pScriptTouchHandlerEntry->retain();
}

void CCLayer::unregisterScriptTouchHandler() {
    if (m_pScriptTouchHandlerEntry) m_pScriptTouchHandlerEntry->release();
    // Cleared so that a second call, such as the one from the destructor, does not release the
    // entry twice.
    m_pScriptTouchHandlerEntry = nullptr;
}

void CCLayer::registerScriptKeypadHandler(int handler) {
    unregisterScriptKeypadHandler();
    m_pScriptKeypadHandlerEntry = CCScriptHandlerEntry::create(handler);
    m_pScriptKeypadHandlerEntry->retain();
}

void CCLayer::unregisterScriptKeypadHandler() {
    if (m_pScriptKeypadHandlerEntry) m_pScriptKeypadHandlerEntry->release();
    m_pScriptKeypadHandlerEntry = nullptr;
}

void CCLayer::registerScriptAccelerateHandler(int handler) {
    unregisterScriptAccelerateHandler();
    m_pScriptAccelerateHandlerEntry = CCScriptHandlerEntry::create(handler);
    m_pScriptAccelerateHandlerEntry->retain();
}

void CCLayer::unregisterScriptAccelerateHandler() {
    if (m_pScriptAccelerateHandlerEntry) m_pScriptAccelerateHandlerEntry->release();
    m_pScriptAccelerateHandlerEntry = nullptr;
}

CCLayer* CCLayer::create() {
    return createInitialised<CCLayer>([&](CCLayer* layer) { return layer->init(); });
}

// Fails without a director, since the size comes from its window. setContentSize is virtual, so a
// subclass's override already runs here, before the rest of the subclass's own init.
bool CCLayer::init() {
    CCDirector* director = CCDirector::sharedDirector();
    if (!director) return false;
    setContentSize(director->getWinSize());
    m_bTouchEnabled = false;
    m_bAccelerometerEnabled = false;
    return true;
}

// A script entry takes precedence over the touch mode. Only one-by-one registration carries a
// priority: in the all-at-once cases 0 is passed and m_nTouchPriority has no effect.
void CCLayer::registerWithTouchDispatcher() {
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    if (m_pScriptTouchHandlerEntry) {
        if (m_pScriptTouchHandlerEntry->isMultiTouches()) {
            dispatcher->addStandardDelegate(this, 0);
        } else {
            dispatcher->addTargetedDelegate(this, m_pScriptTouchHandlerEntry->getPriority(),
                                            m_pScriptTouchHandlerEntry->getSwallowsTouches());
        }
        return;
    }
    if (m_eTouchMode != kCCTouchesAllAtOnce) dispatcher->addTargetedDelegate(this, m_nTouchPriority, true);
    else dispatcher->addStandardDelegate(this, 0);
}

// The early return keeps the layer from being registered twice. Off stage only the flag changes,
// and onEnter acts on it later.
void CCLayer::setTouchEnabled(bool enabled) {
    if (m_bTouchEnabled == enabled) return;
    m_bTouchEnabled = enabled;
    if (!m_bRunning) return;
    if (enabled) registerWithTouchDispatcher();
    else CCDirector::sharedDirector()->getTouchDispatcher()->removeDelegate(this);
}

void CCLayer::setTouchMode(ccTouchesMode mode) {
    if (m_eTouchMode == mode) return;
    m_eTouchMode = mode;
    // The dispatcher learns the mode only at registration, so an enabled layer is switched off and
    // on again. Off stage the two calls merely flip the flag and back.
    if (m_bTouchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void CCLayer::setTouchPriority(int priority) {
    if (m_nTouchPriority == priority) return;
    m_nTouchPriority = priority;
    if (m_bTouchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void CCLayer::setAccelerometerEnabled(bool enabled) {
    if (enabled == m_bAccelerometerEnabled) return;
    m_bAccelerometerEnabled = enabled;
    if (m_bRunning) CCDirector::sharedDirector()->getAccelerometer()->setDelegate(enabled ? this : nullptr);
}

// The interval is not stored: the call has an effect only on a running layer with its
// accelerometer enabled, so make it after both hold.
void CCLayer::setAccelerometerInterval(double interval) {
    if (m_bAccelerometerEnabled && m_bRunning) {
        CCDirector::sharedDirector()->getAccelerometer()->setAccelerometerInterval(static_cast<float>(interval));
    }
}

void CCLayer::setKeypadEnabled(bool enabled) {
    if (enabled == m_bKeypadEnabled) return;
    m_bKeypadEnabled = enabled;
    if (!m_bRunning) return;
    CCKeypadDispatcher* dispatcher = CCDirector::sharedDirector()->getKeypadDispatcher();
    if (enabled) dispatcher->addDelegate(this);
    else dispatcher->removeDelegate(this);
}

// Registers directly rather than through the setters, which would return at once because the flags
// already hold the wanted value.
void CCLayer::onEnter() {
    CCDirector* director = CCDirector::sharedDirector();
    // Registering before the children enter puts a parent layer ahead of its child layers.
    if (m_bTouchEnabled) registerWithTouchDispatcher();
    CCNode::onEnter();
    if (m_bAccelerometerEnabled) director->getAccelerometer()->setDelegate(this);
    if (m_bKeypadEnabled) director->getKeypadDispatcher()->addDelegate(this);
}

void CCLayer::onEnterTransitionDidFinish() {
    // Set a second time because the accelerometer has one shared delegate: a layer leaving during
    // the transition passes null in its onExit, which may come after this layer's onEnter.
    if (m_bAccelerometerEnabled) CCDirector::sharedDirector()->getAccelerometer()->setDelegate(this);
    CCNode::onEnterTransitionDidFinish();
}

void CCLayer::onExit() {
    CCDirector* director = CCDirector::sharedDirector();
    if (m_bTouchEnabled) director->getTouchDispatcher()->removeDelegate(this);
    if (m_bAccelerometerEnabled) director->getAccelerometer()->setDelegate(nullptr);
    if (m_bKeypadEnabled) director->getKeypadDispatcher()->removeDelegate(this);
    CCNode::onExit();
}

// Returning true claims the touch, so its later moves and its end are sent here too. Override it
// to turn down touches outside an area.
bool CCLayer::ccTouchBegan(CCTouch*, CCEvent*) {
    return true;
}

// These defaults do nothing, so a subclass overrides just the events it wants.
void CCLayer::ccTouchMoved(CCTouch*, CCEvent*) {}
void CCLayer::ccTouchEnded(CCTouch*, CCEvent*) {}
void CCLayer::ccTouchCancelled(CCTouch*, CCEvent*) {}
void CCLayer::ccTouchesBegan(CCSet*, CCEvent*) {}
void CCLayer::ccTouchesMoved(CCSet*, CCEvent*) {}
void CCLayer::ccTouchesEnded(CCSet*, CCEvent*) {}
void CCLayer::ccTouchesCancelled(CCSet*, CCEvent*) {}
void CCLayer::didAccelerate(CCAcceleration*) {}
void CCLayer::keyBackClicked() {}
void CCLayer::keyMenuClicked() {}

// ---- CCLayerMultiplex ----

CCLayerMultiplex::~CCLayerMultiplex() {
    if (m_pLayers) m_pLayers->release();
}

// Starts with no layers and shows nothing. After addLayer, call switchTo(0) to show the first one.
CCLayerMultiplex* CCLayerMultiplex::create() {
    return createInitialised<CCLayerMultiplex>([&](CCLayerMultiplex* multiplex) {
        return multiplex->CCLayer::init();
    });
}

CCLayerMultiplex* CCLayerMultiplex::create(CCLayer* layer, ...) {
    va_list args;
    va_start(args, layer);
    // The lambda reads args by reference, so initialisation has to be over before va_end.
    CCLayerMultiplex* multiplex = createInitialised<CCLayerMultiplex>(
        [&](CCLayerMultiplex* created) { return created->initWithLayers(layer, args); });
    va_end(args);
    return multiplex;
}

CCLayerMultiplex* CCLayerMultiplex::createWithLayer(CCLayer* layer) {
    // The null pointer ends the argument list, leaving a single layer.
    return create(layer, nullptr);
}

CCLayerMultiplex* CCLayerMultiplex::createWithArray(CCArray* layers) {
    return createInitialised<CCLayerMultiplex>([&](CCLayerMultiplex* multiplex) {
        return multiplex->initWithArray(layers);
    });
}

// Takes layers until a null pointer turns up and shows the first. A null first layer makes
// creation fail, as there would be nothing to show.
bool CCLayerMultiplex::initWithLayers(CCLayer* layer, va_list params) {
    if (!CCLayer::init() || !layer) return false;
    m_pLayers = CCArray::createWithCapacity(5);
    m_pLayers->retain();
    m_pLayers->addObject(layer);
    while (CCLayer* next = va_arg(params, CCLayer*)) m_pLayers->addObject(next);
    m_nEnabledLayer = 0;
    addChild(static_cast<CCNode*>(m_pLayers->objectAtIndex(0)));
    return true;
}

// Copies the entries into an array of its own, so later changes to the caller's array do not
// disturb the indices. An empty array is refused because layer 0 is shown at once.
bool CCLayerMultiplex::initWithArray(CCArray* layers) {
    if (!CCLayer::init() || !layers || layers->count() == 0) return false;
    m_pLayers = CCArray::createWithCapacity(layers->count());
    m_pLayers->addObjectsFromArray(layers);
    m_pLayers->retain();
    m_nEnabledLayer = 0;
    addChild(static_cast<CCNode*>(m_pLayers->objectAtIndex(0)));
    return true;
}

// Appends without showing. The array is made here if the multiplex began empty.
void CCLayerMultiplex::addLayer(CCLayer* layer) {
    if (!layer) return;
    if (!m_pLayers) {
        m_pLayers = CCArray::createWithCapacity(5);
        m_pLayers->retain();
    }
    m_pLayers->addObject(layer);
}

CCLayer* CCLayerMultiplex::layerAt(unsigned int n) const {
    if (!m_pLayers || n >= m_pLayers->count()) return nullptr;
    // A released slot holds a plain CCObject, for which the cast gives null, just as for an index
    // out of range.
    return dynamic_cast<CCLayer*>(m_pLayers->objectAtIndex(n));
}

bool CCLayerMultiplex::canShow(unsigned int n) const {
    return layerAt(n) != nullptr;
}

// The array's own reference keeps the outgoing layer alive, so it can be shown again, though
// removal with cleanup has stopped its actions and schedules. Passing the current index takes the
// layer out and enters it afresh.
void CCLayerMultiplex::switchTo(unsigned int n) {
    if (!canShow(n)) return;
    if (CCLayer* shown = layerAt(m_nEnabledLayer)) removeChild(shown, true);
    m_nEnabledLayer = n;
    addChild(layerAt(n));
}

void CCLayerMultiplex::switchToAndReleaseMe(unsigned int n) {
    // The current index is refused because its slot is about to be emptied and could not be shown
    // afterwards. With layers 0, 1 and 2 and 0 shown, passing 2 empties slot 0, and layer 2 is
    // still found at 2.
    if (!canShow(n) || n == m_nEnabledLayer) return;
    if (CCLayer* shown = layerAt(m_nEnabledLayer)) {
        removeChild(shown, true);
        // An empty placeholder keeps the indices of the later layers; the slot cannot be shown again.
        CCObject* placeholder = new CCObject();
        m_pLayers->replaceObjectAtIndex(m_nEnabledLayer, placeholder, true);
        // The array holds its own reference by now, so the one from new is given up.
        placeholder->release();
    }
    m_nEnabledLayer = n;
    addChild(layerAt(n));
}

}  // namespace stage2d
