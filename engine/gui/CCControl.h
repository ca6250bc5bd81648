// The base of the engine's GUI controls: a colour layer with a control state, the enabled, selected and
// highlighted flags, one-at-a-time touch registration, and a table of target-action pairs per control event.
#ifndef QUELLANE_ENGINE_GUI_CCCONTROL_H
#define QUELLANE_ENGINE_GUI_CCCONTROL_H

#include "engine/gui/CCInvocation.h"
#include "engine/scene/CCLayerColor.h"

namespace stage2d {

class CCDictionary;
class CCArray;

namespace extension {

// One state at a time, never a combination. Per-state tables fall back to the entry for normal.
typedef int CCControlState;
enum { CCControlStateNormal = 1, CCControlStateHighlighted = 2, CCControlStateDisabled = 4 };

class CCControl : public CCLayerRGBA {
public:
    static CCControl* create();
    CCControl();
    ~CCControl() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void registerWithTouchDispatcher() override;
    void setOpacityModifyRGB(bool opacityModifyRGB) override;
    bool isOpacityModifyRGB() override { return m_bIsOpacityModifyRGB; }

    virtual CCControlState getState() const { return m_eState; }
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled();
    virtual void setSelected(bool selected);
    virtual bool isSelected();
    virtual void setHighlighted(bool highlighted);
    virtual bool isHighlighted();
    // Subclasses lay themselves out here.
    virtual void needsLayout();
    // Calls, bit by bit from the lowest, the invocations registered for each event of the set, in
    // registration order. Handlers may add or remove invocations, or drop the last reference to this control.
    virtual void sendActionsForControlEvents(CCControlEvent controlEvents);
    virtual void addTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                     CCControlEvent controlEvents);
    // A null target and a null action empty the events' lists; otherwise each null matches anything.
    virtual void removeTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                        CCControlEvent controlEvents);
    // The touch location in this control's node space.
    virtual CCPoint getTouchLocation(CCTouch* touch);
    // Whether the touch lies in the bounding box, edges included.
    virtual bool isTouchInside(CCTouch* touch);

    // False when any ancestor is invisible.
    bool hasVisibleParents();

protected:
    // The invocation list of one event bit, made (empty) when there is none yet.
    CCArray* dispatchListforControlEvent(CCControlEvent controlEvent);

    bool m_bIsOpacityModifyRGB = false;
    CCControlState m_eState = CCControlStateNormal;
    bool m_bEnabled = false;
    bool m_bSelected = false;
    bool m_bHighlighted = false;
    // Event bit -> CCArray of CCInvocation, in registration order.
    CCDictionary* m_pDispatchTable = nullptr;
};

}  // namespace extension
}  // namespace stage2d

#endif
