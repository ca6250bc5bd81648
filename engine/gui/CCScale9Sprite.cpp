/*
 * Cuts an image region into nine sprites and lays them out to fill the node's content size. The
 * factories and init variants come down to a batch node, a region, a rotation flag and insets,
 * from which updateWithBatchNode makes the slices. Cutting and layout are separate steps: a new
 * image or new insets cut again at once, while a new size only sets a dirty flag, and visit runs
 * updatePositions before drawing. The slices are referenced both by the members here and by the
 * batch, so a rebuild has to drop both.
 */
#include "engine/gui/CCScale9Sprite.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/CCAffineTransform.h"
#include "engine/foundation/CCArray.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/foundation/ccMacros.h"
#include "engine/gui/RetainedSlot.h"
#include "engine/platform/CCCommon.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCSpriteBatchNode.h"
#include "engine/render/CCSpriteFrame.h"
#include "engine/render/CCSpriteFrameCache.h"
#include "engine/render/CCTexture2D.h"

namespace stage2d {
namespace extension {

namespace {

// A slice tag per position; z orders put the corners over the edges over the centre.
enum { kCentre = 0, kTop, kLeft, kRight, kBottom, kTopRight, kTopLeft, kBottomRight, kBottomLeft };

// The stretch of a slice: 0 when the slice has no extent to stretch.
float stretchOf(float wanted, float have) { return have > 0.0f ? wanted / have : 0.0f; }

// A length within [0, limit]; one that is not a number is 0.
float within(float value, float limit) { return std::isnan(value) ? 0.0f : std::max(0.0f, std::min(limit, value)); }

// The caller owns the reference that comes with new; the slice members keep it until the next cut
// or the destructor releases it.
CCSprite* newSlice(CCTexture2D* texture, const CCRect& rect, bool rotated) {
    auto* sprite = new CCSprite();
    sprite->initWithTexture(texture, rect, rotated);
    return sprite;
}

}  // namespace

CCScale9Sprite* CCScale9Sprite::create() {
    return createInitialised<CCScale9Sprite>([](CCScale9Sprite* s) { return s->init(); });
}

CCScale9Sprite* CCScale9Sprite::create(const char* file, CCRect rect, CCRect capInsets) {
    return createInitialised<CCScale9Sprite>([&](CCScale9Sprite* s) { return s->initWithFile(file, rect, capInsets); });
}

CCScale9Sprite* CCScale9Sprite::create(const char* file, CCRect rect) {
    return createInitialised<CCScale9Sprite>([&](CCScale9Sprite* s) { return s->initWithFile(file, rect); });
}

// Argument order tells the overloads apart: a rectangle before the file name is the insets, one
// after it is the region.
CCScale9Sprite* CCScale9Sprite::create(CCRect capInsets, const char* file) {
    return createInitialised<CCScale9Sprite>([&](CCScale9Sprite* s) { return s->initWithFile(capInsets, file); });
}

CCScale9Sprite* CCScale9Sprite::create(const char* file) {
    return createInitialised<CCScale9Sprite>([&](CCScale9Sprite* s) { return s->initWithFile(file); });
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrame(CCSpriteFrame* spriteFrame, CCRect capInsets) {
    return createInitialised<CCScale9Sprite>(
        [&](CCScale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame, capInsets); });
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrame(CCSpriteFrame* spriteFrame) {
    return createInitialised<CCScale9Sprite>([&](CCScale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrameName(const char* spriteFrameName, CCRect capInsets) {
    return createInitialised<CCScale9Sprite>(
        [&](CCScale9Sprite* s) { return s->initWithSpriteFrameName(spriteFrameName, capInsets); });
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrameName(const char* spriteFrameName) {
    CCScale9Sprite* sprite = createInitialised<CCScale9Sprite>(
        [&](CCScale9Sprite* s) { return s->initWithSpriteFrameName(spriteFrameName); });
    if (!sprite) CCLog("Could not allocate CCScale9Sprite()");
    return sprite;
}

CCScale9Sprite::CCScale9Sprite() = default;

CCScale9Sprite::~CCScale9Sprite() {
    // Gives up the members' own references from newSlice; the batch holds and drops its own
    // separately. An empty sprite has nulls here, which the macro skips.
    for (CCSprite* slice : {m_topLeft, m_top, m_topRight, m_left, m_centre, m_right, m_bottomLeft, m_bottom,
                            m_bottomRight}) {
        CC_SAFE_RELEASE(slice);
    }
    CC_SAFE_RELEASE(m_scale9Image);
}

bool CCScale9Sprite::init() { return initWithBatchNode(nullptr, CCRectZero, CCRectZero); }

bool CCScale9Sprite::initWithBatchNode(CCSpriteBatchNode* batchnode, CCRect rect, bool rotated, CCRect capInsets) {
    // No batch is not a failure: init relies on this to make an empty sprite that can be given an
    // image later through setSpriteFrame.
    if (batchnode) {
        updateWithBatchNode(batchnode, rect, rotated, capInsets);
        setAnchorPoint(CCPoint(0.5f, 0.5f));
    }
    m_positionsAreDirty = true;
    return true;
}

bool CCScale9Sprite::initWithBatchNode(CCSpriteBatchNode* batchnode, CCRect rect, CCRect capInsets) {
    return initWithBatchNode(batchnode, rect, false, capInsets);
}

bool CCScale9Sprite::initWithFile(const char* file, CCRect rect, CCRect capInsets) {
    // Room for nine children, one for each slice. The null check matters because initWithBatchNode
    // would accept a null batch and report success with nothing to draw.
    CCSpriteBatchNode* batch = file ? CCSpriteBatchNode::create(file, 9) : nullptr;
    // An image that cannot be read leaves nothing to cut.
    if (!batch) return false;
    return initWithBatchNode(batch, rect, capInsets);
}

bool CCScale9Sprite::initWithFile(const char* file, CCRect rect) { return initWithFile(file, rect, CCRectZero); }

bool CCScale9Sprite::initWithFile(CCRect capInsets, const char* file) {
    return initWithFile(file, CCRectZero, capInsets);
}

bool CCScale9Sprite::initWithFile(const char* file) { return initWithFile(file, CCRectZero); }

bool CCScale9Sprite::initWithSpriteFrame(CCSpriteFrame* spriteFrame, CCRect capInsets) {
    if (!spriteFrame || !spriteFrame->getTexture()) return false;
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(spriteFrame->getTexture(), 9);
    if (!batch) return false;
    // The frame's rectangle and rotation go along together, since updateWithBatchNode needs both
    // to find the slices in the atlas.
    return initWithBatchNode(batch, spriteFrame->getRect(), spriteFrame->isRotated(), capInsets);
}

bool CCScale9Sprite::initWithSpriteFrame(CCSpriteFrame* spriteFrame) {
    return initWithSpriteFrame(spriteFrame, CCRectZero);
}

bool CCScale9Sprite::initWithSpriteFrameName(const char* spriteFrameName, CCRect capInsets) {
    if (!spriteFrameName) return false;
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(spriteFrameName);
    // A name that the cache does not know gives no frame, and so false.
    return frame && initWithSpriteFrame(frame, capInsets);
}

bool CCScale9Sprite::initWithSpriteFrameName(const char* spriteFrameName) {
    return initWithSpriteFrameName(spriteFrameName, CCRectZero);
}

CCScale9Sprite* CCScale9Sprite::resizableSpriteWithCapInsets(CCRect capInsets) {
    // The copy cuts its slices into a batch of its own over the same texture: a batch holds the slices of one
    // sprite and has one parent, so sharing this one would strip this sprite's slices and leave the copy blank.
    CCSpriteBatchNode* batch =
        m_scale9Image ? CCSpriteBatchNode::createWithTexture(m_scale9Image->getTexture(), 9) : nullptr;
    // When this sprite has no image the batch is null, and the copy becomes an empty sprite as
    // from init.
    return createInitialised<CCScale9Sprite>([&](CCScale9Sprite* s) {
        return s->initWithBatchNode(batch, m_spriteRect, capInsets);
    });
}

bool CCScale9Sprite::updateWithBatchNode(CCSpriteBatchNode* batchnode, CCRect rect, bool rotated, CCRect capInsets) {
    if (!batchnode) return false;
    // Read before anything is rebuilt, since the new slices know nothing of the node's look; both
    // are put back at the end.
    const GLubyte opacity = getOpacity();
    const ccColor3B color = getColor();

    // Held while the old children go: the batch may be the one being replaced.
    batchnode->retain();
    removeAllChildrenWithCleanup(true);
    for (CCSprite** slice : {&m_topLeft, &m_top, &m_topRight, &m_left, &m_centre, &m_right, &m_bottomLeft,
                             &m_bottom, &m_bottomRight}) {
        CC_SAFE_RELEASE_NULL(*slice);
    }
    assignRetained(m_scale9Image, batchnode);
    batchnode->release();
    // When the same batch is cut again, as setCapInsets does, it still holds the previous slices;
    // without this they would stay and be drawn along with the new ones.
    m_scale9Image->removeAllChildrenWithCleanup(true);

    // Keeps the insets as the caller gave them, for getCapInsets. m_capInsetsInternal below gets
    // the default filled in, and the limiting to the region happens in local variables only.
    m_capInsets = capInsets;
    CCTexture2D* texture = m_scale9Image->getTexture();
    if (rect.equals(CCRectZero) && texture) {
        const CCSize textureSize = texture->getContentSize();
        rect = CCRect(0, 0, textureSize.width, textureSize.height);
    }
    // Stored after the whole-texture default is resolved, so that setCapInsets can repeat the cut
    // on the same region.
    m_spriteRect = rect;
    m_originalSize = rect.size;
    m_preferredSize = m_originalSize;
    m_bSpriteFrameRotated = rotated;
    m_capInsetsInternal = capInsets;
    const float w = rect.size.width;
    const float h = rect.size.height;
    // Insets that are not given divide the region in thirds: a 90 x 60 region gets (30, 20, 30,
    // 20), which makes nine slices of 30 x 20.
    if (m_capInsetsInternal.equals(CCRectZero)) m_capInsetsInternal = CCRect(w / 3, h / 3, w / 3, h / 3);

    // Insets beyond the region would give slices of negative size: each is held inside what is left of it.
    const float left = within(m_capInsetsInternal.origin.x, w);
    const float top = within(m_capInsetsInternal.origin.y, h);
    // Limited by what the left border leaves over: in a region 100 wide, a left of 80 and a centre
    // of 50 become 80 and 20, and the right slice gets 0.
    const float centreWidth = within(m_capInsetsInternal.size.width, w - left);
    const float centreHeight = within(m_capInsetsInternal.size.height, h - top);
    // The right and bottom borders take the remainder, so the three columns add up to w and the
    // three rows to h.
    const float right = w - (left + centreWidth);
    const float bottom = h - (top + centreHeight);

    // Region coordinates, y growing downwards in the texture.
    CCRect rects[9];
    // For a 100 x 60 region with insets (20, 10, 50, 30) the right border is 30 and the bottom one
    // 20, so kRight is (70, 10, 30, 30) and kBottomRight is (70, 40, 30, 20).
    rects[kTopLeft] = CCRect(0, 0, left, top);
    rects[kTop] = CCRect(left, 0, centreWidth, top);
    rects[kTopRight] = CCRect(left + centreWidth, 0, right, top);
    rects[kLeft] = CCRect(0, top, left, centreHeight);
    rects[kCentre] = CCRect(left, top, centreWidth, centreHeight);
    rects[kRight] = CCRect(left + centreWidth, top, right, centreHeight);
    rects[kBottomLeft] = CCRect(0, top + centreHeight, left, bottom);
    rects[kBottom] = CCRect(left, top + centreHeight, centreWidth, bottom);
    rects[kBottomRight] = CCRect(left + centreWidth, top + centreHeight, right, bottom);

    CCSprite* slices[9] = {};
    if (!rotated) {
        for (int i = 0; i < 9; ++i) {
            CCRect r = rects[i];
            r.origin.x += rect.origin.x;
            r.origin.y += rect.origin.y;
            slices[i] = newSlice(texture, r, false);
        }
    } else {
        // The region lies turned a quarter in its atlas: a point turns, then moves to the region's place.
        const CCAffineTransform t = CCAffineTransformRotate(
            CCAffineTransformTranslate(CCAffineTransformMakeIdentity(), rect.origin.x + rect.size.height,
                                       rect.origin.y),
            static_cast<float>(M_PI / 2));
        for (int i = 0; i < 9; ++i) {
            // A point (px, py) of the region lands at (x + h - py, y + px). With a 100 x 60 region
            // at (200, 300), the slice (70, 10, 30, 30) gets its origin at (220, 370).
            const CCRect turned = CCRectApplyAffineTransform(rects[i], t);
            // Only the origin comes from the turned rectangle. The size stays upright, and the
            // true flag tells the sprite that its pixels lie turned in the texture.
            slices[i] = newSlice(texture, CCRect(turned.origin.x, turned.origin.y, rects[i].size.width,
                                                 rects[i].size.height), true);
        }
    }
    // The members take over the references from newSlice, while addChild below makes the batch
    // hold its own.
    m_centre = slices[kCentre];
    m_top = slices[kTop];
    m_bottom = slices[kBottom];
    m_left = slices[kLeft];
    m_right = slices[kRight];
    m_topLeft = slices[kTopLeft];
    m_topRight = slices[kTopRight];
    m_bottomLeft = slices[kBottomLeft];
    m_bottomRight = slices[kBottomRight];
    // The slices are children of the batch, not of this node, which is why forEachSlice walks the
    // batch's children.
    m_scale9Image->addChild(m_centre, 0, kCentre);
    m_scale9Image->addChild(m_top, 1, kTop);
    m_scale9Image->addChild(m_bottom, 1, kBottom);
    m_scale9Image->addChild(m_left, 1, kLeft);
    m_scale9Image->addChild(m_right, 1, kRight);
    m_scale9Image->addChild(m_topLeft, 2, kTopLeft);
    m_scale9Image->addChild(m_topRight, 2, kTopRight);
    m_scale9Image->addChild(m_bottomLeft, 2, kBottomLeft);
    m_scale9Image->addChild(m_bottomRight, 2, kBottomRight);

    // Resets the node to the region's size and marks the layout dirty. A caller that wants to keep
    // another size must set it again afterwards, as setCapInsets does.
    setContentSize(rect.size);
    addChild(m_scale9Image);
    // The first cut has no earlier slices whose look has to be carried over.
    if (m_bSpritesGenerated) {
        setOpacity(opacity);
        setColor(color);
    }
    m_bSpritesGenerated = true;
    return true;
}

void CCScale9Sprite::updatePositions() {
    // An empty sprite has no slices to place.
    if (!(m_topLeft && m_topRight && m_bottomRight && m_bottomLeft && m_centre)) return;
    const CCSize size = m_obContentSize;
    const CCSize centre = m_centre->getContentSize();
    // What the fixed borders leave for the centre. At a content size of 200 x 90 with borders of
    // 20 and 30 across and 10 and 20 down, 150 x 60 is left; a 50 x 30 centre then scales by 3 and
    // 2.
    const float sizableWidth = size.width - m_topLeft->getContentSize().width - m_topRight->getContentSize().width;
    const float sizableHeight =
        size.height - m_topLeft->getContentSize().height - m_bottomRight->getContentSize().height;
    const float horizontalScale = stretchOf(sizableWidth, centre.width);
    const float verticalScale = stretchOf(sizableHeight, centre.height);
    m_centre->setScaleX(horizontalScale);
    m_centre->setScaleY(verticalScale);
    // Taken from the scale rather than from the space left: a centre without width has scale 0 and
    // takes up 0, so the right column sits directly against the left one.
    const float rescaledWidth = centre.width * horizontalScale;
    const float rescaledHeight = centre.height * verticalScale;
    const float leftWidth = m_bottomLeft->getContentSize().width;
    const float bottomHeight = m_bottomLeft->getContentSize().height;

    for (CCSprite* slice : {m_topLeft, m_top, m_topRight, m_left, m_centre, m_right, m_bottomLeft, m_bottom,
                            m_bottomRight}) {
        // Every position below is the slice's bottom-left corner, so the anchors have to be there
        // too.
        slice->setAnchorPoint(CCPoint(0, 0));
    }
    // Node coordinates grow upwards, unlike the region's, so the bottom row sits at y = 0. In the
    // example above the right column starts at 20 + 150 = 170 and the top row at 20 + 60 = 80,
    // ending exactly at 200 and 90.
    m_bottomLeft->setPosition(CCPoint(0, 0));
    m_bottomRight->setPosition(CCPoint(leftWidth + rescaledWidth, 0));
    m_topLeft->setPosition(CCPoint(0, bottomHeight + rescaledHeight));
    m_topRight->setPosition(CCPoint(leftWidth + rescaledWidth, bottomHeight + rescaledHeight));
    m_left->setPosition(CCPoint(0, bottomHeight));
    m_left->setScaleY(verticalScale);
    m_right->setPosition(CCPoint(leftWidth + rescaledWidth, bottomHeight));
    m_right->setScaleY(verticalScale);
    m_bottom->setPosition(CCPoint(leftWidth, 0));
    m_bottom->setScaleX(horizontalScale);
    m_top->setPosition(CCPoint(leftWidth, bottomHeight + rescaledHeight));
    m_top->setScaleX(horizontalScale);
    m_centre->setPosition(CCPoint(leftWidth, bottomHeight));
}

void CCScale9Sprite::setContentSize(const CCSize& size) {
    CCNodeRGBA::setContentSize(size);
    // Layout waits for the next visit, so several size changes within one frame cost a single
    // pass.
    m_positionsAreDirty = true;
}

void CCScale9Sprite::setPreferredSize(CCSize size) {
    setContentSize(size);
    // Recorded separately, because setContentSize alone leaves the preferred size as it was.
    m_preferredSize = size;
}

void CCScale9Sprite::setCapInsets(CCRect capInsets) {
    if (!m_scale9Image) return;
    // A copy taken before the cut, which overwrites m_obContentSize with the region's size.
    const CCSize contentSize = m_obContentSize;
    updateWithBatchNode(m_scale9Image, m_spriteRect, m_bSpriteFrameRotated, capInsets);
    setContentSize(contentSize);
}

void CCScale9Sprite::updateCapInset() {
    CCRect insets;
    // Four zeros mean that no insets are set and lead to the thirds. As soon as one of them is
    // non-zero, a zero among the others is a real border of no width.
    if (m_insetLeft == 0 && m_insetTop == 0 && m_insetRight == 0 && m_insetBottom == 0) {
        insets = CCRectZero;
    } else if (m_bSpriteFrameRotated) {
        insets = CCRect(m_insetBottom, m_insetLeft, m_spriteRect.size.width - m_insetRight - m_insetLeft,
                        m_spriteRect.size.height - m_insetTop - m_insetBottom);
    } else {
        // Turns border widths into the centre rectangle: left 20, top 10, right 30 and bottom 20
        // in a 100 x 60 region give (20, 10, 50, 30). If left and right together exceed the width,
        // the negative result is raised to 0 during the cut.
        insets = CCRect(m_insetLeft, m_insetTop, m_spriteRect.size.width - m_insetLeft - m_insetRight,
                        m_spriteRect.size.height - m_insetTop - m_insetBottom);
    }
    setCapInsets(insets);
}

void CCScale9Sprite::setInsetLeft(float value) {
    m_insetLeft = value;
    // Each inset setter cuts all nine slices again, so setting four borders costs four rebuilds;
    // without an image the value is merely stored.
    updateCapInset();
}

void CCScale9Sprite::setInsetTop(float value) {
    m_insetTop = value;
    updateCapInset();
}

void CCScale9Sprite::setInsetRight(float value) {
    m_insetRight = value;
    updateCapInset();
}

void CCScale9Sprite::setInsetBottom(float value) {
    m_insetBottom = value;
    updateCapInset();
}

void CCScale9Sprite::setSpriteFrame(CCSpriteFrame* spriteFrame) {
    // A frame without a texture leaves the current image in place.
    if (!spriteFrame || !spriteFrame->getTexture()) return;
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(spriteFrame->getTexture(), 9);
    if (!batch) return;
    // The node takes on the new frame's size, unlike in setCapInsets, and the insets go back to
    // thirds.
    updateWithBatchNode(batch, spriteFrame->getRect(), spriteFrame->isRotated(), CCRectZero);
    // The old borders belonged to the previous region. They are cleared directly because the
    // setters would cut again each time.
    m_insetLeft = m_insetTop = m_insetRight = m_insetBottom = 0;
}

void CCScale9Sprite::visit() {
    // Has to come before the base visit, which draws the children; otherwise the slices would show
    // one frame at their old places and scales.
    if (m_positionsAreDirty) {
        updatePositions();
        m_positionsAreDirty = false;
    }
    CCNodeRGBA::visit();
}

// The template's body is in this source file, so it can be instantiated only here; a call from
// another file would not link.
template <typename Apply>
void CCScale9Sprite::forEachSlice(Apply apply) {
    if (!m_scale9Image) return;
    CCArray* children = m_scale9Image->getChildren();
    // A batch that never had a child may have no array at all.
    if (!children) return;
    for (unsigned int i = 0; i < children->count(); ++i) {
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(children->objectAtIndex(i))) apply(rgba);
    }
}

void CCScale9Sprite::setOpacity(GLubyte opacity) {
    // The base node keeps the value that updateWithBatchNode reads back through getOpacity when it
    // makes new slices; setColor works the same way.
    CCNodeRGBA::setOpacity(opacity);
    forEachSlice([opacity](CCRGBAProtocol* slice) { slice->setOpacity(opacity); });
}

void CCScale9Sprite::setColor(const ccColor3B& color) {
    CCNodeRGBA::setColor(color);
    forEachSlice([&color](CCRGBAProtocol* slice) { slice->setColor(color); });
}

void CCScale9Sprite::setOpacityModifyRGB(bool value) {
    // The member answers isOpacityModifyRGB, while the slices need the flag themselves because
    // they do the drawing.
    m_bIsOpacityModifyRGB = value;
    forEachSlice([value](CCRGBAProtocol* slice) { slice->setOpacityModifyRGB(value); });
}

}  // namespace extension
}  // namespace stage2d
