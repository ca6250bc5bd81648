/*
 * Stores control points on the heap, evaluates a cardinal spline through them, and steps a node
 * along that curve as an interval action runs. startWithTarget must come before update, because it
 * fixes the time per segment from the number of points and records where the target stands. From
 * there update turns the time into a segment and a local fraction, blends four neighbouring
 * points, adds movement made by others, and hands the result to the virtual updatePosition. The
 * relative actions override that last step to add their start position. Actions and their copies
 * share one point array, while reversing an action builds a new one.
 */
#include "engine/actions/CCActionCatmullRom.h"

#include <algorithm>

#include "engine/actions/ActionParts.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/foundation/ccMacros.h"
#include "engine/scene/CCNode.h"

namespace stage2d {

CCPointArray::~CCPointArray() {
    freePoints();
}

// Deletes the points, then the vector that held them. Clearing the pointer lets the destructor,
// initWithCapacity and setControlPoints call this at any stage without deleting twice.
void CCPointArray::freePoints() {
    if (!m_pControlPoints) return;
    for (CCPoint* point : *m_pControlPoints) delete point;
    delete m_pControlPoints;
    m_pControlPoints = nullptr;
}

CCPointArray* CCPointArray::create(unsigned int capacity) {
    return createInitialised<CCPointArray>([&](CCPointArray* array) { return array->initWithCapacity(capacity); });
}

// The capacity is ignored: the vector starts empty and grows as points are added. Calling this
// again discards the points already held.
bool CCPointArray::initWithCapacity(unsigned int) {
    freePoints();
    m_pControlPoints = new std::vector<CCPoint*>();
    return true;
}

void CCPointArray::addControlPoint(CCPoint point) {
    m_pControlPoints->push_back(new CCPoint(point));
}

// Stores a heap copy, so the caller keeps its own point. An index equal to count() appends; a
// larger one is outside the vector and undefined.
void CCPointArray::insertControlPoint(CCPoint& point, unsigned int index) {
    m_pControlPoints->insert(m_pControlPoints->begin() + index, new CCPoint(point));
}

// Overwrites the stored point in place, so pointers obtained through getControlPoints stay valid.
void CCPointArray::replaceControlPoint(CCPoint& point, unsigned int index) {
    CCPoint* stored = m_pControlPoints->at(index);
    stored->x = point.x;
    stored->y = point.y;
}

void CCPointArray::removeControlPointAtIndex(unsigned int index) {
    // The pointer is fetched before erase, since erasing drops the vector's slot but does not free
    // the point. The at() call also throws on a bad index before anything has changed.
    CCPoint* removed = m_pControlPoints->at(index);
    m_pControlPoints->erase(m_pControlPoints->begin() + index);
    delete removed;
}

CCPoint CCPointArray::getControlPointAtIndex(unsigned int index) const {
    const unsigned int last = count() - 1;
    return *(*m_pControlPoints)[std::min(index, last)];
}

unsigned int CCPointArray::count() const {
    return m_pControlPoints ? static_cast<unsigned int>(m_pControlPoints->size()) : 0u;
}

void CCPointArray::setControlPoints(std::vector<CCPoint*>* controlPoints) {
    // Handing back the vector already held must do nothing, or freePoints would delete the very
    // vector about to be stored.
    if (controlPoints == m_pControlPoints) return;
    freePoints();
    m_pControlPoints = controlPoints;
}

// Adds the points by value from last to first, so the new array shares no point with this one and
// later edits to either do not reach the other.
CCPointArray* CCPointArray::reverse() const {
    CCPointArray* reversed = CCPointArray::create(0);
    for (auto it = m_pControlPoints->rbegin(); it != m_pControlPoints->rend(); ++it) {
        reversed->addControlPoint(**it);
    }
    return reversed;
}

// Swaps pointers from both ends towards the middle without copying points. With 5 points, 0 swaps
// with 4 and 1 with 3, and point 2 stays.
void CCPointArray::reverseInline() {
    const std::size_t n = m_pControlPoints->size();
    for (std::size_t i = 0; i < n / 2; ++i) std::swap((*m_pControlPoints)[i], (*m_pControlPoints)[n - 1 - i]);
}

// A deep copy: each point is duplicated, and setControlPoints then frees the empty vector made by
// initWithCapacity and takes over the filled one.
CCObject* CCPointArray::copyWithZone(CCZone*) {
    auto* points = new std::vector<CCPoint*>();
    points->reserve(count());
    for (CCPoint* point : *m_pControlPoints) points->push_back(new CCPoint(*point));
    CCPointArray* copy = new CCPointArray();
    copy->initWithCapacity(10);
    copy->setControlPoints(points);
    return copy;
}

// A Hermite curve from p1 to p2 whose end tangents are s * (p2 - p0) and s * (p3 - p1), regrouped
// as one weight per point. The weights add up to 1. At t = 0 all the weight is on p1 and at t = 1
// on p2, so segments join at the control points. A tension of 1 makes s zero, which leaves
// straight lines. With tension 0.5 and t = 0.5, the weights are -0.03125, 0.53125, 0.53125 and
// -0.03125.
CCPoint ccCardinalSplineAt(CCPoint& p0, CCPoint& p1, CCPoint& p2, CCPoint& p3, float tension, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float s = (1 - tension) / 2;
    const float b1 = s * ((-t3 + (2 * t2)) - t);
    const float b2 = s * (-t3 + t2) + (2 * t3 - 3 * t2 + 1);
    const float b3 = s * (t3 - 2 * t2 + t) + (-2 * t3 + 3 * t2);
    const float b4 = s * (t3 - t2);
    const float x = p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4;
    const float y = p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4;
    return CCPoint(x, y);
}

CCPoint ccCardinalSplinePoint(const CCPointArray& points, float deltaT, float tension, float time) {
    unsigned int p;
    float lt;
    // The end is handled apart so that rounding in the division cannot miss it: p is the last
    // index, p + 1 clamps to the same point, and a local time of 1 returns exactly that point.
    if (time == 1.0f) {
        p = points.count() - 1;
        lt = 1.0f;
    } else {
        // The whole part picks the segment and the remainder is scaled to 0..1. With 5 points
        // deltaT is 0.25, so time 0.6 gives p = 2 and lt = 0.4.
        p = static_cast<unsigned int>(time / deltaT);
        lt = (time - deltaT * static_cast<float>(p)) / deltaT;
    }
    // p - 1 wraps below zero for the first piece, and the clamp turns it into the last point.
    CCPoint pp0 = points.getControlPointAtIndex(p - 1);
    CCPoint pp1 = points.getControlPointAtIndex(p);
    // On the last segment p + 2 lies past the end and clamps to the last point, which then serves
    // as both the segment's end and its outer neighbour.
    CCPoint pp2 = points.getControlPointAtIndex(p + 1);
    CCPoint pp3 = points.getControlPointAtIndex(p + 2);
    return ccCardinalSplineAt(pp0, pp1, pp2, pp3, tension, lt);
}

// ---- CCCardinalSplineTo ----

CCCardinalSplineTo::~CCCardinalSplineTo() {
    CC_SAFE_RELEASE(m_pPoints);
}

CCCardinalSplineTo* CCCardinalSplineTo::create(float duration, CCPointArray* points, float tension) {
    return createInitialised<CCCardinalSplineTo>(
        [&](CCCardinalSplineTo* spline) { return spline->initWithDuration(duration, points, tension); });
}

// A null or short array is accepted here; startWithTarget decides whether there is a path to
// follow.
bool CCCardinalSplineTo::initWithDuration(float duration, CCPointArray* points, float tension) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    setPoints(points);
    m_fTension = tension;
    return true;
}

void CCCardinalSplineTo::setPoints(CCPointArray* points) {
    holdRetained(m_pPoints, points);
}

// Self is the class to create, so a copy keeps its concrete type. The tension is passed on
// explicitly, whichever class it came from. Since the template body is in this source file, a
// class defined elsewhere cannot instantiate it.
template <typename Self>
CCObject* CCCardinalSplineTo::copySpline(CCZone* zone) {
    ActionCopy<Self> copy(zone);
    CCActionInterval::copyWithZone(zone);
    copy->CCCardinalSplineTo::initWithDuration(m_fDuration, m_pPoints, m_fTension);
    return copy.get();
}

CCObject* CCCardinalSplineTo::copyWithZone(CCZone* zone) {
    return copySpline<CCCardinalSplineTo>(zone);
}

void CCCardinalSplineTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // Checked here rather than at creation: the array is shared and may have changed since.
    const unsigned int count = m_pPoints ? m_pPoints->count() : 0;
    // n points make n - 1 segments of equal time, so 5 points give 0.25. The value 0 doubles as
    // the mark for no path, which update tests before dividing by it.
    m_fDeltaT = count >= 2 ? 1.0f / static_cast<float>(count - 1) : 0.0f;
    m_accumulatedDiff = CCPointZero;
    if (target) m_previousPosition = target->getPosition();
}

void CCCardinalSplineTo::update(float time) {
    // The array may also have been emptied while the action runs.
    if (!m_pTarget || m_fDeltaT == 0.0f || m_pPoints->count() == 0) return;
    CCPoint newPos = ccCardinalSplinePoint(*m_pPoints, m_fDeltaT, m_fTension, time);
    // Carry along what something else moved the target by.
    const CCPoint diff = ccpSub(m_pTarget->getPosition(), m_previousPosition);
    // If the last update left the target at (10, 0) and something moved it to (15, 0), the
    // difference (5, 0) is kept for the rest of the run. A spline point of (12, 0) is then placed
    // at (17, 0).
    if (diff.x != 0 || diff.y != 0) m_accumulatedDiff = ccpAdd(m_accumulatedDiff, diff);
    newPos = ccpAdd(newPos, m_accumulatedDiff);
    updatePosition(newPos);
}

// m_previousPosition must equal what was just given to the target. Otherwise the next update would
// take the action's own movement for someone else's and add it again.
void CCCardinalSplineTo::updatePosition(CCPoint& newPos) {
    m_pTarget->setPosition(newPos);
    m_previousPosition = newPos;
}

CCFiniteTimeAction* CCCardinalSplineTo::reverse() {
    return CCCardinalSplineTo::create(m_fDuration, m_pPoints ? m_pPoints->reverse() : nullptr, m_fTension);
}

// ---- CCCardinalSplineBy ----

CCCardinalSplineBy* CCCardinalSplineBy::create(float duration, CCPointArray* points, float tension) {
    return createInitialised<CCCardinalSplineBy>(
        [&](CCCardinalSplineBy* spline) { return spline->initWithDuration(duration, points, tension); });
}

CCObject* CCCardinalSplineBy::copyWithZone(CCZone* zone) {
    return copySpline<CCCardinalSplineBy>(zone);
}

void CCCardinalSplineBy::startWithTarget(CCNode* target) {
    CCCardinalSplineTo::startWithTarget(target);
    // Taken once per start; updatePosition adds it to every offset computed from the array.
    if (target) m_startPosition = target->getPosition();
}

void CCCardinalSplineBy::updatePosition(CCPoint& newPos) {
    // The absolute position is recorded, not the offset, because update compares it with the
    // target's actual position.
    const CCPoint p = ccpAdd(newPos, m_startPosition);
    m_pTarget->setPosition(p);
    m_previousPosition = p;
}

CCFiniteTimeAction* CCCardinalSplineBy::reverse() {
    // With no points there is no first point to read below, so the reverse is a spline over an
    // empty array, which leaves its target in place.
    if (!m_pPoints || m_pPoints->count() == 0) return CCCardinalSplineBy::create(m_fDuration, CCPointArray::create(0), m_fTension);
    // The relative points as steps from one to the next.
    auto* steps = static_cast<CCPointArray*>(m_pPoints->copy());
    // p holds the previous absolute point. Since current is a copy, it survives the overwriting of
    // its slot with the step. Points (0, 0), (10, 0), (10, 5) become (0, 0), (10, 0), (0, 5).
    CCPoint p = steps->getControlPointAtIndex(0);
    for (unsigned int i = 1; i < steps->count(); ++i) {
        const CCPoint current = steps->getControlPointAtIndex(i);
        CCPoint step = ccpSub(current, p);
        steps->replaceControlPoint(step, i);
        p = current;
    }
    CCPointArray* reversed = steps->reverse();
    // The working copy came from copy(), so its reference is given up here once the reversed array
    // exists.
    steps->release();
    // Walk the steps backwards from (0, 0).
    const unsigned int last = reversed->count() - 1;
    // The former first point, now last, is moved to the front negated, and the other steps are
    // negated and summed onto it. The example continues from (0, 5), (10, 0), (0, 0) to (0, 0),
    // (0, -5), (-10, -5): the same path walked back from its end.
    p = ccpNeg(reversed->getControlPointAtIndex(last));
    reversed->removeControlPointAtIndex(last);
    reversed->insertControlPoint(p, 0);
    for (unsigned int i = 1; i < reversed->count(); ++i) {
        CCPoint absolute = ccpAdd(ccpNeg(reversed->getControlPointAtIndex(i)), p);
        reversed->replaceControlPoint(absolute, i);
        p = absolute;
    }
    return CCCardinalSplineBy::create(m_fDuration, reversed, m_fTension);
}

// ---- Catmull-Rom ----

CCCatmullRomTo* CCCatmullRomTo::create(float dt, CCPointArray* points) {
    return createInitialised<CCCatmullRomTo>(
        [&](CCCatmullRomTo* spline) { return spline->initWithDuration(dt, points); });
}

bool CCCatmullRomTo::initWithDuration(float dt, CCPointArray* points) {
    // Fixes the tension at 0.5, which makes s 0.25 in ccCardinalSplineAt. The inherited reverse
    // returns a CCCardinalSplineTo with this tension, not a CCCatmullRomTo.
    return CCCardinalSplineTo::initWithDuration(dt, points, 0.5f);
}

CCObject* CCCatmullRomTo::copyWithZone(CCZone* zone) {
    return copySpline<CCCatmullRomTo>(zone);
}

CCCatmullRomBy* CCCatmullRomBy::create(float dt, CCPointArray* points) {
    return createInitialised<CCCatmullRomBy>(
        [&](CCCatmullRomBy* spline) { return spline->initWithDuration(dt, points); });
}

bool CCCatmullRomBy::initWithDuration(float dt, CCPointArray* points) {
    // The setup matches the absolute form; the points become offsets through the inherited
    // startWithTarget and updatePosition of CCCardinalSplineBy.
    return CCCardinalSplineTo::initWithDuration(dt, points, 0.5f);
}

CCObject* CCCatmullRomBy::copyWithZone(CCZone* zone) {
    return copySpline<CCCatmullRomBy>(zone);
}

}  // namespace stage2d
