// A layer that shows a window (the view) onto a larger container node: one touch drags the container, a
// fling glides it to a stop, two touches pinch it to zoom, and a bounceable view lets it be pulled a fifth of
// the view past its edges before it springs back. Drawing is clipped to the view with the GL scissor test.
#ifndef QUELLANE_ENGINE_GUI_CCSCROLLVIEW_H
#define QUELLANE_ENGINE_GUI_CCSCROLLVIEW_H

#include "engine/actions/CCActionTween.h"
#include "engine/scene/CCLayer.h"

namespace stage2d {
namespace extension {

enum CCScrollViewDirection {
    kCCScrollViewDirectionNone = -1,
    kCCScrollViewDirectionHorizontal = 0,
    kCCScrollViewDirectionVertical = 1,
    kCCScrollViewDirectionBoth = 2,
};

class CCScrollView;

class CCScrollViewDelegate {
public:
    virtual ~CCScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(CCScrollView* view) = 0;
    virtual void scrollViewDidZoom(CCScrollView* view) = 0;
};

class CCScrollView : public CCLayer, public CCActionTweenDelegate {
public:
    // A 200 x 200 view on a new empty container.
    static CCScrollView* create();
    // A null container gets a new empty layer.
    static CCScrollView* create(CCSize size, CCNode* container = nullptr);

    CCScrollView();
    ~CCScrollView() override;

    bool init() override;
    virtual bool initWithViewSize(CCSize size, CCNode* container = nullptr);

    // Unless bounceable, the offset is held between the minimum and maximum container offsets.
    void setContentOffset(CCPoint offset, bool animated = false);
    CCPoint getContentOffset();
    // Moves there over dt seconds, telling the delegate of every frame of it.
    void setContentOffsetInDuration(CCPoint offset, float dt);

    // Zooms about the pinch's midpoint, or the view's centre, keeping that point in place; held within the
    // scale bounds.
    void setZoomScale(float s);
    void setZoomScale(float s, bool animated);
    float getZoomScale();
    void setZoomScaleInDuration(float s, float dt);

    CCPoint minContainerOffset();
    CCPoint maxContainerOffset();
    // Whether the node (a child of the container) shows in the view; nothing does at zoom 0.
    bool isNodeVisible(CCNode* node);
    void pause(CCObject* sender);
    void resume(CCObject* sender);

    bool isDragging() const { return m_bDragging; }
    bool isTouchMoved() const { return m_bTouchMoved; }
    bool isBounceable() const { return m_bBounceable; }
    void setBounceable(bool bounceable) { m_bBounceable = bounceable; }
    CCSize getViewSize() const { return m_tViewSize; }
    void setViewSize(CCSize size);
    CCNode* getContainer() { return m_pContainer; }
    // Null is refused.
    void setContainer(CCNode* container);
    CCScrollViewDirection getDirection() const { return m_eDirection; }
    virtual void setDirection(CCScrollViewDirection direction) { m_eDirection = direction; }
    CCScrollViewDelegate* getDelegate() { return m_pDelegate; }
    void setDelegate(CCScrollViewDelegate* delegate) { m_pDelegate = delegate; }
    bool isClippingToBounds() const { return m_bClippingToBounds; }
    void setClippingToBounds(bool clipping);
    float getMinScale() const { return m_fMinScale; }
    void setMinScale(float scale) { m_fMinScale = scale; }
    float getMaxScale() const { return m_fMaxScale; }
    void setMaxScale(float scale) { m_fMaxScale = scale; }

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;
    // Targeted at priority 0, not swallowing: controls and cells inside still hear the touch.
    void registerWithTouchDispatcher() override;
    void setTouchEnabled(bool enabled) override;

    // The container's size.
    void setContentSize(const CCSize& size) override;
    const CCSize& getContentSize() const override;
    void updateInset();

    void visit() override;
    // Children other than the container go into the container.
    void addChild(CCNode* child) override;
    void addChild(CCNode* child, int zOrder) override;
    void addChild(CCNode* child, int zOrder, int tag) override;

    // The "zoomScale" tween's steps.
    void updateTweenAction(float value, const char* key) override;

protected:
    // Brings the container back within its offsets (content smaller than the view goes to the top-left).
    void relocateContainer(bool animated);
    void deaccelerateScrolling(float dt);
    // The offset held to the bounce limits: a fifth of the view beyond either end.
    CCPoint clampToBounce(CCPoint offset);
    void performedAnimatedScroll(float dt);
    void stoppedAnimatedScroll(CCNode* node);
    void beforeDraw();
    void afterDraw();
    // The view in world space.
    CCRect getViewRect();

    CCScrollViewDelegate* m_pDelegate = nullptr;
    CCScrollViewDirection m_eDirection = kCCScrollViewDirectionBoth;
    bool m_bDragging = false;
    CCPoint m_tContentOffset;
    CCNode* m_pContainer = nullptr;
    bool m_bTouchMoved = false;
    CCPoint m_fMaxInset;
    CCPoint m_fMinInset;
    bool m_bBounceable = false;
    bool m_bClippingToBounds = false;
    CCPoint m_tScrollDistance;
    CCPoint m_tTouchPoint;
    float m_fTouchLength = 0.0f;
    CCArray* m_pTouches = nullptr;
    CCSize m_tViewSize;
    float m_fMinScale = 0.0f;
    float m_fMaxScale = 0.0f;
    CCRect m_tParentScissorRect;
    bool m_bScissorRestored = false;
};

}  // namespace extension
}  // namespace stage2d

#endif
