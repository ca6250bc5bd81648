#ifndef QUELLANE_ENGINE_FOUNDATION_CCPOINTEXTENSION_H
#define QUELLANE_ENGINE_FOUNDATION_CCPOINTEXTENSION_H

#include "engine/foundation/CCGeometry.h"

#include <cmath>

namespace stage2d {

// Point arithmetic; angles in radians, float arithmetic.

inline CCPoint ccpNeg(const CCPoint& v) { return CCPoint(-v.x, -v.y); }
inline CCPoint ccpAdd(const CCPoint& v1, const CCPoint& v2) { return CCPoint(v1.x + v2.x, v1.y + v2.y); }
inline CCPoint ccpSub(const CCPoint& v1, const CCPoint& v2) { return CCPoint(v1.x - v2.x, v1.y - v2.y); }
inline CCPoint ccpMult(const CCPoint& v, float s) { return CCPoint(v.x * s, v.y * s); }
inline float ccpDot(const CCPoint& v1, const CCPoint& v2) { return v1.x * v2.x + v1.y * v2.y; }
inline float ccpLengthSQ(const CCPoint& v) { return ccpDot(v, v); }

CCPoint ccpCompMult(const CCPoint& a, const CCPoint& b);
CCPoint ccpCompOp(const CCPoint& p, float (*opFunc)(float));
CCPoint ccpFromSize(const CCSize& s);
float ccpLength(const CCPoint& v);
float ccpDistance(const CCPoint& v1, const CCPoint& v2);
// A zero vector gives non-finite coordinates.
CCPoint ccpNormalize(const CCPoint& v);
CCPoint ccpForAngle(float a);
float ccpToAngle(const CCPoint& v);
CCPoint ccpLerp(const CCPoint& a, const CCPoint& b, float alpha);
// Swaps the bounds when min > max.
float clampf(float value, float min_inclusive, float max_inclusive);
CCPoint ccpClamp(const CCPoint& p, const CCPoint& min_inclusive, const CCPoint& max_inclusive);
bool ccpFuzzyEqual(const CCPoint& a, const CCPoint& b, float variance);
float ccpAngle(const CCPoint& a, const CCPoint& b);
float ccpAngleSigned(const CCPoint& a, const CCPoint& b);
// Counter-clockwise for positive angles.
CCPoint ccpRotateByAngle(const CCPoint& v, const CCPoint& pivot, float angle);
// Where the line AB meets the line CD, as parameters s on AB and t on CD. False for a degenerate line or
// parallel distinct lines (s and t then hold the undivided values, or stay unwritten for a degenerate line).
bool ccpLineIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D, float* S, float* T);
bool ccpSegmentIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D);
CCPoint ccpIntersectPoint(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D);

// The smallest power of two >= x; 0 gives 0.
unsigned long ccNextPOT(unsigned long x);

}  // namespace stage2d

#endif
