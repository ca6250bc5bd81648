// A horizontal slider that also reports where the touch was released (touch up inside or outside), so a bar
// can apply a setting once, with an undo record, when the user lets go.
#ifndef QUELLANE_EDITOR_CCMYCONTROLSLIDER_H
#define QUELLANE_EDITOR_CCMYCONTROLSLIDER_H

#include "engine/gui/CCControlSlider.h"

class CCMyControlSlider : public stage2d::extension::CCControlSlider {
public:
    // Autoreleased; null when a sprite is missing.
    static CCMyControlSlider* create(const char* background, const char* progress, const char* thumb);
    static CCMyControlSlider* create(stage2d::CCSprite* background, stage2d::CCSprite* progress,
                                     stage2d::CCSprite* thumb);

    void ccTouchEnded(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
};

#endif
