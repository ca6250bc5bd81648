/*
 * Checks the control point array behind the spline actions and the formula that places a point on
 * a spline segment. Reading clamps an index to the last point, while replacing throws, so the two
 * must not be made alike. Objects from create() go when the pool is popped; those from new or
 * copy() are released by hand.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/actions/CCActionCatmullRom.h"
#include "engine/foundation/CCAutoreleasePool.h"

using namespace stage2d;

namespace {

TEST(PointArray, IndicesPastTheEndGiveTheLastPoint) {
    CCPointArray* points = CCPointArray::create(0);
    points->addControlPoint(CCPoint(0, 0));
    points->addControlPoint(CCPoint(100, 0));
    points->addControlPoint(CCPoint(100, 100));
    EXPECT_EQ(points->count(), 3u);
    EXPECT_TRUE(points->getControlPointAtIndex(8).equals(CCPoint(100, 100)));
    // The unsigned subtraction wraps to the largest index, so a caller's "one before the first"
    // also reads the last point.
    EXPECT_TRUE(points->getControlPointAtIndex(0u - 1u).equals(CCPoint(100, 100)));
    CCPoint p(1, 1);
    EXPECT_THROW(points->replaceControlPoint(p, 3), std::out_of_range);

    CCPointArray* reversed = points->reverse();
    EXPECT_TRUE(reversed->getControlPointAtIndex(0).equals(CCPoint(100, 100)));
    auto* copy = static_cast<CCPointArray*>(points->copy());
    // Shrinking the source after copying shows the copy is deep: it still counts 3.
    points->removeControlPointAtIndex(0);
    EXPECT_EQ(copy->count(), 3u) << "a copy owns its own points";
    copy->release();
    CCPoolManager::sharedPoolManager()->pop();
}

TEST(PointArray, ReverseInlineSwapsValuesExactly) {
    auto* points = new CCPointArray();
    points->initWithCapacity(2);
    points->addControlPoint(CCPoint(1.5f, 2.5f));
    points->addControlPoint(CCPoint(3.25f, 4.75f));
    points->reverseInline();
    // These values are exact in binary, so plain equality holds.
    EXPECT_EQ(points->getControlPointAtIndex(0).x, 3.25f);
    EXPECT_EQ(points->getControlPointAtIndex(1).y, 2.5f);
    points->release();
}

TEST(CardinalSpline, PassesThroughItsInnerPointsForAnyTension) {
    CCPoint p0(-10, 3), p1(0, 0), p2(100, 50), p3(120, 80);
    for (float tension : {0.0f, 0.5f, 1.0f}) {
        const CCPoint start = ccCardinalSplineAt(p0, p1, p2, p3, tension, 0);
        const CCPoint end = ccCardinalSplineAt(p0, p1, p2, p3, tension, 1);
        EXPECT_EQ(start.x, p1.x);
        EXPECT_EQ(start.y, p1.y);
        EXPECT_EQ(end.x, p2.x);
        EXPECT_EQ(end.y, p2.y);
    }
    // Tension 1 runs straight from p1 to p2.
    const CCPoint mid = ccCardinalSplineAt(p0, p1, p2, p3, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(mid.x, 50);
    EXPECT_FLOAT_EQ(mid.y, 25);
}

}  // namespace
