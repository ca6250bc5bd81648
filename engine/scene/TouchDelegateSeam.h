// The view's touch-delegate interface, which the touch dispatcher implements so the GL view can hand it
// touch sets.
#ifndef QUELLANE_ENGINE_SCENE_TOUCHDELEGATESEAM_H
#define QUELLANE_ENGINE_SCENE_TOUCHDELEGATESEAM_H

#if __has_include("engine/platform/CCEGLViewProtocol.h")
#include "engine/platform/CCEGLViewProtocol.h"
#else
#include "engine/scene/CCTouch.h"
namespace stage2d {
class EGLTouchDelegate {
public:
    virtual void touchesBegan(CCSet* touches, CCEvent* event) = 0;
    virtual void touchesMoved(CCSet* touches, CCEvent* event) = 0;
    virtual void touchesEnded(CCSet* touches, CCEvent* event) = 0;
    virtual void touchesCancelled(CCSet* touches, CCEvent* event) = 0;
    virtual ~EGLTouchDelegate() = default;
};
}  // namespace stage2d
#endif

#endif
