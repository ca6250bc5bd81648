/*
 * Converts between a value and a height on the track. A touch is brought into the slider's space,
 * limited to the track, turned into a value and passed to setValue, which clamps it, moves the
 * thumb through needsLayout and then sends the value-changed event. The minimum and maximum set
 * the scale of the track, while the allowed limits narrow only the values that come from touches.
 * The three sprites are children and are also retained through their members.
 */
#include "editor/CIControlSlider.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/ccMacros.h"
#include "engine/gui/CCControlUtils.h"
#include "engine/render/CCSprite.h"
#include "engine/scene/CCTouch.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

void assign(CCSprite*& slot, CCSprite* sprite) {
    // Retaining before releasing keeps a sprite alive when it is assigned to the slot that already
    // holds it. Only the reference changes; adding the sprite as a child is left to
    // initWithSprites.
    if (sprite) sprite->retain();
    if (slot) slot->release();
    slot = sprite;
}

// 0 for an empty span, so a slider whose range collapsed keeps its thumb at the bottom.
float fraction(float offset, float span) { return span > 0 ? offset / span : 0; }

}  // namespace

CIControlSlider* CIControlSlider::create(const char* background, const char* progress, const char* thumb) {
    return create(CCSprite::create(background), CCSprite::create(progress), CCSprite::create(thumb));
}

CIControlSlider* CIControlSlider::create(CCSprite* background, CCSprite* progress, CCSprite* thumb) {
    CIControlSlider* slider = new CIControlSlider();
    if (!slider->initWithSprites(background, progress, thumb)) {
        delete slider;
        return nullptr;
    }
    slider->autorelease();
    return slider;
}

CIControlSlider::~CIControlSlider() {
    CC_SAFE_RELEASE(m_thumbSprite);
    CC_SAFE_RELEASE(m_progressSprite);
    CC_SAFE_RELEASE(m_backgroundSprite);
}

bool CIControlSlider::initWithSprites(CCSprite* background, CCSprite* progress, CCSprite* thumb) {
    // Tested before anything is retained, so a sprite that failed to load makes both create
    // functions return null.
    if (!background || !progress || !thumb) return false;
    if (!CCControl::init()) return false;
    ignoreAnchorPointForPosition(false);
    setTouchEnabled(true);
    setBackgroundSprite(background);
    setProgressSprite(progress);
    setThumbSprite(thumb);

    // The union makes the control as wide as the wider of track and thumb, and the sprites are
    // then centred across that width.
    const CCRect box = CCControlUtils::CCRectUnion(background->boundingBox(), thumb->boundingBox());
    setContentSize(box.size);
    const CCSize size = getContentSize();
    background->setAnchorPoint(CCPoint(0.5f, 0.5f));
    background->setPosition(CCPoint(size.width / 2, size.height / 2));
    addChild(background);
    progress->setAnchorPoint(CCPoint(0.5f, 0.0f));
    progress->setPosition(CCPoint(size.width / 2, 0));
    addChild(progress);
    thumb->setPosition(CCPoint(size.width / 2, 0));
    addChild(thumb);

    // The fields are written directly because setValue clamps to them, and the setters would also
    // change the allowed limits.
    m_minimumValue = 0;
    m_maximumValue = 1;
    setValue(0);
    return true;
}

void CIControlSlider::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    if (m_thumbSprite) m_thumbSprite->setOpacity(enabled ? 255 : 128);
}

void CIControlSlider::setValue(float value) {
    // NaN and infinities are dropped with no event, since they would reach the thumb's position.
    if (!std::isfinite(value)) return;
    m_value = std::min(std::max(value, m_minimumValue), m_maximumValue);
    // The thumb is moved before the event goes out, so a handler sees value and thumb in
    // agreement. The event is sent even when the value has not changed, so a handler that calls
    // setValue on the same slider without a condition would never return.
    needsLayout();
    sendActionsForControlEvents(CCControlEventValueChanged);
}

void CIControlSlider::setMinimumValue(float value) {
    if (!std::isfinite(value)) return;
    m_minimumValue = value;
    m_minimumAllowedValue = value;
    // Keeps the span positive: with a range of 0 to 1, a minimum of 5 pushes the maximum to 6. The
    // allowed maximum is not pushed along, so setMaximumValue has to be called as well.
    if (m_minimumValue >= m_maximumValue) m_maximumValue = m_minimumValue + 1;
    setValue(m_value);
}

void CIControlSlider::setMaximumValue(float value) {
    if (!std::isfinite(value)) return;
    m_maximumValue = value;
    m_maximumAllowedValue = value;
    if (m_minimumValue >= m_maximumValue) m_minimumValue = m_maximumValue - 1;
    setValue(m_value);
}

void CIControlSlider::setMinimumAllowedValue(float value) {
    // The current value is not clamped again; the new limit first counts at the next touch.
    if (std::isfinite(value)) m_minimumAllowedValue = value;
}

void CIControlSlider::setMaximumAllowedValue(float value) {
    if (std::isfinite(value)) m_maximumAllowedValue = value;
}

void CIControlSlider::setThumbSprite(CCSprite* sprite) { assign(m_thumbSprite, sprite); }
void CIControlSlider::setProgressSprite(CCSprite* sprite) { assign(m_progressSprite, sprite); }
void CIControlSlider::setBackgroundSprite(CCSprite* sprite) { assign(m_backgroundSprite, sprite); }

float CIControlSlider::trackHeight() const {
    return m_backgroundSprite ? m_backgroundSprite->getContentSize().height : 0;
}

bool CIControlSlider::isTouchInside(CCTouch* touch) {
    CCPoint location = touch->getLocation();
    // boundingBox is in the parent's space, so the touch has to be converted to that space and not
    // to the slider's own.
    if (CCNode* parent = getParent()) location = parent->convertToNodeSpace(location);
    CCRect box = boundingBox();
    const float thumbHeight = m_thumbSprite ? m_thumbSprite->getContentSize().height : 0;
    box.size.height += thumbHeight;
    box.origin.y -= thumbHeight / 2;
    return box.containsPoint(location);
}

CCPoint CIControlSlider::locationFromTouch(CCTouch* touch) {
    CCPoint location = convertToNodeSpace(touch->getLocation());
    location.y = std::min(std::max(location.y, 0.0f), trackHeight());
    return location;
}

float CIControlSlider::valueForLocation(CCPoint location) const {
    // On a track 200 high with a range of 0 to 1, y 50 gives 0.25. If the allowed limits cross,
    // the allowed minimum wins because it is applied last.
    const float raw = m_minimumValue + (m_maximumValue - m_minimumValue) * fraction(location.y, trackHeight());
    return std::max(m_minimumAllowedValue, std::min(m_maximumAllowedValue, raw));
}

bool CIControlSlider::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    setSelected(true);
    if (m_thumbSprite) m_thumbSprite->setColor(ccGRAY);
    setValue(valueForLocation(locationFromTouch(touch)));
    return true;
}

void CIControlSlider::ccTouchMoved(CCTouch* touch, CCEvent*) { setValue(valueForLocation(locationFromTouch(touch))); }

void CIControlSlider::ccTouchEnded(CCTouch*, CCEvent*) {
    // The last value is taken from the thumb and not from the touch, so letting go off the track
    // keeps the dragged value. It also sends one more value-changed event.
    if (isSelected() && m_thumbSprite) setValue(valueForLocation(m_thumbSprite->getPosition()));
    if (m_thumbSprite) m_thumbSprite->setColor(ccWHITE);
    setSelected(false);
}

void CIControlSlider::needsLayout() {
    if (!m_thumbSprite || !m_backgroundSprite || !m_progressSprite) return;
    CCPoint pos = m_thumbSprite->getPosition();
    // The reverse of valueForLocation: 0.25 in a range of 0 to 1 puts the thumb at y 50 on a track
    // 200 high. Only y changes, which keeps the thumb centred across the control.
    pos.y = fraction(m_value - m_minimumValue, m_maximumValue - m_minimumValue) * trackHeight();
    m_thumbSprite->setPosition(pos);
}
