// A node that receives input: touches, keypad and accelerometer, registered with the director's
// dispatchers while it is running. And the multiplex layer, which shows one of several layers at a time.
#ifndef QUELLANE_ENGINE_SCENE_CCLAYER_H
#define QUELLANE_ENGINE_SCENE_CCLAYER_H

#include <climits>

#include "engine/foundation/CCScriptSupport.h"
#include "engine/scene/CCAccelerometer.h"
#include "engine/scene/CCKeypadDispatcher.h"
#include "engine/scene/CCNode.h"
#include "engine/scene/CCTouchDelegateProtocol.h"

namespace stage2d {

// Chooses between ccTouches calls, which get a whole set of touches, and ccTouch calls, which get
// them singly and can claim them.
typedef enum { kCCTouchesAllAtOnce = 0, kCCTouchesOneByOne = 1 } ccTouchesMode;

// Input reaches a subclass through the overridden delegate methods. Enabling may come before or
// after the layer enters the stage. An override of onEnter or onExit must call this class's
// version, or the registrations are not made or not undone.
class CCLayer : public CCNode, public CCTouchDelegate, public CCAccelerometerDelegate, public CCKeypadDelegate {
public:
    CCLayer();
    ~CCLayer() override;

    static CCLayer* create();
    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    // Claims every touch offered one by one.
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;
    void ccTouchesBegan(CCSet* touches, CCEvent* event) override;
    void ccTouchesMoved(CCSet* touches, CCEvent* event) override;
    void ccTouchesEnded(CCSet* touches, CCEvent* event) override;
    void ccTouchesCancelled(CCSet* touches, CCEvent* event) override;
    void didAccelerate(CCAcceleration* acceleration) override;

    // Called on entering and on enabling while running. Override it to register with another
    // priority or in another manner.
    virtual void registerWithTouchDispatcher();
    // By default touches come one by one and are not swallowed, unlike the layer's own one-by-one
    // mode, which does swallow them.
    virtual void registerScriptTouchHandler(int handler, bool isMultiTouches = false, int priority = INT_MIN,
                                            bool swallowsTouches = false);
    virtual void unregisterScriptTouchHandler();
    virtual bool isTouchEnabled() const { return m_bTouchEnabled; }
    virtual void setTouchEnabled(bool enabled);
    virtual void setTouchMode(ccTouchesMode mode);
    virtual ccTouchesMode getTouchMode() const { return m_eTouchMode; }
    // Counts only in one-by-one mode without a script entry.
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority() const { return m_nTouchPriority; }
    virtual bool isAccelerometerEnabled() const { return m_bAccelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool enabled);
    virtual void setAccelerometerInterval(double interval);
    virtual bool isKeypadEnabled() const { return m_bKeypadEnabled; }
    virtual void setKeypadEnabled(bool enabled);
    void keyBackClicked() override;
    void keyMenuClicked() override;

    void registerScriptKeypadHandler(int handler);
    void unregisterScriptKeypadHandler();
    void registerScriptAccelerateHandler(int handler);
    void unregisterScriptAccelerateHandler();
    // May be null. The layer keeps ownership, and the entry is released when the handler is
    // replaced or unregistered.
    CCTouchScriptHandlerEntry* getScriptTouchHandlerEntry() const { return m_pScriptTouchHandlerEntry; }

protected:
    // Script handler entries: only a script engine would use them, and none is installed in this program.
    CCTouchScriptHandlerEntry* m_pScriptTouchHandlerEntry = nullptr;
    CCScriptHandlerEntry* m_pScriptKeypadHandlerEntry = nullptr;
    CCScriptHandlerEntry* m_pScriptAccelerateHandlerEntry = nullptr;
    // These flags say what is wanted, not what is registered: registration also needs the layer to
    // be running.
    bool m_bTouchEnabled = false;
    bool m_bAccelerometerEnabled = false;
    bool m_bKeypadEnabled = false;
    int m_nTouchPriority = 0;
    // Set this through setTouchMode, since writing the field alone leaves an existing registration
    // as it was.
    ccTouchesMode m_eTouchMode = kCCTouchesAllAtOnce;
};

// Owns a list of layers and swaps which one is its child. Indices stay stable for its whole life,
// because slots are emptied rather than removed.
class CCLayerMultiplex : public CCLayer {
public:
    CCLayerMultiplex() = default;
    ~CCLayerMultiplex() override;

    static CCLayerMultiplex* create();
    // Layers up to a terminating null pointer.
    static CCLayerMultiplex* create(CCLayer* layer, ...);
    static CCLayerMultiplex* createWithLayer(CCLayer* layer);
    static CCLayerMultiplex* createWithArray(CCArray* layers);

    // The caller starts the list with va_start and ends it with va_end.
    bool initWithLayers(CCLayer* layer, va_list params);
    bool initWithArray(CCArray* layers);

    void addLayer(CCLayer* layer);
    // Index out of range, or a slot whose layer was released: ignored.
    void switchTo(unsigned int n);
    // Drops the outgoing layer for good, which frees its memory if nobody else holds it. Does
    // nothing when n is already the current index.
    void switchToAndReleaseMe(unsigned int n);

    unsigned int getEnabledLayer() const { return m_nEnabledLayer; }
    CCLayer* layerAt(unsigned int n) const;

protected:
    // True for an index in range whose slot still holds a layer.
    bool canShow(unsigned int n) const;

    // Starts at 0 even while the list is empty, so 0 does not prove that a layer is shown.
    unsigned int m_nEnabledLayer = 0;
    // Holds one reference for each layer, apart from the child reference of the shown one. Null
    // until the first layer is given.
    CCArray* m_pLayers = nullptr;
};

}  // namespace stage2d

#endif
