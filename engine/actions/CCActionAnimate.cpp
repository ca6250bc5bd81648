#include "engine/actions/CCActionAnimate.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/actions/ActionParts.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/foundation/ccMacros.h"
#include "engine/render/CCAnimation.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCSpriteFrame.h"

namespace stage2d {

namespace {

CCAnimationFrame* frameAt(CCArray* frames, unsigned int i) {
    return static_cast<CCAnimationFrame*>(frames->objectAtIndex(i));
}

}  // namespace

CCAnimate::~CCAnimate() {
    CC_SAFE_RELEASE(m_pAnimation);
    CC_SAFE_RELEASE(m_pOrigFrame);
}

CCAnimate* CCAnimate::create(CCAnimation* animation) {
    return createInitialised<CCAnimate>([&](CCAnimate* animate) { return animate->initWithAnimation(animation); });
}

bool CCAnimate::initWithAnimation(CCAnimation* animation) {
    if (!animation) return false;
    const float single = animation->getDuration();
    if (!initWithDuration(single * static_cast<float>(animation->getLoops()))) return false;
    m_nNextFrame = 0;
    setAnimation(animation);
    CC_SAFE_RELEASE(m_pOrigFrame);
    m_pOrigFrame = nullptr;
    m_uExecutedLoops = 0;

    CCArray* frames = animation->getFrames();
    const unsigned int count = frames ? frames->count() : 0;
    m_splitTimes.clear();
    m_splitTimes.reserve(count);
    // An animation of no length (no delay units, or no time per unit) starts every frame at 0: all of them
    // pass on the first update and the last one stays, instead of 0/0 split times that show none.
    const bool timed = single != 0;
    const float unit = timed ? single / animation->getTotalDelayUnits() : 0;
    float accumulated = 0;
    for (unsigned int i = 0; i < count; ++i) {
        CCAnimationFrame* frame = frameAt(frames, i);
        if (!frame) break;
        m_splitTimes.push_back(timed ? (accumulated * unit) / single : 0.0f);
        accumulated += frame->getDelayUnits();
    }
    return true;
}

void CCAnimate::setAnimation(CCAnimation* animation) {
    if (animation != m_pAnimation) holdRetained(m_pAnimation, animation);
}

CCObject* CCAnimate::copyWithZone(CCZone* zone) {
    ActionCopy<CCAnimate> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->initWithAnimation(autoreleasedCopy(m_pAnimation));
    return copy.get();
}

void CCAnimate::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    CC_SAFE_RELEASE(m_pOrigFrame);
    m_pOrigFrame = nullptr;
    auto* sprite = dynamic_cast<CCSprite*>(target);
    if (sprite && m_pAnimation->getRestoreOriginalFrame()) {
        m_pOrigFrame = sprite->displayFrame();
        m_pOrigFrame->retain();
    }
    m_nNextFrame = 0;
    m_uExecutedLoops = 0;
}

void CCAnimate::stop() {
    auto* sprite = dynamic_cast<CCSprite*>(m_pTarget);
    if (sprite && m_pOrigFrame && m_pAnimation->getRestoreOriginalFrame()) sprite->setDisplayFrame(m_pOrigFrame);
    CCActionInterval::stop();
}

void CCAnimate::update(float t) {
    auto* sprite = dynamic_cast<CCSprite*>(m_pTarget);
    if (!sprite) return;
    // t = 1 is left as it is, so the last loop ends with all its frames shown.
    if (t < 1.0f) {
        t *= static_cast<float>(m_pAnimation->getLoops());
        // With the largest loop counts the product can round up past what an unsigned int holds.
        const unsigned int loopNumber = t < 4294967296.0f ? static_cast<unsigned int>(t) : UINT_MAX;
        if (loopNumber > m_uExecutedLoops) {
            m_nNextFrame = 0;
            ++m_uExecutedLoops;
        }
        t = std::fmod(t, 1.0f);
    }
    CCArray* frames = m_pAnimation->getFrames();
    // The animation's frames may have been replaced since the split times were worked out.
    const std::size_t count = std::min<std::size_t>(m_splitTimes.size(), frames ? frames->count() : 0);
    // Several frames can pass in one update when frames come slowly; the last one set stays.
    for (auto i = static_cast<std::size_t>(m_nNextFrame); i < count; ++i) {
        if (m_splitTimes[i] > t) break;
        sprite->setDisplayFrame(frameAt(frames, static_cast<unsigned int>(i))->getSpriteFrame());
        m_nNextFrame = static_cast<int>(i) + 1;
    }
}

CCFiniteTimeAction* CCAnimate::reverse() {
    CCArray* frames = m_pAnimation->getFrames();
    const unsigned int count = frames ? frames->count() : 0;
    CCArray* reversed = CCArray::createWithCapacity(count);
    for (unsigned int i = count; i-- > 0;) {
        CCAnimationFrame* frame = frameAt(frames, i);
        if (!frame) break;
        reversed->addObject(autoreleasedCopy(frame));
    }
    CCAnimation* animation =
        CCAnimation::create(reversed, m_pAnimation->getDelayPerUnit(), m_pAnimation->getLoops());
    animation->setRestoreOriginalFrame(m_pAnimation->getRestoreOriginalFrame());
    return CCAnimate::create(animation);
}

}  // namespace stage2d
