/*
 * Animates one property of a node over time: rotation, position, skew, scale, visibility, opacity
 * or colour. A create() call stores the parameters through createWith() and initWithDuration(),
 * startWithTarget() reads what is needed from the node, and update(t) writes the value for the
 * normalised time t, so a start has to come before the updates. Where a class takes an absolute
 * end for rotation, position, skew or scale, the change is worked out at the start, not at
 * creation. The position actions share stackedMove(), which lets several of them run on one node
 * and add up; the others overwrite the property from their own captured start.
 */
#include "engine/actions/CCActionProperty.h"

#include <cmath>

#include "engine/actions/ActionParts.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/scene/CCNode.h"
#include "engine/scene/CCNodeRGBA.h"

namespace stage2d {

namespace {

// Shared body of the create() functions. The arguments are deduced by value, so their exact types
// pick the initWithDuration() overload of T: with a float and one unsigned char it is the opacity
// one, with a float alone the duration one. Changing a parameter type in a create() can therefore
// change which overload runs.
template <typename T, typename... Args>
T* createWith(Args... args) {
    return createInitialised<T>([&](T* action) { return action->initWithDuration(args...); });
}

// The start angle brought within one turn (the remainder keeps the sign of the angle).
float reduced(float angle, float turn) {
    // fmod takes the sign of its first operand and ignores that of the second: 370 gives 10, -370
    // gives -10, and 0 stays 0.
    return angle > 0 ? std::fmod(angle, turn) : std::fmod(angle, -turn);
}

// A difference of angles taken the shorter way round.
float shorterWay(float diff) {
    // A difference of 340 becomes -20 and one of -270 becomes 90, while exactly 180 or -180 is
    // kept. One turn at most is added or taken away, so the result lies within half a turn just
    // for inputs between -540 and 540: a difference of 720 comes out as 360.
    if (diff > 180) diff -= 360;
    if (diff < -180) diff += 360;
    return diff;
}

// Carries along what something else moved the target by since the last update, then places it at
// start + offset; returns the new position, which the caller keeps as the previous one.
CCPoint stackedMove(CCNode* target, CCPoint& start, const CCPoint& previous, const CCPoint& offset) {
    const CCPoint current = target->getPosition();
    // The start is the caller's own field and shifts for good. With start 0, previous 10 and the
    // node found at 13, something else added 3, so the start becomes 3 and an offset of 20 places
    // the node at 23. If previous were not the position last written here, the action's own
    // movement would be counted as outside movement.
    start = ccpAdd(start, ccpSub(current, previous));
    const CCPoint moved = ccpAdd(start, offset);
    target->setPosition(moved);
    return moved;
}

// Truncated toward zero and kept to its low 8 bits, as the colour and opacity bytes hold it.
unsigned char lowByte(float value) {
    // The step through int matters: converting a float outside 0 to 255 straight to unsigned char
    // is undefined, while int to unsigned char is defined to wrap.
    return static_cast<unsigned char>(static_cast<int>(value));
}

// Null for a null target as well as for a node without the colour interface, since dynamic_cast
// passes null through. The fades and tints rely on this one test and do nothing in either case.
CCRGBAProtocol* colourOf(CCNode* target) {
    return dynamic_cast<CCRGBAProtocol*>(target);
}

}  // namespace

// ---- CCRotateTo ----

CCRotateTo* CCRotateTo::create(float d, float angle) {
    return createWith<CCRotateTo>(d, angle);
}

CCRotateTo* CCRotateTo::create(float d, float angleX, float angleY) {
    return createWith<CCRotateTo>(d, angleX, angleY);
}

bool CCRotateTo::initWithDuration(float d, float angle) {
    return initWithDuration(d, angle, angle);
}

bool CCRotateTo::initWithDuration(float d, float angleX, float angleY) {
    // The base runs first, and when it refuses the duration the angles keep their former values
    // and the caller gets false.
    if (!CCActionInterval::initWithDuration(d)) return false;
    m_fDstAngleX = angleX;
    m_fDstAngleY = angleY;
    return true;
}

// Hands over the duration and the end angles but not the captured start or difference; those are
// worked out again when the copy is started on its own target.
CCObject* CCRotateTo::copyWithZone(CCZone* zone) {
    ActionCopy<CCRotateTo> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_fDuration, m_fDstAngleX, m_fDstAngleY);
    return copy.get();
}

// Picks the shorter turn for each axis. From 350 to an end angle of 10 the difference is -340,
// which becomes 20, so the node turns through 360 and finishes at 370, the same direction as 10.
void CCRotateTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if (!target) return;
    m_fStartAngleX = reduced(target->getRotationX(), 360);
    m_fDiffAngleX = shorterWay(m_fDstAngleX - m_fStartAngleX);
    m_fStartAngleY = reduced(target->getRotationY(), 360);
    m_fDiffAngleY = shorterWay(m_fDstAngleY - m_fStartAngleY);
}

void CCRotateTo::update(float t) {
    if (!m_pTarget) return;
    m_pTarget->setRotationX(m_fStartAngleX + m_fDiffAngleX * t);
    m_pTarget->setRotationY(m_fStartAngleY + m_fDiffAngleY * t);
}

// ---- CCRotateBy ----

CCRotateBy* CCRotateBy::create(float d, float angle) {
    return createWith<CCRotateBy>(d, angle, angle);
}

CCRotateBy* CCRotateBy::create(float d, float angleX, float angleY) {
    return createWith<CCRotateBy>(d, angleX, angleY);
}

bool CCRotateBy::initWithDuration(float d, float angleX, float angleY) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    m_fAngleX = angleX;
    m_fAngleY = angleY;
    return true;
}

CCObject* CCRotateBy::copyWithZone(CCZone* zone) {
    ActionCopy<CCRotateBy> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_fDuration, m_fAngleX, m_fAngleY);
    return copy.get();
}

// Unlike CCRotateTo, the angles are neither reduced nor shortened, so a change of 720 really makes
// two full turns and a change of 270 does not turn into -90.
void CCRotateBy::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if (!target) return;
    m_fStartAngleX = target->getRotationX();
    m_fStartAngleY = target->getRotationY();
}

void CCRotateBy::update(float t) {
    if (!m_pTarget) return;
    // Written from the captured start, not added to the current angle, so a rotation set by other
    // code during the run is replaced at the next update.
    m_pTarget->setRotationX(m_fStartAngleX + m_fAngleX * t);
    m_pTarget->setRotationY(m_fStartAngleY + m_fAngleY * t);
}

CCFiniteTimeAction* CCRotateBy::reverse() {
    return CCRotateBy::create(m_fDuration, -m_fAngleX, -m_fAngleY);
}

// ---- CCMoveBy, CCMoveTo ----

CCMoveBy* CCMoveBy::create(float d, const CCPoint& delta) {
    return createWith<CCMoveBy>(d, delta);
}

bool CCMoveBy::initWithDuration(float d, const CCPoint& delta) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    m_positionDelta = delta;
    return true;
}

CCObject* CCMoveBy::copyWithZone(CCZone* zone) {
    ActionCopy<CCMoveBy> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_fDuration, m_positionDelta);
    return copy.get();
}

void CCMoveBy::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if (!target) return;
    // Both fields start equal to the node's position, so the first stackedMove() sees no outside
    // movement unless the node was moved after the start.
    m_previousPosition = m_startPosition = target->getPosition();
}

void CCMoveBy::update(float t) {
    if (!m_pTarget) return;
    // stackedMove() may also shift m_startPosition, so the offset is the whole delta times t and
    // not the step since the last update. Storing the returned position is what keeps the next
    // comparison correct.
    m_previousPosition =
        stackedMove(m_pTarget, m_startPosition, m_previousPosition, ccpMult(m_positionDelta, t));
}

CCFiniteTimeAction* CCMoveBy::reverse() {
    return CCMoveBy::create(m_fDuration, ccpNeg(m_positionDelta));
}

CCMoveTo* CCMoveTo::create(float d, const CCPoint& position) {
    return createWith<CCMoveTo>(d, position);
}

bool CCMoveTo::initWithDuration(float d, const CCPoint& position) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    m_endPosition = position;
    return true;
}

// Copies the end position and not m_positionDelta, which belongs to the node this action was
// started on.
CCObject* CCMoveTo::copyWithZone(CCZone* zone) {
    ActionCopy<CCMoveTo> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_fDuration, m_endPosition);
    return copy.get();
}

void CCMoveTo::startWithTarget(CCNode* target) {
    CCMoveBy::startWithTarget(target);
    if (!target) return;
    // The delta depends on where the node stands now, so a restart from another place still heads
    // for m_endPosition. From then on it is applied as a relative move: if other code shifts the
    // node by 5 during the run, the finish is shifted by 5 too.
    m_positionDelta = ccpSub(m_endPosition, target->getPosition());
}

// ---- CCSkewTo, CCSkewBy ----

CCSkewTo* CCSkewTo::create(float d, float sx, float sy) {
    return createWith<CCSkewTo>(d, sx, sy);
}

bool CCSkewTo::initWithDuration(float d, float sx, float sy) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    m_fEndSkewX = sx;
    m_fEndSkewY = sy;
    return true;
}

CCObject* CCSkewTo::copyWithZone(CCZone* zone) {
    ActionCopy<CCSkewTo> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_fDuration, m_fEndSkewX, m_fEndSkewY);
    return copy.get();
}

// The reduced start is what update() builds on: a skew Y of 370 is taken as 10, and with an end of
// 30 the node goes from 10 to 30 instead of unwinding by 340.
void CCSkewTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if (!target) return;
    m_fStartSkewX = reduced(target->getSkewX(), 180);
    m_fDeltaX = shorterWay(m_fEndSkewX - m_fStartSkewX);
    m_fStartSkewY = reduced(target->getSkewY(), 360);
    m_fDeltaY = shorterWay(m_fEndSkewY - m_fStartSkewY);
}

void CCSkewTo::update(float t) {
    if (!m_pTarget) return;
    m_pTarget->setSkewX(m_fStartSkewX + m_fDeltaX * t);
    m_pTarget->setSkewY(m_fStartSkewY + m_fDeltaY * t);
}

CCSkewBy* CCSkewBy::create(float d, float deltaSkewX, float deltaSkewY) {
    return createWith<CCSkewBy>(d, deltaSkewX, deltaSkewY);
}

bool CCSkewBy::initWithDuration(float d, float deltaSkewX, float deltaSkewY) {
    // The base stores the changes as if they were end values. That holds until the start, where
    // the end fields are overwritten, so the changes are kept a second time in m_fSkewX and
    // m_fSkewY.
    if (!CCSkewTo::initWithDuration(d, deltaSkewX, deltaSkewY)) return false;
    m_fSkewX = deltaSkewX;
    m_fSkewY = deltaSkewY;
    return true;
}

CCObject* CCSkewBy::copyWithZone(CCZone* zone) {
    ActionCopy<CCSkewBy> copy(zone);
    CCActionInterval::copyWithZone(zone);
    // Has to read m_fSkewX and m_fSkewY: after a start the end fields hold start plus change, and
    // copying those would give a different action.
    copy->initWithDuration(m_fDuration, m_fSkewX, m_fSkewY);
    return copy.get();
}

void CCSkewBy::startWithTarget(CCNode* target) {
    CCSkewTo::startWithTarget(target);
    // Replaces the differences the base worked out, which took the change for an absolute end and
    // went the shorter way round. With a start of 10 and a change of 200 the base leaves -170;
    // here the change is 200 again and the end 210.
    m_fDeltaX = m_fSkewX;
    m_fDeltaY = m_fSkewY;
    m_fEndSkewX = m_fStartSkewX + m_fDeltaX;
    m_fEndSkewY = m_fStartSkewY + m_fDeltaY;
}

CCFiniteTimeAction* CCSkewBy::reverse() {
    return CCSkewBy::create(m_fDuration, -m_fSkewX, -m_fSkewY);
}

// ---- CCJumpBy, CCJumpTo ----

CCJumpBy* CCJumpBy::create(float d, const CCPoint& position, float height, unsigned int jumps) {
    return createWith<CCJumpBy>(d, position, height, jumps);
}

bool CCJumpBy::initWithDuration(float d, const CCPoint& position, float height, unsigned int jumps) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    m_delta = position;
    m_height = height;
    m_nJumps = jumps;
    return true;
}

CCObject* CCJumpBy::copyWithZone(CCZone* zone) {
    ActionCopy<CCJumpBy> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_fDuration, m_delta, m_height, m_nJumps);
    return copy.get();
}

void CCJumpBy::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if (!target) return;
    // Equal at the start, for the same reason as in CCMoveBy: the first update must find no
    // outside movement.
    m_previousPos = m_startPosition = target->getPosition();
}

void CCJumpBy::update(float t) {
    if (!m_pTarget) return;
    // The fraction of the current jump, from 0 up to 1. With 2 jumps and t = 0.25 it is 0.5, the
    // top of the first jump; at t = 1 it is back to 0, so the node lands exactly on the delta.
    // With 0 jumps it stays 0 and the path is a straight line.
    const float frac = std::fmod(t * static_cast<float>(m_nJumps), 1.0f);
    // 4 * f * (1 - f) is a parabola that is 0 at both ends of a jump and 1 in the middle, so
    // m_height is the peak above the straight line to the delta.
    const float y = m_height * 4 * frac * (1 - frac) + m_delta.y * t;
    const float x = m_delta.x * t;
    m_previousPos = stackedMove(m_pTarget, m_startPosition, m_previousPos, CCPoint(x, y));
}

// The height keeps its sign, so the way back still jumps in the same direction; just the travel is
// negated.
CCFiniteTimeAction* CCJumpBy::reverse() {
    return CCJumpBy::create(m_fDuration, ccpNeg(m_delta), m_height, m_nJumps);
}

CCJumpTo* CCJumpTo::create(float d, const CCPoint& position, float height, int jumps) {
    return createWith<CCJumpTo>(d, position, height, jumps);
}

bool CCJumpTo::initWithDuration(float d, const CCPoint& position, float height, int jumps) {
    // The base takes the destination as its delta for the time being; startWithTarget() replaces
    // it with the real distance.
    if (!CCJumpBy::initWithDuration(d, position, height, static_cast<unsigned int>(jumps))) return false;
    m_destination = position;
    return true;
}

CCObject* CCJumpTo::copyWithZone(CCZone* zone) {
    ActionCopy<CCJumpTo> copy(zone);
    CCActionInterval::copyWithZone(zone);
    // Takes m_destination and not m_delta, because a start turns m_delta into a distance from one
    // particular node position.
    copy->initWithDuration(m_fDuration, m_destination, m_height, static_cast<int>(m_nJumps));
    return copy.get();
}

void CCJumpTo::startWithTarget(CCNode* target) {
    CCJumpBy::startWithTarget(target);
    if (!target) return;
    // Uses the m_startPosition the base call has just captured, so that call must stay first. With
    // a start of 30 and a destination of 100 the delta is 70.
    m_delta = ccpSub(m_destination, m_startPosition);
}

// ---- CCBezierBy, CCBezierTo ----

float bezierat(float a, float b, float c, float d, float t) {
    // The cubic Bezier polynomial for one coordinate: a at t = 0, d at t = 1, with b and c pulling
    // in between. For 0, 10, 20, 40 at t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8, which gives
    // 16.25.
    return std::pow(1 - t, 3.0f) * a + 3 * t * std::pow(1 - t, 2.0f) * b + 3 * std::pow(t, 2.0f) * (1 - t) * c +
           std::pow(t, 3.0f) * d;
}

CCBezierBy* CCBezierBy::create(float d, const _ccBezierConfig& c) {
    return createWith<CCBezierBy>(d, c);
}

bool CCBezierBy::initWithDuration(float d, const _ccBezierConfig& c) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    m_sConfig = c;
    return true;
}

CCObject* CCBezierBy::copyWithZone(CCZone* zone) {
    ActionCopy<CCBezierBy> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_fDuration, m_sConfig);
    return copy.get();
}

void CCBezierBy::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if (!target) return;
    m_previousPosition = m_startPosition = target->getPosition();
}

void CCBezierBy::update(float t) {
    if (!m_pTarget) return;
    // The curve starts at 0 because the control points and the end are offsets from the start
    // position; stackedMove() adds that position afterwards.
    const float x =
        bezierat(0, m_sConfig.controlPoint_1.x, m_sConfig.controlPoint_2.x, m_sConfig.endPosition.x, t);
    const float y =
        bezierat(0, m_sConfig.controlPoint_1.y, m_sConfig.controlPoint_2.y, m_sConfig.endPosition.y, t);
    m_previousPosition = stackedMove(m_pTarget, m_startPosition, m_previousPosition, CCPoint(x, y));
}

// Runs the same curve from its end. The points are measured from the old end, so the control
// points trade places and have the end subtracted: along one axis, 10, 25 and an end of 30 become
// -5, -20 and an end of -30.
CCFiniteTimeAction* CCBezierBy::reverse() {
    _ccBezierConfig r;
    r.endPosition = ccpNeg(m_sConfig.endPosition);
    r.controlPoint_1 = ccpAdd(m_sConfig.controlPoint_2, ccpNeg(m_sConfig.endPosition));
    r.controlPoint_2 = ccpAdd(m_sConfig.controlPoint_1, ccpNeg(m_sConfig.endPosition));
    return CCBezierBy::create(m_fDuration, r);
}

CCBezierTo* CCBezierTo::create(float d, const _ccBezierConfig& c) {
    return createWith<CCBezierTo>(d, c);
}

bool CCBezierTo::initWithDuration(float d, const _ccBezierConfig& c) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    // The absolute points are kept apart from m_sConfig, which is filled at the start. This lets
    // the action be copied or started again without losing them.
    m_sToConfig = c;
    return true;
}

CCObject* CCBezierTo::copyWithZone(CCZone* zone) {
    ActionCopy<CCBezierTo> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_fDuration, m_sToConfig);
    return copy.get();
}

void CCBezierTo::startWithTarget(CCNode* target) {
    CCBezierBy::startWithTarget(target);
    if (!target) return;
    // Turns the absolute points into offsets from the position captured by the base call, the form
    // CCBezierBy::update() expects.
    m_sConfig.controlPoint_1 = ccpSub(m_sToConfig.controlPoint_1, m_startPosition);
    m_sConfig.controlPoint_2 = ccpSub(m_sToConfig.controlPoint_2, m_startPosition);
    m_sConfig.endPosition = ccpSub(m_sToConfig.endPosition, m_startPosition);
}

// ---- CCScaleTo, CCScaleBy ----

CCScaleTo* CCScaleTo::create(float d, float s) {
    return createWith<CCScaleTo>(d, s, s);
}

CCScaleTo* CCScaleTo::create(float d, float sx, float sy) {
    return createWith<CCScaleTo>(d, sx, sy);
}

bool CCScaleTo::initWithDuration(float d, float s) {
    return initWithDuration(d, s, s);
}

bool CCScaleTo::initWithDuration(float d, float sx, float sy) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    m_fEndScaleX = sx;
    m_fEndScaleY = sy;
    return true;
}

CCObject* CCScaleTo::copyWithZone(CCZone* zone) {
    ActionCopy<CCScaleTo> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_fDuration, m_fEndScaleX, m_fEndScaleY);
    return copy.get();
}

void CCScaleTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if (!target) return;
    m_fStartScaleX = target->getScaleX();
    m_fStartScaleY = target->getScaleY();
    // The difference is taken from the scale at the start, so an end scale of 3 on a node at 2
    // gives 1, and the node reaches 3 whatever it began with.
    m_fDeltaX = m_fEndScaleX - m_fStartScaleX;
    m_fDeltaY = m_fEndScaleY - m_fStartScaleY;
}

void CCScaleTo::update(float t) {
    if (!m_pTarget) return;
    m_pTarget->setScaleX(m_fStartScaleX + m_fDeltaX * t);
    m_pTarget->setScaleY(m_fStartScaleY + m_fDeltaY * t);
}

CCScaleBy* CCScaleBy::create(float d, float s) {
    return createWith<CCScaleBy>(d, s, s);
}

CCScaleBy* CCScaleBy::create(float d, float sx, float sy) {
    return createWith<CCScaleBy>(d, sx, sy);
}

CCObject* CCScaleBy::copyWithZone(CCZone* zone) {
    ActionCopy<CCScaleBy> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_fDuration, m_fEndScaleX, m_fEndScaleY);
    return copy.get();
}

// Here the end fields hold factors, not end scales, so the differences left by the base are
// replaced. A node at 2 with a factor of 3 gets 2 * 3 - 2 = 4 and finishes at 6.
void CCScaleBy::startWithTarget(CCNode* target) {
    CCScaleTo::startWithTarget(target);
    m_fDeltaX = m_fStartScaleX * m_fEndScaleX - m_fStartScaleX;
    m_fDeltaY = m_fStartScaleY * m_fEndScaleY - m_fStartScaleY;
}

CCFiniteTimeAction* CCScaleBy::reverse() {
    // A factor of 0 on either axis has no inverse, so there is no reverse and the caller must be
    // ready for null. Otherwise a factor of 4 is undone by 0.25.
    if (m_fEndScaleX == 0 || m_fEndScaleY == 0) return nullptr;
    return CCScaleBy::create(m_fDuration, 1 / m_fEndScaleX, 1 / m_fEndScaleY);
}

// ---- CCBlink ----

CCBlink* CCBlink::create(float d, unsigned int blinks) {
    return createWith<CCBlink>(d, blinks);
}

bool CCBlink::initWithDuration(float d, unsigned int blinks) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    m_nTimes = blinks;
    return true;
}

CCObject* CCBlink::copyWithZone(CCZone* zone) {
    ActionCopy<CCBlink> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_fDuration, m_nTimes);
    return copy.get();
}

void CCBlink::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // Remembered so that stop() can put it back; a node that was hidden before the blinking ends
    // up hidden again.
    if (target) m_bOriginalState = target->isVisible();
}

void CCBlink::update(float t) {
    // Zero blinks would divide by zero below. The isDone() test leaves the visibility alone once
    // the time is up, where the remainder would drop to about 0 and hide the node.
    if (!m_pTarget || m_nTimes == 0 || isDone()) return;
    const float slice = 1.0f / static_cast<float>(m_nTimes);
    const float m = std::fmod(t, slice);
    // Each blink is hidden in its first half and shown in its second. With 4 blinks a slice is
    // 0.25: t = 0.1 is below 0.125 and hides the node, t = 0.2 shows it.
    m_pTarget->setVisible(m > slice / 2);
}

void CCBlink::stop() {
    // Comes before the base stop(), while m_pTarget is still at hand. It also covers an action
    // stopped halfway through a blink.
    if (m_pTarget) m_pTarget->setVisible(m_bOriginalState);
    CCActionInterval::stop();
}

CCFiniteTimeAction* CCBlink::reverse() {
    return CCBlink::create(m_fDuration, m_nTimes);
}

// ---- fades ----

CCFadeIn* CCFadeIn::create(float d) {
    return createWith<CCFadeIn>(d);
}

// No initWithDuration() on the copy, as a fade in has no parameter besides its duration, which is
// left to the base step.
CCObject* CCFadeIn::copyWithZone(CCZone* zone) {
    ActionCopy<CCFadeIn> copy(zone);
    CCActionInterval::copyWithZone(zone);
    return copy.get();
}

void CCFadeIn::update(float t) {
    // Runs from 0 to 255 whatever opacity the node had, so a half-transparent node jumps to near 0
    // first. At t = 0.5 the value 127.5 is stored as 127.
    if (CCRGBAProtocol* rgba = colourOf(m_pTarget)) rgba->setOpacity(lowByte(255 * t));
}

CCFiniteTimeAction* CCFadeIn::reverse() {
    return CCFadeOut::create(m_fDuration);
}

CCFadeOut* CCFadeOut::create(float d) {
    return createWith<CCFadeOut>(d);
}

CCObject* CCFadeOut::copyWithZone(CCZone* zone) {
    ActionCopy<CCFadeOut> copy(zone);
    CCActionInterval::copyWithZone(zone);
    return copy.get();
}

void CCFadeOut::update(float t) {
    // The mirror of CCFadeIn: it begins near 255 regardless of the current opacity and reaches
    // exactly 0 at t = 1.
    if (CCRGBAProtocol* rgba = colourOf(m_pTarget)) rgba->setOpacity(lowByte(255 * (1 - t)));
}

CCFiniteTimeAction* CCFadeOut::reverse() {
    return CCFadeIn::create(m_fDuration);
}

CCFadeTo* CCFadeTo::create(float d, unsigned char opacity) {
    return createWith<CCFadeTo>(d, opacity);
}

bool CCFadeTo::initWithDuration(float d, unsigned char opacity) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    m_toOpacity = opacity;
    return true;
}

CCObject* CCFadeTo::copyWithZone(CCZone* zone) {
    ActionCopy<CCFadeTo> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_fDuration, m_toOpacity);
    return copy.get();
}

void CCFadeTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // On a node without the colour interface m_fromOpacity keeps its earlier value, which does no
    // harm since update() skips such a node too.
    if (CCRGBAProtocol* rgba = colourOf(target)) m_fromOpacity = rgba->getOpacity();
}

void CCFadeTo::update(float t) {
    if (CCRGBAProtocol* rgba = colourOf(m_pTarget)) {
        const float from = m_fromOpacity;
        // The difference is formed in float, so fading down works as well: from 200 to 100 at t =
        // 0.25 gives 175.
        rgba->setOpacity(lowByte(from + (static_cast<float>(m_toOpacity) - from) * t));
    }
}

// ---- tints ----

CCTintTo* CCTintTo::create(float d, unsigned char r, unsigned char g, unsigned char b) {
    return createWith<CCTintTo>(d, r, g, b);
}

bool CCTintTo::initWithDuration(float d, unsigned char r, unsigned char g, unsigned char b) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    m_to = {r, g, b};
    return true;
}

CCObject* CCTintTo::copyWithZone(CCZone* zone) {
    ActionCopy<CCTintTo> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_fDuration, m_to.r, m_to.g, m_to.b);
    return copy.get();
}

void CCTintTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if (CCRGBAProtocol* rgba = colourOf(target)) m_from = rgba->getColor();
}

void CCTintTo::update(float t) {
    CCRGBAProtocol* rgba = colourOf(m_pTarget);
    if (!rgba) return;
    // The bytes arrive as floats, so a channel that has to fall gives a negative difference
    // instead of wrapping. At t = 1 the result is exactly the end colour.
    auto mix = [t](float from, float to) { return lowByte(from + (to - from) * t); };
    rgba->setColor({mix(m_from.r, m_to.r), mix(m_from.g, m_to.g), mix(m_from.b, m_to.b)});
}

CCTintBy* CCTintBy::create(float d, short deltaRed, short deltaGreen, short deltaBlue) {
    return createWith<CCTintBy>(d, deltaRed, deltaGreen, deltaBlue);
}

// The changes are signed shorts and not bytes, so a channel can be lowered as well as raised.
bool CCTintBy::initWithDuration(float d, short deltaRed, short deltaGreen, short deltaBlue) {
    if (!CCActionInterval::initWithDuration(d)) return false;
    m_deltaR = deltaRed;
    m_deltaG = deltaGreen;
    m_deltaB = deltaBlue;
    return true;
}

CCObject* CCTintBy::copyWithZone(CCZone* zone) {
    ActionCopy<CCTintBy> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_fDuration, m_deltaR, m_deltaG, m_deltaB);
    return copy.get();
}

void CCTintBy::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    if (CCRGBAProtocol* rgba = colourOf(target)) {
        const _ccColor3B color = rgba->getColor();
        m_fromR = color.r;
        m_fromG = color.g;
        m_fromB = color.b;
    }
}

void CCTintBy::update(float t) {
    CCRGBAProtocol* rgba = colourOf(m_pTarget);
    if (!rgba) return;
    // The sum is not clamped: 200 with a change of -100 gives 150 at t = 0.5, but 250 with a
    // change of 10 reaches 260 and is stored as 4. Callers need changes that keep start plus
    // change within 0 to 255.
    auto add = [t](short from, short delta) { return lowByte(from + delta * t); };
    rgba->setColor({add(m_fromR, m_deltaR), add(m_fromG, m_deltaG), add(m_fromB, m_deltaB)});
}

CCFiniteTimeAction* CCTintBy::reverse() {
    // Negating a short yields an int, hence the casts back to the type create() takes.
    return CCTintBy::create(m_fDuration, static_cast<short>(-m_deltaR), static_cast<short>(-m_deltaG),
                            static_cast<short>(-m_deltaB));
}

}  // namespace stage2d
