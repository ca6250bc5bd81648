#pragma once
// The document's 2-D affine transform: (x, y) maps to (a*x + c*y + tx, b*x + d*y + ty).

#include "document/DocumentTypes.h"

struct QVAffineTransform {
  float a, b, c, d;
  float tx, ty;
};

QVAffineTransform QVAffineTransformMake(float a, float b, float c, float d, float tx, float ty);
QVAffineTransform QVAffineTransformMakeIdentity();
qvpoint QVPointApplyAffineTransform(const qvpoint& point, const QVAffineTransform& t);
// The translation applied in t's own frame (first).
QVAffineTransform QVAffineTransformTranslate(const QVAffineTransform& t, float x, float y);
QVAffineTransform QVAffineTransformScale(const QVAffineTransform& t, float sx, float sy);
// The rotation by angle radians applied in t's own frame (first).
QVAffineTransform QVAffineTransformRotate(const QVAffineTransform& t, float angle);
// t1 followed by t2.
QVAffineTransform QVAffineTransformConcat(const QVAffineTransform& t1, const QVAffineTransform& t2);
// The inverse; a singular t gives infinite or not-a-number entries.
QVAffineTransform QVAffineTransformInvert(const QVAffineTransform& t);
