/*
 * Turns a horizontal touch into a value within a range and draws that value with a thumb and a
 * cropped progress bar. A touch is converted to node space, held on the track, mapped to a value
 * by valueForLocation and passed to setValue, which clamps it, calls needsLayout and sends value
 * changed. The minimum and maximum scale the track, while the allowed limits narrow what a touch
 * can choose. initWithSprites must run first, as it adds the sprites as children and sets the
 * starting range.
 */
#include "engine/gui/CCControlSlider.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/CreateInitialised.h"
#include "engine/foundation/ccMacros.h"
#include "engine/gui/CCControlUtils.h"
#include "engine/gui/RetainedSlot.h"
#include "engine/render/CCSprite.h"
#include "engine/scene/CCTouch.h"

namespace stage2d {
namespace extension {

namespace {

// The part of [0, 1] that `offset` covers of `span`; 0 when the span is empty or not a number.
float fractionOf(float offset, float span) { return span > 0.0f ? offset / span : 0.0f; }

}  // namespace

CCControlSlider* CCControlSlider::create(const char* bgFile, const char* progressFile, const char* thumbFile) {
    return create(CCSprite::create(bgFile), CCSprite::create(progressFile), CCSprite::create(thumbFile));
}

CCControlSlider* CCControlSlider::create(CCSprite* backgroundSprite, CCSprite* progressSprite,
                                         CCSprite* thumbSprite) {
    return createInitialised<CCControlSlider>([&](CCControlSlider* s) {
        return s->initWithSprites(backgroundSprite, progressSprite, thumbSprite);
    });
}

CCControlSlider::CCControlSlider() = default;

CCControlSlider::~CCControlSlider() {
    CC_SAFE_RELEASE(m_thumbSprite);
    CC_SAFE_RELEASE(m_progressSprite);
    CC_SAFE_RELEASE(m_backgroundSprite);
}

bool CCControlSlider::initWithSprites(CCSprite* backgroundSprite, CCSprite* progressSprite,
                                      CCSprite* thumbSprite) {
    // A sprite from an image that could not be loaded is null; there is no slider without all three.
    if (!backgroundSprite || !progressSprite || !thumbSprite) return false;
    if (!CCControl::init()) return false;
    ignoreAnchorPointForPosition(false);
    setTouchEnabled(true);
    setBackgroundSprite(backgroundSprite);
    setProgressSprite(progressSprite);
    setThumbSprite(thumbSprite);

    // The union is taken before the sprites are placed. A 200 x 10 track and a 30 x 30 thumb with
    // the same centre give 200 x 30, tall enough for the thumb.
    const CCRect maxRect = CCControlUtils::CCRectUnion(backgroundSprite->boundingBox(), thumbSprite->boundingBox());
    setContentSize(maxRect.size);
    const CCSize size = getContentSize();

    backgroundSprite->setAnchorPoint(CCPoint(0.5f, 0.5f));
    backgroundSprite->setPosition(CCPoint(size.width / 2, size.height / 2));
    addChild(backgroundSprite);

    // The left-middle anchor keeps the bar's left end fixed while needsLayout changes its width.
    progressSprite->setAnchorPoint(CCPoint(0.0f, 0.5f));
    progressSprite->setPosition(CCPoint(0.0f, size.height / 2));
    addChild(progressSprite);

    // The height is set once here; needsLayout moves the thumb along x alone.
    thumbSprite->setPosition(CCPoint(0.0f, size.height / 2));
    addChild(thumbSprite);

    m_minimumValue = 0.0f;
    m_maximumValue = 1.0f;
    m_minimumAllowedValue = 0.0f;
    m_maximumAllowedValue = 1.0f;
    // The range has to be in place before this call, which clamps to it, places the thumb and
    // sends the first value changed.
    setValue(0.0f);
    return true;
}

void CCControlSlider::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    if (m_thumbSprite) m_thumbSprite->setOpacity(enabled ? 255 : 128);
}

void CCControlSlider::setValue(float value) {
    if (!std::isfinite(value)) return;
    value = std::max(value, m_minimumValue);
    value = std::min(value, m_maximumValue);
    m_value = value;
    // The layout precedes the event, so listeners find the thumb at the new value. The allowed
    // limits are not applied here, so code can set a value that a touch could not.
    needsLayout();
    sendActionsForControlEvents(CCControlEventValueChanged);
}

void CCControlSlider::setMinimumValue(float minimumValue) {
    if (!std::isfinite(minimumValue)) return;
    m_minimumValue = minimumValue;
    // The allowed minimum is reset too, so a narrower one must be set after this call.
    m_minimumAllowedValue = minimumValue;
    // The range is kept from being empty: a minimum of 5 against a maximum of 1 moves the maximum
    // to 6, and a value of 0 then becomes 5.
    if (m_minimumValue >= m_maximumValue) m_maximumValue = m_minimumValue + 1.0f;
    setValue(m_value);
}

void CCControlSlider::setMaximumValue(float maximumValue) {
    if (!std::isfinite(maximumValue)) return;
    m_maximumValue = maximumValue;
    m_maximumAllowedValue = maximumValue;
    // This mirrors the minimum: a maximum of -2 against a minimum of 0 moves the minimum to -3.
    if (m_minimumValue >= m_maximumValue) m_minimumValue = m_maximumValue - 1.0f;
    setValue(m_value);
}

void CCControlSlider::setMinimumAllowedValue(float value) {
    // The current value stays as it is; the limit is applied when a touch next picks a value.
    if (std::isfinite(value)) m_minimumAllowedValue = value;
}

void CCControlSlider::setMaximumAllowedValue(float value) {
    if (std::isfinite(value)) m_maximumAllowedValue = value;
}

void CCControlSlider::setThumbSprite(CCSprite* sprite) { assignRetained(m_thumbSprite, sprite); }
void CCControlSlider::setProgressSprite(CCSprite* sprite) { assignRetained(m_progressSprite, sprite); }
void CCControlSlider::setBackgroundSprite(CCSprite* sprite) { assignRetained(m_backgroundSprite, sprite); }

bool CCControlSlider::isTouchInside(CCTouch* touch) {
    CCPoint location = touch->getLocation();
    // boundingBox is in the parent's space, so the touch is converted to that space before the
    // test.
    if (CCNode* parent = getParent()) location = parent->convertToNodeSpace(location);
    CCRect rect = boundingBox();
    const float thumbWidth = m_thumbSprite ? m_thumbSprite->getContentSize().width : 0.0f;
    // The thumb's centre reaches both ends of the track, so half of it hangs over each. A box from
    // 100 to 300 with a thumb 30 wide accepts 85 to 315.
    rect.size.width += thumbWidth;
    rect.origin.x -= thumbWidth / 2;
    return rect.containsPoint(location);
}

CCPoint CCControlSlider::locationFromTouch(CCTouch* touch) {
    CCPoint location = convertToNodeSpace(touch->getLocation());
    const float trackWidth = m_backgroundSprite ? m_backgroundSprite->getContentSize().width : 0.0f;
    if (location.x < 0) {
        location.x = 0;
    } else if (location.x > trackWidth) {
        location.x = trackWidth;
    }
    return location;
}

bool CCControlSlider::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    sliderBegan(locationFromTouch(touch));
    return true;
}

void CCControlSlider::ccTouchMoved(CCTouch* touch, CCEvent*) { sliderMoved(locationFromTouch(touch)); }

void CCControlSlider::ccTouchEnded(CCTouch*, CCEvent*) {
    // The thumb's position is used instead of the touch, so lifting the finger does not pull the
    // value to a new place.
    sliderEnded(m_thumbSprite ? m_thumbSprite->getPosition() : CCPointZero);
}

void CCControlSlider::sliderBegan(CCPoint location) {
    setSelected(true);
    if (m_thumbSprite) m_thumbSprite->setColor(ccGRAY);
    setValue(valueForLocation(location));
}

void CCControlSlider::sliderMoved(CCPoint location) { setValue(valueForLocation(location)); }

void CCControlSlider::sliderEnded(CCPoint location) {
    // The last value is set only if the slider is still selected, but the colour and the selection
    // are reset either way.
    if (isSelected()) setValue(valueForLocation(location));
    if (m_thumbSprite) m_thumbSprite->setColor(ccWHITE);
    setSelected(false);
}

float CCControlSlider::valueForLocation(CCPoint location) {
    const float trackWidth = m_backgroundSprite ? m_backgroundSprite->getContentSize().width : 0.0f;
    const float percent = fractionOf(location.x, trackWidth);
    // With a range of 0 to 10, allowed limits 2 to 8 and a track of 200, x = 50 gives 2.5, while x
    // = 190 gives 9.5 and is cut to 8.
    const float raw = m_minimumValue + percent * (m_maximumValue - m_minimumValue);
    return std::max(m_minimumAllowedValue, std::min(m_maximumAllowedValue, raw));
}

void CCControlSlider::needsLayout() {
    if (!m_thumbSprite || !m_backgroundSprite || !m_progressSprite) return;
    // Once m + 1 == m in single precision the span is 0; the thumb then rests at the start.
    const float percent = fractionOf(m_value - m_minimumValue, m_maximumValue - m_minimumValue);
    CCPoint pos = m_thumbSprite->getPosition();
    // The inverse of valueForLocation: 2.5 in a range of 0 to 10 puts the thumb at 50 on a track
    // of 200.
    pos.x = percent * m_backgroundSprite->getContentSize().width;
    m_thumbSprite->setPosition(pos);

    CCRect textureRect = m_progressSprite->getTextureRect();
    // The crop is as wide as the thumb's x, so the bar ends under the thumb's centre. Origin,
    // height and rotation are carried over, which keeps a frame inside a larger texture on its own
    // area.
    textureRect = CCRect(textureRect.origin.x, textureRect.origin.y, pos.x, textureRect.size.height);
    m_progressSprite->setTextureRect(textureRect, m_progressSprite->isTextureRectRotated(), textureRect.size);
}

}  // namespace extension
}  // namespace stage2d
