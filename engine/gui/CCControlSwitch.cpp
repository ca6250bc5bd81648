/*
 * Runs the switch's state and touch handling, leaving the drawing to one CCControlSwitchSprite
 * child. A touch notes where the strip was grabbed, moves slide the strip with the finger, and the
 * end or cancel of the touch picks a state through setOn. setOn stores the state, sends the strip
 * to the matching end position and then sends the value changed event. The touch and setOn paths
 * use the strip unchecked, so initWithMaskSprite must have succeeded first.
 */
#include "engine/gui/CCControlSwitch.h"

#include "engine/actions/CCActionTween.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/gui/CCControlSwitchSprite.h"
#include "engine/render/CCLabelTTF.h"
#include "engine/scene/CCTouch.h"

namespace stage2d {
namespace extension {

namespace {
// Seconds. The snap takes this long whatever distance is left, so a short way back moves more
// slowly.
constexpr float kSnapDuration = 0.2f;
}

CCControlSwitch* CCControlSwitch::create(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite) {
    return create(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

CCControlSwitch* CCControlSwitch::create(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite, CCLabelTTF* onLabel, CCLabelTTF* offLabel) {
    return createInitialised<CCControlSwitch>([&](CCControlSwitch* s) {
        return s->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    });
}

CCControlSwitch::CCControlSwitch() = default;

CCControlSwitch::~CCControlSwitch() {
    // Drops the reference kept from new in initWithMaskSprite; it is null when init failed.
    if (m_pSwitchSprite) m_pSwitchSprite->release();
}

bool CCControlSwitch::initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite) {
    return initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

bool CCControlSwitch::initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite, CCLabelTTF* onLabel, CCLabelTTF* offLabel) {
    if (!CCControl::init()) return false;
    setTouchEnabled(true);
    // Matches the strip, whose own init starts at the on position. Set directly, so no value
    // changed event is sent during init.
    m_bOn = true;
    auto* sprite = new CCControlSwitchSprite();
    if (!sprite->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel)) {
        // m_pSwitchSprite is still null here, so the destructor does not release the strip a
        // second time.
        sprite->release();
        return false;
    }
    m_pSwitchSprite = sprite;
    const CCSize size = m_pSwitchSprite->getContentSize();
    // The strip is placed by its centre, so half its size makes it fill the control from (0, 0).
    m_pSwitchSprite->setPosition(CCPoint(size.width / 2, size.height / 2));
    addChild(m_pSwitchSprite);
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    setContentSize(size);
    return true;
}

void CCControlSwitch::setOn(bool isOn) { setOn(isOn, false); }

void CCControlSwitch::setOn(bool isOn, bool animated) {
    m_bOn = isOn;
    // The end positions come from the strip, since they depend on the widths of its on and thumb
    // sprites.
    const float target = m_bOn ? m_pSwitchSprite->getOnPosition() : m_pSwitchSprite->getOffPosition();
    if (animated) {
        // Starts from the current slider position, so a strip let go halfway continues from there
        // without a jump. The steps arrive in the strip's updateTweenAction.
        m_pSwitchSprite->runAction(
            CCActionTween::create(kSnapDuration, "sliderXPosition", m_pSwitchSprite->getSliderXPosition(), target));
    } else {
        m_pSwitchSprite->setSliderXPosition(target);
    }
    // Sent at once, so with animation the listeners run while the strip is still on its way.
    sendActionsForControlEvents(CCControlEventValueChanged);
}

void CCControlSwitch::setEnabled(bool enabled) {
    m_bEnabled = enabled;
    // The check lets this run before the strip exists.
    if (m_pSwitchSprite) m_pSwitchSprite->setOpacity(enabled ? 255 : 128);
}

CCPoint CCControlSwitch::locationFromTouch(CCTouch* touch) { return convertToNodeSpace(touch->getLocation()); }

bool CCControlSwitch::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    m_bMoved = false;
    // The distance between finger and slider offset, kept constant while dragging. A touch at x 70
    // with the slider at -50 stores 120; moving to x 90 then gives 90 - 120 = -30, so the strip
    // moves by the same 20 as the finger.
    m_fInitialTouchXPosition = locationFromTouch(touch).x - m_pSwitchSprite->getSliderXPosition();
    m_pSwitchSprite->getThumbSprite()->setColor(ccGRAY);
    m_pSwitchSprite->needsLayout();
    return true;
}

void CCControlSwitch::ccTouchMoved(CCTouch* touch, CCEvent*) {
    // Any move event counts as a drag, however small, and makes touchFinished decide by position
    // instead of toggling.
    m_bMoved = true;
    m_pSwitchSprite->setSliderXPosition(locationFromTouch(touch).x - m_fInitialTouchXPosition);
}

void CCControlSwitch::ccTouchEnded(CCTouch* touch, CCEvent*) { touchFinished(touch); }

void CCControlSwitch::ccTouchCancelled(CCTouch* touch, CCEvent*) { touchFinished(touch); }

// Ends a touch for both release and cancel, so a cancelled touch also settles on a state and sends
// the event.
void CCControlSwitch::touchFinished(CCTouch* touch) {
    const CCPoint location = locationFromTouch(touch);
    m_pSwitchSprite->getThumbSprite()->setColor(ccWHITE);
    if (m_bMoved) {
        // After a drag, the half of the control under the finger decides: with a width of 100, x
        // 49 gives off and x 50 gives on. The strip's own offset plays no part.
        setOn(!(location.x < m_pSwitchSprite->getContentSize().width / 2), true);
    } else {
        setOn(!m_bOn, true);
    }
}

}  // namespace extension
}  // namespace stage2d
