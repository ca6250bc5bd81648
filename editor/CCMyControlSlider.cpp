/*
 * A slider that also reports the end of a touch, as released inside or outside it.
 */
#include "editor/CCMyControlSlider.h"

#include "engine/render/CCSprite.h"

using namespace stage2d;
using namespace stage2d::extension;

CCMyControlSlider* CCMyControlSlider::create(const char* background, const char* progress, const char* thumb) {
    return create(CCSprite::create(background), CCSprite::create(progress), CCSprite::create(thumb));
}

CCMyControlSlider* CCMyControlSlider::create(CCSprite* background, CCSprite* progress, CCSprite* thumb) {
    CCMyControlSlider* slider = new CCMyControlSlider();
    // On failure the new slider is deleted here and null returned; on success it is autoreleased,
    // so the caller must retain it or add it to a parent.
    if (!slider->initWithSprites(background, progress, thumb)) {
        delete slider;
        return nullptr;
    }
    slider->autorelease();
    return slider;
}

void CCMyControlSlider::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    CCControlSlider::ccTouchEnded(touch, event);
    sendActionsForControlEvents(isTouchInside(touch) ? CCControlEventTouchUpInside : CCControlEventTouchUpOutside);
}
