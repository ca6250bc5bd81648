// The base of the editor's property bars: a horizontal strip with a stretched background and one vertical
// separator that swallows every touch landing on it, so touches on a bar never reach the canvas below.
#ifndef QUELLANE_EDITOR_CIBAR_H
#define QUELLANE_EDITOR_CIBAR_H

#include "engine/scene/CCLayer.h"

namespace stage2d {
class CCSprite;
}

class CIBar : public stage2d::CCLayer {
public:
    static CIBar* create();  // autoreleased
    CIBar();
    ~CIBar() override;

    // The layer's set-up, then touches one by one at priority -1, swallowed.
    bool init() override;

    // Lays out the background and the separator, replacing those of an earlier layout.
    void setContentSize(const stage2d::CCSize& size) override;
    bool ccTouchBegan(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;

    // Subclasses place their first control right of this.
    float getFirstSeparatorPositionX() const { return 60.0f; }
    stage2d::CCRect rect() const;
    bool containsTouchLocation(stage2d::CCTouch* touch);

private:
    stage2d::CCSprite* background_ = nullptr;  // children, not retained
    stage2d::CCSprite* separator_ = nullptr;
};

#endif
