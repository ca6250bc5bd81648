/*
 * Builds, combines and applies affine transforms as plain values, leaving the arguments unchanged.
 * Translate, Scale and Rotate put their step before t, so a point meets the new step first, while
 * Concat takes its order from its arguments.
 */
#include "document/AffineTransform.h"

#include <cmath>

QVAffineTransform QVAffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
  return QVAffineTransform{a, b, c, d, tx, ty};
}

QVAffineTransform QVAffineTransformMakeIdentity() { return QVAffineTransform{1, 0, 0, 1, 0, 0}; }

qvpoint QVPointApplyAffineTransform(const qvpoint& p, const QVAffineTransform& t) {
  // Products and sums run in double and round to float once, at the end.
  const double x = p.x;
  const double y = p.y;
  return qvpoint{static_cast<float>(static_cast<double>(t.a) * x + static_cast<double>(t.c) * y + t.tx),
                 static_cast<float>(static_cast<double>(t.b) * x + static_cast<double>(t.d) * y + t.ty)};
}

QVAffineTransform QVAffineTransformTranslate(const QVAffineTransform& t, float x, float y) {
  // The offset passes through t's linear part: with t scaling by 2, a shift of x = 3 adds 6 to tx.
  return QVAffineTransform{t.a, t.b, t.c, t.d, t.a * x + t.c * y + t.tx, t.b * x + t.d * y + t.ty};
}

QVAffineTransform QVAffineTransformScale(const QVAffineTransform& t, float sx, float sy) {
  return QVAffineTransform{t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty};
}

QVAffineTransform QVAffineTransformRotate(const QVAffineTransform& t, float angle) {
  const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
  const float k = static_cast<float>(std::cos(static_cast<double>(angle)));
  return QVAffineTransform{t.a * k + t.c * s, t.b * k + t.d * s, t.c * k - t.a * s, t.d * k - t.b * s, t.tx, t.ty};
}

QVAffineTransform QVAffineTransformConcat(const QVAffineTransform& t1, const QVAffineTransform& t2) {
  return QVAffineTransform{t1.a * t2.a + t1.b * t2.c,         t1.a * t2.b + t1.b * t2.d,
                           t1.c * t2.a + t1.d * t2.c,         t1.c * t2.b + t1.d * t2.d,
                           t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

QVAffineTransform QVAffineTransformInvert(const QVAffineTransform& t) {
  const float r = 1.0f / (t.a * t.d - t.b * t.c);
  // The translation is t's own, negated and sent through the inverted linear part: scale 2 with tx
  // = 6 gives r = 0.25 and tx = 0.25 * (0 - 2 * 6) = -3.
  return QVAffineTransform{r * t.d, -r * t.b, -r * t.c, r * t.a, r * (t.c * t.ty - t.d * t.tx),
                           r * (t.b * t.tx - t.a * t.ty)};
}
