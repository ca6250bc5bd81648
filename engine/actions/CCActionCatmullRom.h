// Control points of the spline actions, and the cardinal-spline segment function.
#ifndef QUELLANE_ENGINE_ACTIONS_CCACTIONCATMULLROM_H
#define QUELLANE_ENGINE_ACTIONS_CCACTIONCATMULLROM_H

#include <vector>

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

}  // namespace stage2d

#endif
