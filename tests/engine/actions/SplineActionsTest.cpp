/*
 * Moves a node along cardinal and Catmull-Rom splines and checks where it stands at chosen times.
 * A To spline reads its points as positions, a By spline as offsets from where the node starts.
 * The actions hold on to the caller's point array instead of copying it, so a change to the array
 * reaches a running action, and the last test relies on that.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/actions/CCActionCatmullRom.h"
#include "tests/engine/actions/ActionTestSupport.h"

using namespace stage2d;

namespace {

CCPointArray* pointsOf(std::initializer_list<CCPoint> points) {
    CCPointArray* array = CCPointArray::create(0);
    for (const CCPoint& p : points) array->addControlPoint(p);
    return array;
}

class SplineActions : public actiontest::ActionFixture {
protected:
    void expectAt(float x, float y) {
        EXPECT_NEAR(node->getPositionX(), x, 1e-4);
        EXPECT_NEAR(node->getPositionY(), y, 1e-4);
    }
    // Three points make two segments, so each takes half of the time.
    CCPointArray* corner() { return pointsOf({CCPoint(0, 0), CCPoint(100, 0), CCPoint(100, 100)}); }
};

TEST_F(SplineActions, FollowsTheSegmentOfTheTimeAndEndsExactlyOnTheLastPoint) {
    CCCatmullRomTo* spline = CCCatmullRomTo::create(2, corner());
    spline->startWithTarget(node);
    // Time 0.75 is the middle of the segment from (100, 0) to (100, 100), with (0, 0) before it and the
    // last point (clamped) after it; tension 0.5 weighs the four points -1/32, 17/32, 17/32, -1/32.
    spline->update(0.75f);
    // x = (0 + 17 * 100 + 17 * 100 - 100) / 32 = 103.125, so the curve swings out past the corner;
    // y = (17 * 100 - 100) / 32 = 50.
    expectAt(103.125f, 50);
    // The first segment takes the last point as its outer neighbour, as the drawn spline does.
    spline->update(0.25f);
    // With (100, 100) standing before (0, 0), x = (-100 + 17 * 100 - 100) / 32 = 46.875 and y =
    // (-100 - 100) / 32 = -6.25.
    expectAt(46.875f, -6.25f);
    spline->update(1);
    EXPECT_EQ(node->getPositionX(), 100);
    EXPECT_EQ(node->getPositionY(), 100);

    // The reverse follows the reversed points.
    CCActionInterval* back = static_cast<CCActionInterval*>(spline->reverse());
    back->startWithTarget(node);
    back->update(1);
    expectAt(0, 0);
}

TEST_F(SplineActions, ByReverseRetracesTheRelativePathFromItsEnd) {
    CCCardinalSplineBy* by = CCCardinalSplineBy::create(1, pointsOf({CCPoint(0, 0), CCPoint(10, 0), CCPoint(10, 10)}), 1);
    auto* reversed = dynamic_cast<CCCardinalSplineBy*>(by->reverse());
    ASSERT_NE(reversed, nullptr);
    // The reversed offsets count from the old end (10, 10): (10, 0) becomes (0, -10) and (0, 0)
    // becomes (-10, -10).
    CCPointArray* points = reversed->getPoints();
    ASSERT_EQ(points->count(), 3u);
    EXPECT_TRUE(points->getControlPointAtIndex(0).equals(CCPoint(0, 0)));
    EXPECT_TRUE(points->getControlPointAtIndex(1).equals(CCPoint(0, -10)));
    EXPECT_TRUE(points->getControlPointAtIndex(2).equals(CCPoint(-10, -10)));

    // Run forwards and back from (3, 4): the node returns to where it started.
    node->setPosition(CCPoint(3, 4));
    run(CCSequence::create(by, reversed, nullptr));
    for (int i = 0; i < 6; ++i) frame(0.5f);
    EXPECT_FALSE(running());
    expectAt(3, 4);
}

TEST_F(SplineActions, APushFromElsewhereStaysForTheRestOfTheRun) {
    run(CCCatmullRomTo::create(1, corner()));
    frame(0);
    frame(0.25f);
    // Something else shifts the node halfway through. The spline has to carry that shift along and
    // end at (105, 105); writing bare curve positions would undo it on the next frame.
    node->setPosition(ccpAdd(node->getPosition(), CCPoint(5, 5)));
    frame(0.25f);
    frame(0.5f);
    EXPECT_FALSE(running());
    expectAt(105, 105);
}

TEST_F(SplineActions, ACopySharesThePointsAndMovesFromItsOwnStart) {
    CCPointArray* points = pointsOf({CCPoint(0, 0), CCPoint(10, 20)});
    CCCatmullRomBy* by = CCCatmullRomBy::create(1, points);
    auto* copy = static_cast<CCCatmullRomBy*>(by->copy());
    copy->autorelease();
    // Same pointer, not equal contents: editing the array through one action changes the other's
    // path too.
    EXPECT_EQ(copy->getPoints(), points);
    node->setPosition(CCPoint(-5, 1));
    run(copy);
    frame(0);
    frame(1);
    // The last offset (10, 20) is added to the copy's own start (-5, 1).
    expectAt(5, 21);
}

TEST_F(SplineActions, FewerThanTwoPointsLeaveTheTargetWhereItIs) {
    const std::vector<std::function<CCActionInterval*(CCPointArray*)>> makers = {
        [](CCPointArray* p) { return CCCardinalSplineTo::create(1, p, 0.2f); },
        [](CCPointArray* p) { return CCCardinalSplineBy::create(1, p, 0.2f); },
        [](CCPointArray* p) { return CCCatmullRomTo::create(1, p); },
        [](CCPointArray* p) { return CCCatmullRomBy::create(1, p); },
    };
    for (const auto& make : makers) {
        // No array, an empty one and a single point all lack a segment to follow. Creating,
        // running and reversing must still work.
        for (CCPointArray* points : {static_cast<CCPointArray*>(nullptr), pointsOf({}), pointsOf({CCPoint(50, 50)})}) {
            node->setPosition(CCPoint(7, 8));
            CCActionInterval* spline = make(points);
            ASSERT_NE(spline, nullptr);
            run(spline);
            frame(0);
            frame(0.5f);
            frame(0.5f);
            expectAt(7, 8);
            EXPECT_NE(spline->reverse(), nullptr);
        }
        // An array emptied while the action runs stops moving the target.
        CCPointArray* shrinking = corner();
        node->setPosition(CCPoint(7, 8));
        run(make(shrinking));
        frame(0);
        // Taken after the first frame, as a To spline may already have put the node on its first
        // point by then, away from (7, 8).
        const CCPoint before = node->getPosition();
        shrinking->setControlPoints(new std::vector<CCPoint*>());
        frame(0.5f);
        expectAt(before.x, before.y);
        // Only half of the second has run, so the action could otherwise still act on the node in
        // the next round.
        manager->removeAllActions();
    }
}

}  // namespace
