/*
 * Builds frame animations and keeps the total of their delay units as frames come in. A sprite
 * frame, given directly or made from a texture or image file, is wrapped by addSpriteFrame in a
 * one-unit CCAnimationFrame, while ready-made frames arrive in an array through
 * initWithAnimationFrames. An init method has to run before frames are added, because it supplies
 * the array they go into. Both classes hold their objects through assignRetained and release them
 * in their destructors.
 */
#include "engine/render/CCAnimation.h"

#include "engine/foundation/CreateInitialised.h"
#include "engine/render/CCSpriteFrame.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureCache.h"

namespace stage2d {

namespace {

// The retaining setter of the Part: retain the new value before letting go of the old one.
template <typename T>
void assignRetained(T*& field, T* value) {
    if (field == value) {
        return;
    }
    // The old object may hold the last reference to the new one, so releasing it first could
    // destroy the value about to be stored.
    if (value != nullptr) {
        value->retain();
    }
    if (field != nullptr) {
        field->release();
    }
    field = value;
}

}  // namespace

// ---- CCAnimationFrame ----

CCAnimationFrame::~CCAnimationFrame() {
    if (m_pSpriteFrame != nullptr) {
        m_pSpriteFrame->release();
    }
    if (m_pUserInfo != nullptr) {
        m_pUserInfo->release();
    }
}

bool CCAnimationFrame::initWithSpriteFrame(CCSpriteFrame* spriteFrame, float delayUnits, CCDictionary* userInfo) {
    setSpriteFrame(spriteFrame);
    setDelayUnits(delayUnits);
    setUserInfo(userInfo);
    return true;
}

void CCAnimationFrame::setSpriteFrame(CCSpriteFrame* spriteFrame) { assignRetained(m_pSpriteFrame, spriteFrame); }

void CCAnimationFrame::setUserInfo(CCDictionary* userInfo) { assignRetained(m_pUserInfo, userInfo); }

// A zone that already carries an object gets that object filled in, and it must be a
// CCAnimationFrame because the cast is unchecked. Otherwise a new frame is made, whose first
// reference belongs to the caller.
CCObject* CCAnimationFrame::copyWithZone(CCZone* zone) {
    CCAnimationFrame* copy = zone != nullptr && zone->m_pCopyObject != nullptr
                                 ? static_cast<CCAnimationFrame*>(zone->m_pCopyObject)
                                 : new CCAnimationFrame();
    // The sprite frame and user info are copied, not shared. Autorelease hands back the reference
    // that copy() gave, and the setters take their own.
    CCSpriteFrame* frame =
        m_pSpriteFrame != nullptr ? static_cast<CCSpriteFrame*>(m_pSpriteFrame->copy()->autorelease()) : nullptr;
    CCDictionary* info =
        m_pUserInfo != nullptr ? static_cast<CCDictionary*>(m_pUserInfo->copy()->autorelease()) : nullptr;
    copy->initWithSpriteFrame(frame, m_fDelayUnits, info);
    return copy;
}

// ---- CCAnimation ----

CCAnimation* CCAnimation::create() {
    return createInitialised<CCAnimation>([](CCAnimation* a) { return a->init(); });
}

CCAnimation* CCAnimation::createWithSpriteFrames(CCArray* spriteFrames, float delay) {
    return createInitialised<CCAnimation>([&](CCAnimation* a) { return a->initWithSpriteFrames(spriteFrames, delay); });
}

CCAnimation* CCAnimation::create(CCArray* animationFrames, float delayPerUnit, unsigned int loops) {
    return createInitialised<CCAnimation>(
        [&](CCAnimation* a) { return a->initWithAnimationFrames(animationFrames, delayPerUnit, loops); });
}

CCAnimation::~CCAnimation() {
    if (m_pFrames != nullptr) {
        m_pFrames->release();
    }
}

bool CCAnimation::init() { return initWithSpriteFrames(nullptr, 0.0f); }

// Each sprite frame counts as one delay unit, so the delay is also the time per frame: in a new
// animation, six frames at 0.25 total 6 units and last 1.5 seconds.
bool CCAnimation::initWithSpriteFrames(CCArray* spriteFrames, float delay) {
    m_uLoops = 1;
    m_fDelayPerUnit = delay;
    // This must precede the loop, since addSpriteFrame appends to m_pFrames without testing it for
    // null.
    setFrames(CCArray::create());
    if (spriteFrames != nullptr) {
        for (unsigned int i = 0; i < spriteFrames->count(); ++i) {
            CCSpriteFrame* spriteFrame = dynamic_cast<CCSpriteFrame*>(spriteFrames->objectAtIndex(i));
            // The first entry of another kind ends the reading, so entries after it are not added.
            if (spriteFrame == nullptr) {
                break;
            }
            addSpriteFrame(spriteFrame);
        }
    }
    return true;
}

bool CCAnimation::initWithAnimationFrames(CCArray* animationFrames, float delayPerUnit, unsigned int loops) {
    m_fDelayPerUnit = delayPerUnit;
    m_uLoops = loops;
    // A new array of the same frame objects: copies of an animation share its frames.
    CCArray* frames = CCArray::create();
    if (animationFrames != nullptr) {
        frames->addObjectsFromArray(animationFrames);
    }
    setFrames(frames);
    // The sum starts afresh, so a second init does not add to the old total. Frames of 1, 2.5 and
    // 0.5 units give 4, which at 0.1 seconds per unit lasts 0.4 seconds.
    m_fTotalDelayUnits = 0;
    for (unsigned int i = 0; i < m_pFrames->count(); ++i) {
        m_fTotalDelayUnits += static_cast<CCAnimationFrame*>(m_pFrames->objectAtIndex(i))->getDelayUnits();
    }
    return true;
}

// Replaces the array only and leaves m_fTotalDelayUnits as it was, which is why
// initWithAnimationFrames sums the units after calling it.
void CCAnimation::setFrames(CCArray* frames) { assignRetained(m_pFrames, frames); }

void CCAnimation::addSpriteFrame(CCSpriteFrame* frame) {
    CCAnimationFrame* animationFrame = new CCAnimationFrame();
    animationFrame->initWithSpriteFrame(frame, 1.0f, nullptr);
    m_pFrames->addObject(animationFrame);
    // The array holds its own reference, so the one from new is given up here.
    animationFrame->release();
    m_fTotalDelayUnits += 1.0f;
}

void CCAnimation::addSpriteFrameWithFileName(const char* fileName) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(fileName);
    if (texture == nullptr) {
        return;
    }
    // The rectangle keeps its default origin and takes the texture's content size.
    CCRect rect;
    rect.size = texture->getContentSize();
    addSpriteFrame(CCSpriteFrame::createWithTexture(texture, rect));
}

void CCAnimation::addSpriteFrameWithTexture(CCTexture2D* texture, const CCRect& rect) {
    addSpriteFrame(CCSpriteFrame::createWithTexture(texture, rect));
}

CCObject* CCAnimation::copyWithZone(CCZone* zone) {
    CCAnimation* copy = zone != nullptr && zone->m_pCopyObject != nullptr
                            ? static_cast<CCAnimation*>(zone->m_pCopyObject)
                            : new CCAnimation();
    copy->initWithAnimationFrames(m_pFrames, m_fDelayPerUnit, m_uLoops);
    // The init call has no parameter for this flag, so it is carried over separately.
    copy->setRestoreOriginalFrame(m_bRestoreOriginalFrame);
    return copy;
}

}  // namespace stage2d
