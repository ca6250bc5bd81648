/*
 * Float vector math on points, plus one integer helper that rounds up to a power of two. The
 * functions keep no state, so calls need no order. Length feeds distance and normalization,
 * normalization feeds both angle functions, and the line solver hands its parameters to the
 * segment test and the intersection point.
 */
#include "engine/foundation/CCPointExtension.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace stage2d {

CCPoint ccpCompMult(const CCPoint& a, const CCPoint& b) { return CCPoint(a.x * b.x, a.y * b.y); }

CCPoint ccpCompOp(const CCPoint& p, float (*opFunc)(float)) { return CCPoint(opFunc(p.x), opFunc(p.y)); }

CCPoint ccpFromSize(const CCSize& s) { return CCPoint(s.width, s.height); }

float ccpLength(const CCPoint& v) { return sqrtf(ccpLengthSQ(v)); }

float ccpDistance(const CCPoint& v1, const CCPoint& v2) { return ccpLength(ccpSub(v1, v2)); }

CCPoint ccpNormalize(const CCPoint& v) { return ccpMult(v, 1.0f / ccpLength(v)); }

CCPoint ccpForAngle(float a) { return CCPoint(cosf(a), sinf(a)); }

float ccpToAngle(const CCPoint& v) { return atan2f(v.y, v.x); }

// alpha is not clamped: between x = 0 and x = 8, 0.25 gives 2 and 1.5 runs past the end to 12.
CCPoint ccpLerp(const CCPoint& a, const CCPoint& b, float alpha)
{
    return ccpAdd(ccpMult(a, 1.0f - alpha), ccpMult(b, alpha));
}

float clampf(float value, float min_inclusive, float max_inclusive)
{
    if (min_inclusive > max_inclusive) {
        float tmp = min_inclusive;
        min_inclusive = max_inclusive;
        max_inclusive = tmp;
    }
    return value < min_inclusive ? min_inclusive : value < max_inclusive ? value : max_inclusive;
}

CCPoint ccpClamp(const CCPoint& p, const CCPoint& min_inclusive, const CCPoint& max_inclusive)
{
    return CCPoint(clampf(p.x, min_inclusive.x, max_inclusive.x), clampf(p.y, min_inclusive.y, max_inclusive.y));
}

// Compares each axis on its own, bounds included, so this is a box and not a distance: with var =
// 1, (0,0) equals (1,1).
bool ccpFuzzyEqual(const CCPoint& a, const CCPoint& b, float var)
{
    return a.x - var <= b.x && b.x <= a.x + var && a.y - var <= b.y && b.y <= a.y + var;
}

float ccpAngle(const CCPoint& a, const CCPoint& b)
{
    float angle = acosf(ccpDot(ccpNormalize(a), ccpNormalize(b)));
    if (std::fabs(static_cast<double>(angle)) < FLT_EPSILON)
        return 0.0f;
    return angle;
}

float ccpAngleSigned(const CCPoint& a, const CCPoint& b)
{
    CCPoint a2 = ccpNormalize(a);
    CCPoint b2 = ccpNormalize(b);
    // The cross product acts as the sine and the dot product as the cosine, which gives the sign:
    // (1,0) to (0,1) is +pi/2, the reverse -pi/2.
    float angle = atan2f(a2.x * b2.y - a2.y * b2.x, ccpDot(a2, b2));
    if (std::fabs(angle) < FLT_EPSILON)
        return 0.0f;
    return angle;
}

CCPoint ccpRotateByAngle(const CCPoint& v, const CCPoint& pivot, float angle)
{
    CCPoint r = ccpSub(v, pivot);
    float cosa = cosf(angle), sina = sinf(angle);
    // Keeps the old x, because r.x is overwritten before r.y is computed from it.
    float t = r.x;
    r.x = t * cosa - r.y * sina + pivot.x;
    r.y = t * sina + r.y * cosa + pivot.y;
    return r;
}

bool ccpLineIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D, float* S, float* T)
{
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y))
        return false;

    const float BAx = B.x - A.x;
    const float BAy = B.y - A.y;
    const float DCx = D.x - C.x;
    const float DCy = D.y - C.y;
    const float ACx = A.x - C.x;
    const float ACy = A.y - C.y;

    // Cross product of the two directions, zero when they are parallel. For A(0,0), B(4,0),
    // C(1,-1), D(1,1) it is 8, with S = 2/8 = 0.25 and T = 4/8 = 0.5, so the lines meet at (1,0).
    const float denom = DCy * BAx - DCx * BAy;
    *S = DCx * ACy - DCy * ACx;
    *T = BAx * ACy - BAy * ACx;

    if (denom == 0) {
        // Parallel: they coincide when one numerator vanishes too.
        return *S == 0 || *T == 0;
    }
    *S = *S / denom;
    *T = *T / denom;
    return true;
}

bool ccpSegmentIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D)
{
    float S, T;
    // The && keeps S and T from being read when a degenerate line left them unwritten. Touching at
    // an endpoint counts as meeting.
    return ccpLineIntersect(A, B, C, D, &S, &T) && (S >= 0.0f && S <= 1.0f && T >= 0.0f && T <= 1.0f);
}

CCPoint ccpIntersectPoint(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D)
{
    float S, T;
    if (ccpLineIntersect(A, B, C, D, &S, &T))
        return CCPoint(A.x + S * (B.x - A.x), A.y + S * (B.y - A.y));
    return CCPointZero;
}

unsigned long ccNextPOT(unsigned long x)
{
    // Subtracting first keeps an exact power as it is: 8 becomes 7, then 8 again. The shifts copy
    // the highest set bit into every lower one: 5 becomes 4, 6, 7 and finally 8. Zero wraps to all
    // ones, and the last addition wraps it back.
    x = x - 1;
    x = x | (x >> 1);
    x = x | (x >> 2);
    x = x | (x >> 4);
    x = x | (x >> 8);
    x = x | (x >> 16);
#if ULONG_MAX > 0xFFFFFFFFUL
    x = x | (x >> 32);  // unsigned long is 64-bit here
#endif
    return x + 1;
}

}  // namespace stage2d
