/*
 * Compares points, sizes and rectangles with a small tolerance, and derives edges, centres and hit
 * tests from a rectangle's origin and size. The hit tests use the edge getters and compare
 * exactly, without the tolerance of equals.
 */
#include "engine/foundation/CCGeometry.h"

#include <cfloat>
#include <cmath>

namespace stage2d {

const CCPoint CCPointZero(0, 0);
const CCSize CCSizeZero(0, 0);
const CCRect CCRectZero(0, 0, 0, 0);

namespace {
// The difference is taken in float and compared in double.
bool nearlyEqual(float a, float b) { return std::fabs(static_cast<double>(a - b)) < FLT_EPSILON; }
}  // namespace

// The tolerance is absolute, about 1.2e-7: 0 and 0.0000001 are equal, but two different floats of
// 1 or more never are, since their spacing is already that large.
bool CCPoint::equals(const CCPoint& target) const { return nearlyEqual(x, target.x) && nearlyEqual(y, target.y); }

bool CCSize::equals(const CCSize& target) const
{
    return nearlyEqual(width, target.width) && nearlyEqual(height, target.height);
}

bool CCRect::equals(const CCRect& rect) const { return origin.equals(rect.origin) && size.equals(rect.size); }

float CCRect::getMinX() const { return origin.x; }

float CCRect::getMidX() const { return static_cast<float>(origin.x + size.width / 2.0); }

float CCRect::getMaxX() const { return origin.x + size.width; }

float CCRect::getMinY() const { return origin.y; }

float CCRect::getMidY() const { return static_cast<float>(origin.y + size.height / 2.0); }

float CCRect::getMaxY() const { return origin.y + size.height; }

bool CCRect::containsPoint(const CCPoint& point) const
{
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
}

bool CCRect::intersectsRect(const CCRect& rect) const
{
    // Two rectangles miss each other only if one ends before the other begins on some axis: x
    // ranges 0 to 10 and 10 to 20 still meet.
    return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY() ||
             rect.getMaxY() < getMinY());
}

}  // namespace stage2d
