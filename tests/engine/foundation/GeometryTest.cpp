/*
 * Checks the numeric behaviour of points, sizes, rectangles and affine transforms with small cases
 * that can be worked out by hand. The first half covers rounding, comparison, containment, line
 * crossing and angles. The second half covers how transforms combine, invert, act on rectangles
 * and convert to and from a sixteen-float matrix. Exact comparison is used where the arithmetic is
 * exact, and a tolerance where rotation or trigonometry brings in rounding.
 */
#include "engine/foundation/CCAffineTransform.h"
#include "engine/foundation/CCGeometry.h"
#include "engine/foundation/CCPointExtension.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace stage2d;

namespace {

const float kPi = 3.14159265358979f;

TEST(Geometry, NextPowerOfTwo)
{
    // Zero stays zero and an exact power of two is returned unchanged. The last case needs an
    // unsigned long wider than 32 bits, since its result is 2 to the power 32.
    const struct {
        unsigned long in, out;
    } cases[] = {{0, 0}, {1, 1}, {3, 4}, {1024, 1024}, {1025, 2048}, {0x80000001UL, 0x100000000UL}};
    for (auto c : cases)
        EXPECT_EQ(ccNextPOT(c.in), c.out) << c.in;
}

TEST(Geometry, EqualityTolerance)
{
    EXPECT_TRUE(CCPoint(1.0f, 2.0f).equals(CCPoint(1.0f + 1e-8f, 2.0f)));
    // Near 1.0 a float step is about 1.2e-7, so a difference of 1e-6 is several steps and lies
    // outside the tolerance.
    EXPECT_FALSE(CCPoint(1.0f, 2.0f).equals(CCPoint(1.0f + 1e-6f, 2.0f)));
    EXPECT_TRUE(CCSize(3, 4).equals(CCSize(3, 4)));
    EXPECT_FALSE(CCRect(0, 0, 1, 1).equals(CCRect(0, 0, 1, 2)));
}

TEST(Geometry, RectContainmentAndIntersection)
{
    // Origin (10, 20) and size 30 by 40, so the middle x is 10 + 15 = 25 and the largest y is 20 +
    // 40 = 60. All four edges count as inside.
    CCRect r(10, 20, 30, 40);
    EXPECT_FLOAT_EQ(r.getMidX(), 25);
    EXPECT_FLOAT_EQ(r.getMaxY(), 60);
    for (CCPoint corner : {CCPoint(10, 20), CCPoint(40, 20), CCPoint(10, 60), CCPoint(40, 60)})
        EXPECT_TRUE(r.containsPoint(corner));
    EXPECT_FALSE(r.containsPoint(CCPoint(40.01f, 30)));
    EXPECT_TRUE(r.intersectsRect(CCRect(40, 60, 5, 5))) << "sharing a corner counts";
    EXPECT_FALSE(r.intersectsRect(CCRect(41, 20, 5, 5)));
}

TEST(Geometry, Clamp)
{
    // The bounds may be given in either order: 10 and 0 are treated as the range 0 to 10.
    EXPECT_EQ(clampf(5, 10, 0), 5);
    EXPECT_EQ(clampf(-1, 10, 0), 0);
    EXPECT_EQ(clampf(11, 0, 10), 10);
    CCPoint p = ccpClamp(CCPoint(-5, 50), CCPoint(0, 0), CCPoint(10, 10));
    EXPECT_TRUE(p.equals(CCPoint(0, 10)));
}

TEST(Geometry, LineIntersection)
{
    float s = -1, t = -1;
    // The first line has two equal end points and so no direction, which is reported as no
    // intersection.
    EXPECT_FALSE(ccpLineIntersect(CCPoint(1, 1), CCPoint(1, 1), CCPoint(0, 0), CCPoint(1, 0), &s, &t));
    EXPECT_FALSE(ccpLineIntersect(CCPoint(0, 0), CCPoint(1, 0), CCPoint(0, 1), CCPoint(1, 1), &s, &t))
        << "parallel, distinct";
    EXPECT_TRUE(ccpLineIntersect(CCPoint(0, 0), CCPoint(1, 0), CCPoint(2, 0), CCPoint(3, 0), &s, &t))
        << "coincident";

    // s and t are fractions along the first and second line. The crossing at (1, 0) is a quarter
    // of the way from x = 0 to x = 4, and half of the way from y = -1 to y = 1.
    ASSERT_TRUE(ccpLineIntersect(CCPoint(0, 0), CCPoint(4, 0), CCPoint(1, -1), CCPoint(1, 1), &s, &t));
    EXPECT_FLOAT_EQ(s, 0.25f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_TRUE(ccpIntersectPoint(CCPoint(0, 0), CCPoint(4, 0), CCPoint(1, -1), CCPoint(1, 1)).equals(CCPoint(1, 0)));

    EXPECT_TRUE(ccpSegmentIntersect(CCPoint(0, 0), CCPoint(2, 0), CCPoint(2, -1), CCPoint(2, 1))) << "end point";
    // The infinite lines do cross at x = 3, but that is 1.5 times the length of the first segment,
    // so the segments do not meet.
    EXPECT_FALSE(ccpSegmentIntersect(CCPoint(0, 0), CCPoint(2, 0), CCPoint(3, -1), CCPoint(3, 1)));
}

TEST(Geometry, Angles)
{
    EXPECT_EQ(ccpAngle(CCPoint(1, 0), CCPoint(2, 0)), 0.0f);
    EXPECT_NEAR(ccpAngle(CCPoint(1, 0), CCPoint(0, 1)), kPi / 2, 1e-6);
    // The signed angle is negative for a clockwise turn, here from the y axis to the x axis.
    EXPECT_NEAR(ccpAngleSigned(CCPoint(0, 1), CCPoint(1, 0)), -kPi / 2, 1e-6);
    // Relative to the pivot (1, 1) the point is (1, 0). A quarter turn makes that (0, 1), and
    // adding the pivot back gives (1, 2).
    CCPoint r = ccpRotateByAngle(CCPoint(2, 1), CCPoint(1, 1), kPi / 2);
    EXPECT_NEAR(r.x, 1, 1e-6);
    EXPECT_NEAR(r.y, 2, 1e-6);
    EXPECT_NEAR(ccpDistance(CCPoint(0, 0), CCPoint(3, 4)), 5, 1e-6);
    // Normalizing divides by the length, so a zero vector gives non-finite values instead of zero.
    // Callers have to rule it out beforehand.
    CCPoint n = ccpNormalize(CCPoint(0, 0));
    EXPECT_FALSE(std::isfinite(n.x));
}

TEST(AffineTransform, ConcatIsFirstThenSecond)
{
    CCAffineTransform scale = CCAffineTransformScale(CCAffineTransformIdentity, 2, 2);
    CCAffineTransform move = CCAffineTransformTranslate(CCAffineTransformIdentity, 10, 0);
    // Scaling first takes (1, 1) to (2, 2) and then to (12, 2). With the order swapped below, (1,
    // 1) moves to (11, 1) and is then doubled to (22, 2).
    CCPoint p = CCPointApplyAffineTransform(CCPoint(1, 1), CCAffineTransformConcat(scale, move));
    EXPECT_TRUE(p.equals(CCPoint(12, 2)));
    p = CCPointApplyAffineTransform(CCPoint(1, 1), CCAffineTransformConcat(move, scale));
    EXPECT_TRUE(p.equals(CCPoint(22, 2)));

    // Translate moves in the transform's own (scaled) axes.
    p = CCPointApplyAffineTransform(CCPoint(0, 0), CCAffineTransformTranslate(scale, 1, 0));
    EXPECT_TRUE(p.equals(CCPoint(2, 0)));
}

TEST(AffineTransform, InvertAndRotate)
{
    CCAffineTransform t = CCAffineTransformRotate(CCAffineTransformMake(2, 0, 0, 3, 5, 7), 0.3f);
    // A transform followed by its inverse should give back the starting point, within rounding.
    CCAffineTransform back = CCAffineTransformConcat(t, CCAffineTransformInvert(t));
    CCPoint p = CCPointApplyAffineTransform(CCPoint(4, -2), back);
    EXPECT_NEAR(p.x, 4, 1e-4);
    EXPECT_NEAR(p.y, -2, 1e-4);

    // The determinant is 1 * 4 - 2 * 2 = 0, so there is no inverse and the division yields
    // non-finite members.
    CCAffineTransform singular = CCAffineTransformInvert(CCAffineTransformMake(1, 2, 2, 4, 0, 0));
    EXPECT_FALSE(std::isfinite(singular.a));
    EXPECT_FALSE(CCAffineTransformEqualToTransform(singular, singular)) << "NaN is never equal";
    EXPECT_TRUE(CCAffineTransformEqualToTransform(t, t));
}

TEST(AffineTransform, RectAroundRotatedCorners)
{
    CCAffineTransform rot = CCAffineTransformRotate(CCAffineTransformIdentity, kPi / 2);
    // A quarter turn sends the corners to (0, 0), (0, 4), (-2, 0) and (-2, 4). The result is the
    // upright box around them, so width and height swap and the origin moves to x = -2.
    CCRect r = CCRectApplyAffineTransform(CCRect(0, 0, 4, 2), rot);
    EXPECT_NEAR(r.origin.x, -2, 1e-5);
    EXPECT_NEAR(r.origin.y, 0, 1e-5);
    EXPECT_NEAR(r.size.width, 2, 1e-5);
    EXPECT_NEAR(r.size.height, 4, 1e-5);
}

TEST(AffineTransform, ToAndFromGLMatrix)
{
    CCAffineTransform t = CCAffineTransformMake(1, 2, 3, 4, 5, 6);
    // Filled with a marker value so that any element the conversion leaves unwritten shows up in
    // the comparison.
    float m[16];
    for (float& v : m)
        v = 99;
    CGAffineToGL(&t, m);
    // Columns are stored one after another: the two axes fill the first two columns and the
    // translation 5, 6 sits at indexes 12 and 13.
    const float expected[16] = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], expected[i]) << i;
    CCAffineTransform back;
    GLToCGAffine(m, &back);
    EXPECT_TRUE(CCAffineTransformEqualToTransform(back, t));
}

}  // namespace
