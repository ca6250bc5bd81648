// The touch callback interface. A delegate must also be a CCObject: handlers retain it through that side.
#ifndef QUELLANE_ENGINE_SCENE_CCTOUCHDELEGATEPROTOCOL_H
#define QUELLANE_ENGINE_SCENE_CCTOUCHDELEGATEPROTOCOL_H

#include "engine/scene/CCTouch.h"

namespace stage2d {

class CCTouchDelegate {
public:
    virtual ~CCTouchDelegate() = default;

    // One touch at a time (targeted handlers). Returning true claims the touch.
    virtual bool ccTouchBegan(CCTouch*, CCEvent*) { return false; }
    virtual void ccTouchMoved(CCTouch*, CCEvent*) {}
    virtual void ccTouchEnded(CCTouch*, CCEvent*) {}
    virtual void ccTouchCancelled(CCTouch*, CCEvent*) {}

    // Whole sets at once (standard handlers).
    virtual void ccTouchesBegan(CCSet*, CCEvent*) {}
    virtual void ccTouchesMoved(CCSet*, CCEvent*) {}
    virtual void ccTouchesEnded(CCSet*, CCEvent*) {}
    virtual void ccTouchesCancelled(CCSet*, CCEvent*) {}
};

}  // namespace stage2d

#endif
