/*
 * Keeps a scroll bar's thumb and the engine scroll view's content offset in step, in both
 * directions. Where a touch begins decides which side leads: in the content, the engine scrolls
 * and the thumb is placed from the offset; on the bar, the offset is worked out from the touch and
 * the thumb is placed from that. Both conversions do nothing until setVerticalSliderVisible has
 * made the thumb.
 */
#include "editor/CIScrollView.h"

#include <algorithm>

#include "editor/WidgetSprites.h"
#include "engine/actions/CCActionProperty.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/gui/CCScale9Sprite.h"
#include "engine/scene/CCTouch.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {
constexpr float kBarWidth = 16.0f;
}

CIScrollView* CIScrollView::create(CCSize viewSize, CCNode* container) {
    return createInitialised<CIScrollView>([&](CIScrollView* v) { return v->initWithViewSize(viewSize, container); });
}

CIScrollView* CIScrollView::create() {
    return createInitialised<CIScrollView>([](CIScrollView* v) { return v->init(); });
}

CIScrollView::~CIScrollView() {
    // Balances the view's own reference, taken when the bar was first shown.
    if (thumb_) thumb_->release();
    if (track_) track_->release();
}

// Leaves out the bar's strip whether or not the bar has been shown.
CCRect CIScrollView::rectContainer() const {
    return CCRect(0, 0, m_tViewSize.width - kBarWidth, m_tViewSize.height);
}

CCRect CIScrollView::rectVerticalSlider() const {
    return CCRect(m_tViewSize.width - kBarWidth, 0, kBarWidth, m_tViewSize.height);
}

void CIScrollView::setVerticalSliderVisible(bool visible) {
    if (!visible || !m_pContainer) return;
    if (m_eDirection != kCCScrollViewDirectionVertical && m_eDirection != kCCScrollViewDirectionBoth) return;
    const float w = m_tViewSize.width, h = m_tViewSize.height;
    const float contentHeight = m_pContainer->getContentSize().height;
    if (!(contentHeight > h)) return;

    // Held by the view too: a new container clears the view's children, and the bar comes back with it.
    if (!track_ && (track_ = nineSliceSprite("bar2bg.png", 0, 5, 0, 5, CCSizeZero, CCPointZero))) track_->retain();
    if (!thumb_ && (thumb_ = nineSliceSprite("bar2.png", 0, 4, 0, 4, CCSizeZero, CCPointZero))) thumb_->retain();
    if (track_ && track_->getParent() != this) addChild(track_, 2, kTrackTag);
    if (thumb_ && thumb_->getParent() != this) addChild(thumb_, 2, kThumbTag);
    if (track_) {
        track_->setPosition(CCPoint(w - kBarWidth / 2, h / 2));
        track_->setPreferredSize(CCSize(track_->getOriginalSize().width, h + 10));
    }
    if (thumb_) {
        // The thumb is to the view as the view is to the content: a view 200 high over content 800
        // high gives 200 / 800 * 200 = 50, centred at 200 - 25 = 175. The length is worked out
        // only here; updateVerticalSliderPosition just moves the thumb.
        const float length = h / contentHeight * h;
        thumb_->setPosition(CCPoint(w - kBarWidth / 2, h - length / 2));
        thumb_->setPreferredSize(CCSize(thumb_->getOriginalSize().width, length));
    }
}

void CIScrollView::addChild(CCNode* child, int zOrder, int tag) {
    // The choice compares pointers, so thumb_ and track_ have to be set before they are added.
    // Inside the container they would scroll away with the content.
    if (child == thumb_ || child == track_) {
        CCLayer::addChild(child, zOrder, tag);
        return;
    }
    CCScrollView::addChild(child, zOrder, tag);
}

bool CIScrollView::containsTouchLocation(CCTouch* touch, CCRect rect) {
    return rect.containsPoint(convertTouchToNodeSpace(touch));
}

void CIScrollView::updateVerticalContainerPosition(CCPoint point) {
    if (!thumb_) return;
    const float h = m_tViewSize.height;
    const float t = thumb_->getPreferredSize().height;
    // Keeps the centre half a thumb from either end, so the whole thumb stays within the view.
    const float y = std::max(t / 2, std::min(h - t / 2, point.y));
    const CCPoint minOffset = minContainerOffset();
    const CCPoint maxOffset = maxContainerOffset();
    // Without travel for the thumb or content to scroll (it may have shrunk since the bar was shown) the
    // content stays at its top.
    const float travel = h - t;
    // 0 is the top, where the offset is at its minimum. With h 200, t 50 and offsets from -600 to
    // 0, a centre at 100 gives (200 - 25 - 100) / 150 = 0.5 and an offset of -300.
    const float fraction = travel > 0 && maxOffset.y > minOffset.y ? (h - t / 2 - y) / travel : 0.0f;
    const CCPoint offset = getContentOffset();
    setContentOffset(CCPoint(offset.x, minOffset.y + (maxOffset.y - minOffset.y) * fraction), false);
    updateVerticalSliderPosition(false);
}

void CIScrollView::updateVerticalSliderPosition(bool animated) {
    if (!thumb_) return;
    const float h = m_tViewSize.height;
    const float t = thumb_->getPreferredSize().height;
    const CCPoint minOffset = minContainerOffset();
    const CCPoint maxOffset = maxContainerOffset();
    const float range = maxOffset.y - minOffset.y;
    // Content that has shrunk to the view's height or less has nothing to scroll: the thumb rests at the top.
    float fraction = 1.0f;
    if (range > 0) {
        // An offset dragged past its limits is clamped, so the thumb stops at the end. This
        // fraction counts from the bottom: offset -300 between -600 and 0 gives 0.5 and a centre
        // of 150 * 0.5 + 25 = 100.
        const float y0 = std::max(minOffset.y, std::min(maxOffset.y, getContentOffset().y));
        fraction = (maxOffset.y - y0) / range;
    }
    const CCPoint target(thumb_->getPositionX(), (h - t) * fraction + t / 2);
    if (!animated) {
        thumb_->setPosition(target);
        return;
    }
    // An earlier move still running would pull the thumb towards its old target.
    thumb_->stopAllActions();
    thumb_->runAction(CCMoveTo::create(0.1f, target));
}

void CIScrollView::followContent(float) { updateVerticalSliderPosition(false); }

bool CIScrollView::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    touchInContent_ = touchOnBar_ = false;
    if (containsTouchLocation(touch, rectContainer())) {
        touchInContent_ = true;
        return CCScrollView::ccTouchBegan(touch, event);
    }
    if (containsTouchLocation(touch, rectVerticalSlider())) {
        touchOnBar_ = true;
        // The thumb's centre jumps to the touch at once, before any movement.
        updateVerticalContainerPosition(convertTouchToNodeSpace(touch));
        return true;
    }
    return false;
}

void CIScrollView::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    if (touchInContent_) {
        CCScrollView::ccTouchMoved(touch, event);
        updateVerticalSliderPosition(false);
    } else if (touchOnBar_) {
        updateVerticalContainerPosition(convertTouchToNodeSpace(touch));
    }
}

void CIScrollView::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    if (touchInContent_) {
        CCScrollView::ccTouchEnded(touch, event);
        // Every frame for a while, so the thumb follows the content while it glides to a stop.
        schedule(schedule_selector(CIScrollView::followContent), 1.0f / 60.0f, 180, 0.0f);
    } else if (touchOnBar_) {
        updateVerticalContainerPosition(convertTouchToNodeSpace(touch));
    }
}

void CIScrollView::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    // A bar touch needs no undoing: the content has already followed it.
    if (touchInContent_) CCScrollView::ccTouchCancelled(touch, event);
}
