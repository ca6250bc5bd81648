/*
 * Moves a container node behind a fixed window by turning touches into changes of its position and
 * scale. A drag moves it step by step, and on release the last step, kept in m_tScrollDistance,
 * feeds deaccelerateScrolling, which repeats until it is slow or at a limit and then lets
 * relocateContainer bring the content back in range. Immediate moves go through setContentOffset,
 * which tells the delegate; timed moves run as an action on the container and report through
 * scheduled callbacks. A new drag sets m_bDragging, which makes both the glide and those reports
 * unschedule themselves. Drawing is bracketed by beforeDraw and afterDraw, which share the saved
 * scissor state.
 */
#include "engine/gui/CCScrollView.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cfloat>
#include <cstring>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/actions/CCActionProperty.h"
#include "engine/foundation/CCArray.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/platform/CCDevice.h"
#include "engine/platform/CCEGLView.h"
#include "engine/render/CCGrid.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCTouch.h"
#include "engine/scene/CCTouchDispatcher.h"
#include "kits/km/km.h"

namespace stage2d {
namespace extension {

namespace {

// Applied to the glide's step on each call, not per second: a step of 10 points falls to 1 or less
// after 45 calls.
constexpr float kScrollDeaccelRate = 0.95f;
// In points per call: the glide ends once the step on both axes is no larger than this.
constexpr float kScrollDeaccelDist = 1.0f;
constexpr float kBounceDuration = 0.15f;
constexpr float kInsetRatio = 0.2f;
// In inches, so the finger travel that starts a drag does not depend on the screen's density.
constexpr float kMoveInch = 7.0f / 160.0f;

// Averages the two view scales to turn points into pixels, then divides by the dots per inch;
// without a GL view the factor is 1. At a factor of 2 and 320 dpi, 7 points give 14 / 320 =
// 0.04375 inch, which is exactly kMoveInch.
float convertDistanceFromPointToInch(float pointDis) {
    CCEGLView* glView = CCDirector::sharedDirector()->getOpenGLView();
    const float factor = glView ? (glView->getScaleX() + glView->getScaleY()) / 2 : 1.0f;
    return pointDis * factor / static_cast<float>(CCDevice::getDPI());
}

}  // namespace

CCScrollView* CCScrollView::create() {
    return createInitialised<CCScrollView>([](CCScrollView* v) { return v->init(); });
}

CCScrollView* CCScrollView::create(CCSize size, CCNode* container) {
    return createInitialised<CCScrollView>([&](CCScrollView* v) { return v->initWithViewSize(size, container); });
}

CCScrollView::CCScrollView() = default;

CCScrollView::~CCScrollView() {
    // The touch array is the one member holding a reference of its own; the container is held as a
    // child of the layer, and the delegate is not retained.
    if (m_pTouches) m_pTouches->release();
}

bool CCScrollView::init() { return initWithViewSize(CCSize(200, 200), nullptr); }

bool CCScrollView::initWithViewSize(CCSize size, CCNode* container) {
    if (!CCLayer::init()) return false;
    // Must be set before addChild below, which compares its argument with m_pContainer to tell the
    // container from ordinary content.
    m_pContainer = container;
    if (!m_pContainer) {
        m_pContainer = CCLayer::create();
        m_pContainer->ignoreAnchorPointForPosition(false);
        m_pContainer->setAnchorPoint(CCPoint(0.0f, 0.0f));
    }
    setViewSize(size);
    setTouchEnabled(true);
    // A repeated init drops the earlier array first, since the destructor releases just the last
    // one.
    if (m_pTouches) m_pTouches->release();
    m_pTouches = new CCArray();
    m_pTouches->init();
    m_pDelegate = nullptr;
    m_bBounceable = true;
    m_bClippingToBounds = true;
    m_eDirection = kCCScrollViewDirectionBoth;
    m_pContainer->setPosition(CCPoint(0.0f, 0.0f));
    m_fTouchLength = 0.0f;
    addChild(m_pContainer);
    // Equal bounds pin the zoom at 1: setZoomScale has no room until the minimum or maximum scale
    // is changed.
    m_fMinScale = m_fMaxScale = 1.0f;
    return true;
}

void CCScrollView::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, 0, false);
}

void CCScrollView::setTouchEnabled(bool enabled) {
    CCLayer::setTouchEnabled(enabled);
    // Forgetting the touches in mid-gesture makes ccTouchMoved ignore their later moves, as it
    // acts only on touches in the array. The array is null until initWithViewSize has made it.
    if (!enabled) {
        m_bDragging = false;
        m_bTouchMoved = false;
        if (m_pTouches) m_pTouches->removeAllObjects();
    }
}

bool CCScrollView::isNodeVisible(CCNode* node) {
    const CCPoint offset = getContentOffset();
    const CCSize size = getViewSize();
    const float scale = getZoomScale();
    // At zoom 0 the view shows no part of the container.
    if (!(scale != 0.0f) || !std::isfinite(scale)) return false;
    // The view's window in the container's own coordinates, the space of a child's bounding box.
    // With an x offset of -100, scale 2 and a 200 wide view, it starts at x 50 and is 100 wide.
    const CCRect viewRect(-offset.x / scale, -offset.y / scale, size.width / scale, size.height / scale);
    return viewRect.intersectsRect(node->boundingBox());
}

void CCScrollView::pause(CCObject*) {
    // The container is paused itself, then its direct children; this method walks no deeper into
    // the tree.
    m_pContainer->pauseSchedulerAndActions();
    CCArray* children = m_pContainer->getChildren();
    if (!children) return;
    for (unsigned int i = 0; i < children->count(); ++i) {
        static_cast<CCNode*>(children->objectAtIndex(i))->pauseSchedulerAndActions();
    }
}

void CCScrollView::resume(CCObject*) {
    if (CCArray* children = m_pContainer->getChildren()) {
        for (unsigned int i = 0; i < children->count(); ++i) {
            static_cast<CCNode*>(children->objectAtIndex(i))->resumeSchedulerAndActions();
        }
    }
    m_pContainer->resumeSchedulerAndActions();
}

void CCScrollView::setContentOffset(CCPoint offset, bool animated) {
    // The clamp below is for immediate moves; a timed move heads for the offset as given, even in
    // a view that does not bounce.
    if (animated) {
        setContentOffsetInDuration(offset, kBounceDuration);
        return;
    }
    // With a 200 wide view and 500 wide content the range is -300 to 0, so an x of 50 becomes 0
    // and -400 becomes -300. For a bounceable view the drag and glide code applies clampToBounce
    // instead.
    if (!m_bBounceable) {
        const CCPoint minOffset = minContainerOffset();
        const CCPoint maxOffset = maxContainerOffset();
        offset.x = std::max(minOffset.x, std::min(maxOffset.x, offset.x));
        offset.y = std::max(minOffset.y, std::min(maxOffset.y, offset.y));
    }
    m_pContainer->setPosition(offset);
    if (m_pDelegate) m_pDelegate->scrollViewDidScroll(this);
}

// The action moves the container without passing through setContentOffset, so
// performedAnimatedScroll is scheduled on the view to keep the delegate informed. The sequence
// ends by calling stoppedAnimatedScroll, which takes that callback off again.
void CCScrollView::setContentOffsetInDuration(CCPoint offset, float dt) {
    CCFiniteTimeAction* scroll = CCMoveTo::create(dt, offset);
    CCFiniteTimeAction* expire = CCCallFuncN::create(this, callfuncN_selector(CCScrollView::stoppedAnimatedScroll));
    m_pContainer->runAction(CCSequence::create(scroll, expire, nullptr));
    schedule(schedule_selector(CCScrollView::performedAnimatedScroll));
}

CCPoint CCScrollView::getContentOffset() { return m_pContainer->getPosition(); }

void CCScrollView::setZoomScale(float s) {
    // Asking for the current scale causes no delegate call and no move.
    if (m_pContainer->getScale() == s) return;
    CCPoint center;
    if (m_fTouchLength == 0.0f) {
        center = convertToWorldSpace(CCPoint(m_tViewSize.width * 0.5f, m_tViewSize.height * 0.5f));
    } else {
        center = m_tTouchPoint;
    }
    // The content point under the centre is remembered in container space, so its world position
    // after scaling shows how far it slid. For a 200 x 200 view with view and container at the
    // world origin, going from scale 1 to 2 takes (100, 100) to (200, 200), and the container is
    // shifted by (-100, -100).
    const CCPoint oldCenter = m_pContainer->convertToNodeSpace(center);
    m_pContainer->setScale(std::max(m_fMinScale, std::min(m_fMaxScale, s)));
    const CCPoint newCenter = m_pContainer->convertToWorldSpace(oldCenter);
    const CCPoint shift(center.x - newCenter.x, center.y - newCenter.y);
    if (m_pDelegate) m_pDelegate->scrollViewDidZoom(this);
    // Read after the delegate's call, so a position set there is shifted rather than overwritten.
    const CCPoint position = m_pContainer->getPosition();
    setContentOffset(CCPoint(position.x + shift.x, position.y + shift.y));
}

float CCScrollView::getZoomScale() { return m_pContainer->getScale(); }

void CCScrollView::setZoomScale(float s, bool animated) {
    if (animated) {
        setZoomScaleInDuration(s, kBounceDuration);
    } else {
        setZoomScale(s);
    }
}

void CCScrollView::setZoomScaleInDuration(float s, float dt) {
    if (dt > 0) {
        // The tween runs on the view, not on the container: its steps arrive in updateTweenAction
        // and so pass through setZoomScale, with its scale bounds and recentring.
        if (m_pContainer->getScale() != s) runAction(CCActionTween::create(dt, "zoomScale", m_pContainer->getScale(), s));
    } else {
        setZoomScale(s);
    }
}

void CCScrollView::updateTweenAction(float value, const char* key) {
    if (key && std::strcmp(key, "zoomScale") == 0) setZoomScale(value);
}

void CCScrollView::setClippingToBounds(bool clipping) {
    m_bClippingToBounds = clipping;
    CCDirector::requestRedraw();
}

void CCScrollView::setViewSize(CCSize size) {
    m_tViewSize = size;
    // The base version is named outright because this class's own setContentSize would resize the
    // container instead of the view.
    CCLayer::setContentSize(size);
}

void CCScrollView::setContainer(CCNode* container) {
    if (!container) return;
    // Held while the old children go, in case it is one of them.
    container->retain();
    removeAllChildrenWithCleanup(true);
    // The old container has just been removed with the other children, so the pointer must change
    // before addChild uses it to choose between the layer and the container.
    m_pContainer = container;
    m_pContainer->ignoreAnchorPointForPosition(false);
    m_pContainer->setAnchorPoint(CCPoint(0.0f, 0.0f));
    addChild(m_pContainer);
    // The layer now holds the container as its child, so the temporary reference can go.
    container->release();
    setViewSize(m_tViewSize);
}

void CCScrollView::relocateContainer(bool animated) {
    const CCPoint minOffset = minContainerOffset();
    const CCPoint maxOffset = maxContainerOffset();
    const CCPoint oldPoint = m_pContainer->getPosition();
    float newX = oldPoint.x;
    float newY = oldPoint.y;
    // The orders differ on purpose: content narrower or lower than the view rests at its left and top edges.
    if (m_eDirection == kCCScrollViewDirectionBoth || m_eDirection == kCCScrollViewDirectionHorizontal) {
        // With a 200 wide view and 100 wide content the minimum is 100 and the maximum 0; the
        // outer min then gives 0 for whatever x came in, which is the left edge.
        newX = std::min(maxOffset.x, std::max(minOffset.x, newX));
    }
    if (m_eDirection == kCCScrollViewDirectionBoth || m_eDirection == kCCScrollViewDirectionVertical) {
        // With the same sizes in height the outer max gives 100, so the content fills 100 to 200,
        // the upper half of the view.
        newY = std::max(minOffset.y, std::min(maxOffset.y, newY));
    }
    // Content already in range starts no animation and sends no delegate call.
    if (newY != oldPoint.y || newX != oldPoint.x) setContentOffset(CCPoint(newX, newY), animated);
}

// At offset 0 the container's lower left corner lies on the view's, because its anchor point is
// (0, 0).
CCPoint CCScrollView::maxContainerOffset() { return CCPoint(0.0f, 0.0f); }

// The offset at which the content's right and top edges meet the view's. A 200 wide view on 300
// wide content at scale 2 gives 200 - 600 = -400; content smaller than the view gives a positive
// value, above the maximum of 0.
CCPoint CCScrollView::minContainerOffset() {
    const CCSize size = m_pContainer->getContentSize();
    return CCPoint(m_tViewSize.width - size.width * m_pContainer->getScaleX(),
                   m_tViewSize.height - size.height * m_pContainer->getScaleY());
}

void CCScrollView::deaccelerateScrolling(float) {
    // A new touch has taken hold of the content, and the glide must not move it under the finger.
    if (m_bDragging) {
        unschedule(schedule_selector(CCScrollView::deaccelerateScrolling));
        return;
    }
    const CCPoint position = m_pContainer->getPosition();
    const CCPoint wanted(position.x + m_tScrollDistance.x, position.y + m_tScrollDistance.y);
    // The glide stops at the limits instead of passing them: a bounceable view shows at most a fifth of the
    // view beyond its ends, and the spring back starts from there.
    const CCPoint lo = m_bBounceable ? clampToBounce(CCPoint(-FLT_MAX, -FLT_MAX)) : minContainerOffset();
    // Passing the largest float of either sign through clampToBounce returns the limit on that
    // side. For a 200 wide view and 500 wide content the limits are -340 and 40.
    const CCPoint hi = m_bBounceable ? clampToBounce(CCPoint(FLT_MAX, FLT_MAX)) : maxContainerOffset();
    const CCPoint reached(std::max(lo.x, std::min(hi.x, wanted.x)), std::max(lo.y, std::min(hi.y, wanted.y)));
    m_tScrollDistance = CCPoint(m_tScrollDistance.x * kScrollDeaccelRate, m_tScrollDistance.y * kScrollDeaccelRate);
    setContentOffset(reached);

    const bool slow = std::fabs(m_tScrollDistance.x) <= kScrollDeaccelDist &&
                      std::fabs(m_tScrollDistance.y) <= kScrollDeaccelDist;
    // Exact comparison works here because the clamp copies the limit itself into reached.
    const bool onLimit = reached.x == lo.x || reached.x == hi.x || reached.y == lo.y || reached.y == hi.y;
    if (slow || onLimit) {
        unschedule(schedule_selector(CCScrollView::deaccelerateScrolling));
        // A glide that ended beyond the content's edge springs back from here; one that ended in
        // range is left where it is.
        relocateContainer(true);
    }
}

CCPoint CCScrollView::clampToBounce(CCPoint offset) {
    // Content smaller than the view may rest anywhere between its two ends, so the ends are ordered first.
    const CCPoint minOffset = minContainerOffset();
    const CCPoint maxOffset = maxContainerOffset();
    // For a 200 wide view the slack is 40. Content 100 wide has ends at 0 and 100, so its offset
    // may lie from -40 to 140.
    const float slackX = m_tViewSize.width * kInsetRatio;
    const float slackY = m_tViewSize.height * kInsetRatio;
    offset.x = std::max(std::min(minOffset.x, maxOffset.x) - slackX,
                        std::min(std::max(minOffset.x, maxOffset.x) + slackX, offset.x));
    offset.y = std::max(std::min(minOffset.y, maxOffset.y) - slackY,
                        std::min(std::max(minOffset.y, maxOffset.y) + slackY, offset.y));
    return offset;
}

// Reports once more after the per-frame callback is taken off, so the delegate also hears of the
// final position.
void CCScrollView::stoppedAnimatedScroll(CCNode*) {
    unschedule(schedule_selector(CCScrollView::performedAnimatedScroll));
    if (m_pDelegate) m_pDelegate->scrollViewDidScroll(this);
}

void CCScrollView::performedAnimatedScroll(float) {
    if (m_bDragging) {
        unschedule(schedule_selector(CCScrollView::performedAnimatedScroll));
        return;
    }
    if (m_pDelegate) m_pDelegate->scrollViewDidScroll(this);
}

const CCSize& CCScrollView::getContentSize() const {
    // The container is null until initWithViewSize has set it, so an earlier query gets a zero
    // size.
    return m_pContainer ? m_pContainer->getContentSize() : CCSizeZero;
}

void CCScrollView::setContentSize(const CCSize& size) {
    if (!m_pContainer) return;
    m_pContainer->setContentSize(size);
    updateInset();
}

void CCScrollView::updateInset() {
    if (!m_pContainer) return;
    const CCPoint maxOffset = maxContainerOffset();
    const CCPoint minOffset = minContainerOffset();
    m_fMaxInset = CCPoint(maxOffset.x + m_tViewSize.width * kInsetRatio, maxOffset.y + m_tViewSize.height * kInsetRatio);
    m_fMinInset = CCPoint(minOffset.x - m_tViewSize.width * kInsetRatio, minOffset.y - m_tViewSize.height * kInsetRatio);
}

void CCScrollView::addChild(CCNode* child, int zOrder, int tag) {
    // Each child is given a lower left anchor, whatever it had before; the offset arithmetic
    // relies on this for the container.
    child->ignoreAnchorPointForPosition(false);
    child->setAnchorPoint(CCPoint(0.0f, 0.0f));
    // The container alone goes into the layer. Anything else is passed down to it, so it scrolls
    // and zooms with the content.
    if (m_pContainer != child) {
        m_pContainer->addChild(child, zOrder, tag);
    } else {
        CCLayer::addChild(child, zOrder, tag);
    }
}

void CCScrollView::addChild(CCNode* child, int zOrder) { addChild(child, zOrder, child->getTag()); }

void CCScrollView::addChild(CCNode* child) { addChild(child, child->getZOrder(), child->getTag()); }

void CCScrollView::beforeDraw() {
    if (!m_bClippingToBounds) return;
    // Cleared for each draw, as afterDraw reads it to choose between restoring an outer clip and
    // switching the test off.
    m_bScissorRestored = false;
    const CCRect frame = getViewRect();
    CCEGLView* glView = CCDirector::sharedDirector()->getOpenGLView();
    if (!glView) return;
    if (glView->isScissorEnabled()) {
        m_bScissorRestored = true;
        m_tParentScissorRect = glView->getScissorRect();
        // Inside another clipped area the two rectangles are intersected, so content cannot spill
        // out of the outer one. With an outer range of 0 to 100 and a frame of 50 to 200, x is 50
        // and the width 50. If they do not meet, the outer rectangle stays in force.
        if (frame.intersectsRect(m_tParentScissorRect)) {
            const float x = std::max(frame.getMinX(), m_tParentScissorRect.getMinX());
            const float y = std::max(frame.getMinY(), m_tParentScissorRect.getMinY());
            const float xx = std::min(frame.getMaxX(), m_tParentScissorRect.getMaxX());
            const float yy = std::min(frame.getMaxY(), m_tParentScissorRect.getMaxY());
            glView->setScissorInPoints(x, y, xx - x, yy - y);
        }
    } else {
        glEnable(GL_SCISSOR_TEST);
        glView->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    }
}

void CCScrollView::afterDraw() {
    if (!m_bClippingToBounds) return;
    CCEGLView* glView = CCDirector::sharedDirector()->getOpenGLView();
    if (!glView) return;
    // Puts back the state beforeDraw found. The clipping flag must not change between the two
    // calls, or the scissor set for this view would stay on for later nodes.
    if (m_bScissorRestored) {
        glView->setScissorInPoints(m_tParentScissorRect.origin.x, m_tParentScissorRect.origin.y,
                                   m_tParentScissorRect.size.width, m_tParentScissorRect.size.height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

void CCScrollView::visit() {
    if (!isVisible()) return;
    kmGLPushMatrix();
    const bool gridActive = m_pGrid && m_pGrid->isActive();
    if (gridActive) {
        // The grid begins before this node's own transform is applied, and the ancestors'
        // transforms are then applied again within it.
        m_pGrid->beforeDraw();
        transformAncestors();
    }
    transform();
    beforeDraw();
    if (m_pChildren && m_pChildren->count() > 0) {
        unsigned int i = 0;
        for (; i < m_pChildren->count(); ++i) {
            auto* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
            // Children with a negative z order are drawn beneath the layer's own drawing. The
            // break relies on ascending order: a negative child behind the first non-negative one
            // would be drawn on top.
            if (child->getZOrder() >= 0) break;
            child->visit();
        }
        draw();
        for (; i < m_pChildren->count(); ++i) static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->visit();
    } else {
        draw();
    }
    afterDraw();
    // Called after afterDraw, so the view's own clip no longer applies when the grid finishes.
    if (gridActive) m_pGrid->afterDraw(this);
    kmGLPopMatrix();
}

bool CCScrollView::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (!isVisible()) return false;
    const CCRect frame = getViewRect();
    // Once a drag has passed its threshold no further touch is accepted, so a pinch has to begin
    // before that. The touch is taken to world space because the frame is in world space.
    if (m_pTouches->count() > 2 || m_bTouchMoved || !frame.containsPoint(convertToWorldSpace(convertTouchToNodeSpace(touch)))) {
        return false;
    }
    if (!m_pTouches->containsObject(touch)) m_pTouches->addObject(touch);
    if (m_pTouches->count() == 1) {
        m_tTouchPoint = convertTouchToNodeSpace(touch);
        m_bTouchMoved = false;
        // Stops a running glide and the reports of a timed scroll, since both check this flag on
        // their next call.
        m_bDragging = true;
        m_tScrollDistance = CCPoint(0.0f, 0.0f);
        // Zero tells setZoomScale that no pinch is measured, so it zooms about the view's centre.
        m_fTouchLength = 0.0f;
    } else if (m_pTouches->count() == 2) {
        auto* t0 = static_cast<CCTouch*>(m_pTouches->objectAtIndex(0));
        auto* t1 = static_cast<CCTouch*>(m_pTouches->objectAtIndex(1));
        const CCPoint a = convertTouchToNodeSpace(t0);
        const CCPoint b = convertTouchToNodeSpace(t1);
        m_tTouchPoint = CCPoint((a.x + b.x) / 2, (a.y + b.y) / 2);
        const CCPoint ca = m_pContainer->convertTouchToNodeSpace(t0);
        const CCPoint cb = m_pContainer->convertTouchToNodeSpace(t1);
        // Measured in container space at the current scale; ccTouchMoved compares later lengths
        // with it.
        m_fTouchLength = std::hypot(ca.x - cb.x, ca.y - cb.y);
        // With dragging off, the finger left after a pinch does not scroll the content.
        m_bDragging = false;
    }
    return true;
}

void CCScrollView::ccTouchMoved(CCTouch* touch, CCEvent*) {
    if (!isVisible() || !m_pTouches->containsObject(touch)) return;
    if (m_pTouches->count() == 1 && m_bDragging) {
        const CCRect frame = getViewRect();
        const CCPoint newPoint = convertTouchToNodeSpace(static_cast<CCTouch*>(m_pTouches->objectAtIndex(0)));
        CCPoint moveDistance(newPoint.x - m_tTouchPoint.x, newPoint.y - m_tTouchPoint.y);
        float dis = 0.0f;
        if (m_eDirection == kCCScrollViewDirectionVertical) {
            dis = moveDistance.y;
        } else if (m_eDirection == kCCScrollViewDirectionHorizontal) {
            dis = moveDistance.x;
        } else {
            dis = std::hypot(moveDistance.x, moveDistance.y);
        }
        // Until the threshold is reached m_tTouchPoint stays put, so small moves add up from where
        // the touch began. In a one-way view just the travel along its axis counts.
        if (!m_bTouchMoved && std::fabs(convertDistanceFromPointToInch(dis)) < kMoveInch) return;
        // The move that crosses the threshold only starts the drag.
        if (!m_bTouchMoved) moveDistance = CCPoint(0.0f, 0.0f);
        // Updated even when the finger is outside the view, so that travel is dropped and the
        // content does not jump when the finger returns.
        m_tTouchPoint = newPoint;
        m_bTouchMoved = true;
        if (frame.containsPoint(convertToWorldSpace(newPoint))) {
            if (m_eDirection == kCCScrollViewDirectionVertical) moveDistance.x = 0.0f;
            if (m_eDirection == kCCScrollViewDirectionHorizontal) moveDistance.y = 0.0f;
            const CCPoint position = m_pContainer->getPosition();
            CCPoint target(position.x + moveDistance.x, position.y + moveDistance.y);
            if (m_bBounceable) target = clampToBounce(target);
            // The latest step is kept as the starting speed of the glide after release.
            m_tScrollDistance = moveDistance;
            setContentOffset(target);
        }
    } else if (m_pTouches->count() == 2 && !m_bDragging) {
        // Two touches that began at one point give no length to compare with: no zoom until they part.
        if (!(m_fTouchLength > 0.0f)) return;
        const CCPoint a = m_pContainer->convertTouchToNodeSpace(static_cast<CCTouch*>(m_pTouches->objectAtIndex(0)));
        const CCPoint b = m_pContainer->convertTouchToNodeSpace(static_cast<CCTouch*>(m_pTouches->objectAtIndex(1)));
        const float len = std::hypot(a.x - b.x, a.y - b.y);
        // The length is in container space, so it shrinks as the scale grows and the ratio
        // corrects itself. Starting at scale 1 with length 100, fingers spread to 150 give scale
        // 1.5; measured again at that scale they are 100 apart, and the ratio is 1.
        setZoomScale(getZoomScale() * len / m_fTouchLength);
    }
}

void CCScrollView::ccTouchEnded(CCTouch* touch, CCEvent*) {
    if (!isVisible()) return;
    if (m_pTouches->containsObject(touch)) {
        // Tested before the touch is removed, so just the last finger of a real drag starts the
        // glide. m_bDragging is cleared below, before the glide's first call, which would
        // otherwise cancel it.
        if (m_pTouches->count() == 1 && m_bTouchMoved) {
            schedule(schedule_selector(CCScrollView::deaccelerateScrolling));
        }
        m_pTouches->removeObject(touch);
    }
    if (m_pTouches->count() == 0) {
        m_bDragging = false;
        m_bTouchMoved = false;
    }
}

void CCScrollView::ccTouchCancelled(CCTouch* touch, CCEvent*) {
    if (!isVisible()) return;
    // Unlike ccTouchEnded, a cancelled touch schedules no glide.
    m_pTouches->removeObject(touch);
    if (m_pTouches->count() == 0) {
        m_bDragging = false;
        m_bTouchMoved = false;
    }
}

// The corner comes from the full transform, but the size comes from multiplying the scales of the
// view and its ancestors, so rotation does not affect it. A 200 wide view at scale 1 under a
// parent at 0.5 gives a width of 100.
CCRect CCScrollView::getViewRect() {
    const CCPoint screenPos = convertToWorldSpace(CCPointZero);
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    for (CCNode* p = m_pParent; p; p = p->getParent()) {
        scaleX *= p->getScaleX();
        scaleY *= p->getScaleY();
    }
    return CCRect(screenPos.x, screenPos.y, m_tViewSize.width * scaleX, m_tViewSize.height * scaleY);
}

}  // namespace extension
}  // namespace stage2d
