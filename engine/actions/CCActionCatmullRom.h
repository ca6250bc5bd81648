// Control points of the spline actions, the cardinal-spline segment function, and the actions that move
// their target along such a spline.
#ifndef QUELLANE_ENGINE_ACTIONS_CCACTIONCATMULLROM_H
#define QUELLANE_ENGINE_ACTIONS_CCACTIONCATMULLROM_H

#include <vector>

#include "engine/actions/CCActionInterval.h"
#include "engine/scene/SceneFoundation.h"

namespace stage2d {

class CCPointArray : public CCObject {
public:
    CCPointArray() = default;
    ~CCPointArray() override;

    static CCPointArray* create(unsigned int capacity);
    bool initWithCapacity(unsigned int capacity);

    void addControlPoint(CCPoint point);
    void insertControlPoint(CCPoint& point, unsigned int index);
    // Throws std::out_of_range when index is not below count().
    void replaceControlPoint(CCPoint& point, unsigned int index);
    void removeControlPointAtIndex(unsigned int index);
    // The point at min(index, count - 1), compared unsigned: any index past the end, including one that
    // wrapped below zero, gives the last point. The array must not be empty.
    CCPoint getControlPointAtIndex(unsigned int index) const;
    unsigned int count() const;

    std::vector<CCPoint*>* getControlPoints() { return m_pControlPoints; }
    // Takes ownership of the given array and the points it holds.
    void setControlPoints(std::vector<CCPoint*>* controlPoints);

    CCPointArray* reverse() const;
    void reverseInline();
    CCObject* copyWithZone(CCZone* zone) override;

private:
    void freePoints();

    std::vector<CCPoint*>* m_pControlPoints = nullptr;
};

// The point at t (0..1) of the cardinal-spline segment from p1 to p2 with neighbours p0 and p3.
CCPoint ccCardinalSplineAt(CCPoint& p0, CCPoint& p1, CCPoint& p2, CCPoint& p3, float tension, float t);

// The point at a normalised time of a spline whose segments each take deltaT; the array must not be empty.
CCPoint ccCardinalSplinePoint(const CCPointArray& points, float deltaT, float tension, float time);

// Moves its target through the points of a shared array over its duration. The first segment takes the last
// point as its outer neighbour, as the drawn spline does, so a drawn and a followed path agree. An array of
// fewer than two points at the start has no path: the target stays where it is.
class CCCardinalSplineTo : public CCActionInterval {
public:
    ~CCCardinalSplineTo() override;

    static CCCardinalSplineTo* create(float duration, CCPointArray* points, float tension);
    using CCActionInterval::initWithDuration;
    bool initWithDuration(float duration, CCPointArray* points, float tension);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;
    virtual void updatePosition(CCPoint& newPos);

    CCPointArray* getPoints() const { return m_pPoints; }
    void setPoints(CCPointArray* points);

protected:
    // Shared by the copy protocol of this family: a copy of the same class over the same, shared array.
    template <typename Self>
    CCObject* copySpline(CCZone* zone);

    CCPointArray* m_pPoints = nullptr;
    float m_fDeltaT = 0;  // 0 when the array had too few points at the start
    float m_fTension = 0;
    CCPoint m_previousPosition;
    CCPoint m_accumulatedDiff;
};

// The points are offsets from the target's position at the start.
class CCCardinalSplineBy : public CCCardinalSplineTo {
public:
    static CCCardinalSplineBy* create(float duration, CCPointArray* points, float tension);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    // Starts at (0, 0) and retraces the relative path from its end.
    CCFiniteTimeAction* reverse() override;
    void updatePosition(CCPoint& newPos) override;

protected:
    CCPoint m_startPosition;
};

class CCCatmullRomTo : public CCCardinalSplineTo {
public:
    static CCCatmullRomTo* create(float dt, CCPointArray* points);
    using CCCardinalSplineTo::initWithDuration;
    bool initWithDuration(float dt, CCPointArray* points);
    CCObject* copyWithZone(CCZone* zone) override;
};

class CCCatmullRomBy : public CCCardinalSplineBy {
public:
    static CCCatmullRomBy* create(float dt, CCPointArray* points);
    using CCCardinalSplineTo::initWithDuration;
    bool initWithDuration(float dt, CCPointArray* points);
    CCObject* copyWithZone(CCZone* zone) override;
};

}  // namespace stage2d

#endif
