// One swatch of the colour panel's custom colours: a frame and a tinted swatch that announces a click with
// "notificationColorItemActive" (the item as object). Its tag is its index in the row.
#ifndef QUELLANE_EDITOR_CICOLORITEM_H
#define QUELLANE_EDITOR_CICOLORITEM_H

#include "engine/scene/CCLayer.h"

namespace stage2d {
class CCLayerColor;
class CCSprite;
}  // namespace stage2d

class CIColorItem : public stage2d::CCLayer {
public:
    static CIColorItem* create();  // autoreleased
    // The layer's set-up, then touches one by one at priority -10.
    bool init() override;

    void setContentSize(const stage2d::CCSize& size) override;
    bool ccTouchBegan(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;

    void setColorItemActive(bool active);
    bool isColorItemActive() const { return active_; }
    // Only an active item takes a colour.
    void setColorItemRGB(int red, int green, int blue);
    void getColorItemRGB(int* red, int* green, int* blue) const;
    stage2d::CCSprite* getSwatch() const { return swatch_; }

private:
    stage2d::CCLayerColor* frame_ = nullptr;  // children
    stage2d::CCSprite* swatch_ = nullptr;
    bool active_ = false;
    int red_ = 255, green_ = 255, blue_ = 255;
};

#endif
