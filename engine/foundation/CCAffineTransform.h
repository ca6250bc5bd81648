#ifndef QUELLANE_ENGINE_FOUNDATION_CCAFFINETRANSFORM_H
#define QUELLANE_ENGINE_FOUNDATION_CCAFFINETRANSFORM_H

#include "engine/foundation/CCGeometry.h"

namespace stage2d {

// The 2-D affine transform: rows (a, b, 0), (c, d, 0), (tx, ty, 1) applied to the row vector (x, y, 1), so
// x' = a*x + c*y + tx and y' = b*x + d*y + ty.
struct CCAffineTransform {
    float a, b, c, d;
    float tx, ty;
};

CCAffineTransform __CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty);
#define CCAffineTransformMake __CCAffineTransformMake
CCAffineTransform CCAffineTransformMakeIdentity();
extern const CCAffineTransform CCAffineTransformIdentity;

CCPoint __CCPointApplyAffineTransform(const CCPoint& point, const CCAffineTransform& t);
#define CCPointApplyAffineTransform __CCPointApplyAffineTransform
CCSize __CCSizeApplyAffineTransform(const CCSize& size, const CCAffineTransform& t);
#define CCSizeApplyAffineTransform __CCSizeApplyAffineTransform
// The axis-aligned rectangle around the four transformed corners.
CCRect CCRectApplyAffineTransform(const CCRect& rect, const CCAffineTransform& anAffineTransform);

// A move in the transform's own axes.
CCAffineTransform CCAffineTransformTranslate(const CCAffineTransform& t, float tx, float ty);
CCAffineTransform CCAffineTransformScale(const CCAffineTransform& t, float sx, float sy);
// Angle in radians.
CCAffineTransform CCAffineTransformRotate(const CCAffineTransform& aTransform, float anAngle);
// t1 followed by t2.
CCAffineTransform CCAffineTransformConcat(const CCAffineTransform& t1, const CCAffineTransform& t2);
// Exact comparison of all six values.
bool CCAffineTransformEqualToTransform(const CCAffineTransform& t1, const CCAffineTransform& t2);
// A singular transform gives non-finite values.
CCAffineTransform CCAffineTransformInvert(const CCAffineTransform& t);

// To and from a column-major 4x4 GL matrix (16 floats).
void CGAffineToGL(const CCAffineTransform* t, float* m);
void GLToCGAffine(const float* m, CCAffineTransform* t);

}  // namespace stage2d

#endif
