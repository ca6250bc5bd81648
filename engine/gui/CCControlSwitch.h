// An on/off switch: a strip of an on image and an off image side by side, with optional labels and a thumb
// on their seam, shown through a mask. Sliding the strip shows more of one side; a release snaps it to on or
// off in 0.2 s.
#ifndef QUELLANE_ENGINE_GUI_CCCONTROLSWITCH_H
#define QUELLANE_ENGINE_GUI_CCCONTROLSWITCH_H

#include "engine/gui/CCControl.h"

namespace stage2d {

class CCSprite;
class CCLabelTTF;

namespace extension {

class CCControlSwitchSprite;

class CCControlSwitch : public CCControl {
public:
    // Null when a sprite is missing or the strip cannot be made; the labels are optional.
    static CCControlSwitch* create(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                   CCSprite* thumbSprite);
    static CCControlSwitch* create(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                   CCSprite* thumbSprite, CCLabelTTF* onLabel, CCLabelTTF* offLabel);

    CCControlSwitch();
    ~CCControlSwitch() override;

    bool initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite, CCSprite* thumbSprite);
    bool initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite, CCSprite* thumbSprite,
                            CCLabelTTF* onLabel, CCLabelTTF* offLabel);

    // Sends value changed every time, also when the state stays.
    void setOn(bool isOn);
    void setOn(bool isOn, bool animated);
    bool isOn() const { return m_bOn; }
    bool hasMoved() const { return m_bMoved; }
    // Only the flag and the strip's opacity (128 when disabled); the state stays.
    void setEnabled(bool enabled) override;
    CCControlSwitchSprite* getSwitchSprite() const { return m_pSwitchSprite; }

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

protected:
    CCPoint locationFromTouch(CCTouch* touch);
    void touchFinished(CCTouch* touch);

    CCControlSwitchSprite* m_pSwitchSprite = nullptr;
    float m_fInitialTouchXPosition = 0.0f;
    bool m_bMoved = false;
    bool m_bOn = false;
};

}  // namespace extension
}  // namespace stage2d

#endif
