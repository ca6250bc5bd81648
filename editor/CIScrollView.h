// The engine scroll view with a vertical scroll bar of its own along the right edge: a nine-slice track and
// thumb. The right-most 16 points belong to the bar; a touch there moves the content by the thumb.
#ifndef QUELLANE_EDITOR_CISCROLLVIEW_H
#define QUELLANE_EDITOR_CISCROLLVIEW_H

#include "engine/gui/CCScrollView.h"

namespace stage2d {
namespace extension {
class CCScale9Sprite;
}
}  // namespace stage2d

class CIScrollView : public stage2d::extension::CCScrollView {
public:
    enum { kThumbTag = 123456, kTrackTag = 654321 };

    // Autoreleased; null when the set-up fails.
    static CIScrollView* create(stage2d::CCSize viewSize, stage2d::CCNode* container);
    static CIScrollView* create();
    ~CIScrollView() override;

    // Shows the bar (at the top) for content taller than the view that scrolls vertically; false does
    // nothing (the bar, once shown, stays).
    void setVerticalSliderVisible(bool visible);

    // The thumb and the track belong to the view itself; everything else goes into the container.
    using CCScrollView::addChild;
    void addChild(stage2d::CCNode* child, int zOrder, int tag) override;

    bool containsTouchLocation(stage2d::CCTouch* touch, stage2d::CCRect rect);
    // Moves the content so that the thumb's centre follows a point of the bar (view node space).
    void updateVerticalContainerPosition(stage2d::CCPoint point);
    // Places the thumb for the content offset.
    void updateVerticalSliderPosition(bool animated);

    bool ccTouchBegan(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
    void ccTouchMoved(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
    void ccTouchEnded(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;
    void ccTouchCancelled(stage2d::CCTouch* touch, stage2d::CCEvent* event) override;

    stage2d::extension::CCScale9Sprite* getThumb() const { return thumb_; }
    stage2d::extension::CCScale9Sprite* getTrack() const { return track_; }

private:
    stage2d::CCRect rectContainer() const;
    stage2d::CCRect rectVerticalSlider() const;
    // Scheduled after a content drag so the thumb follows the glide; moves it at once.
    void followContent(float dt);

    stage2d::extension::CCScale9Sprite* thumb_ = nullptr;  // retained, children of the view
    stage2d::extension::CCScale9Sprite* track_ = nullptr;
    bool touchInContent_ = false;
    bool touchOnBar_ = false;
};

#endif
