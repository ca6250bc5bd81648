#include "app/TransformGeometry.h"

#include <cmath>

namespace app {

using stage2d::CCPoint;

namespace {

struct Vec {
  double x, y;
};

Vec V(const CCPoint& p) { return Vec{p.x, p.y}; }
Vec Sub(Vec a, Vec b) { return Vec{a.x - b.x, a.y - b.y}; }
double Cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
qvpoint Q(Vec v) { return qvpoint{static_cast<float>(v.x), static_cast<float>(v.y)}; }

// Where the line through a along u meets the line through b along v. When the two are parallel (a frame
// collapsed to a line or a point) the corner keeps its x and follows the drag in y, as it does on a vertical
// edge; the map such a frame gives is singular and is refused later.
Vec Meet(Vec a, Vec u, Vec b, Vec v, Vec old, double dy, double threshold) {
  const double c = Cross(u, v);
  if (std::fabs(c) < threshold) return Vec{old.x, old.y + dy};
  const double s = Cross(Sub(b, a), v) / c;
  return Vec{a.x + s * u.x, a.y + s * u.y};
}

}  // namespace

void GetNewPoint(const CCPoint* corners, int i, float dx, float dy, qvpoint& next, qvpoint& previous) {
  const Vec p = V(corners[i]);
  const Vec moved{p.x + dx, p.y + dy};
  const Vec opposite = V(corners[(i + 2) % 4]);
  const Vec n = V(corners[(i + 1) % 4]);
  const Vec r = V(corners[(i + 3) % 4]);
  // Each neighbour stays on its edge to the opposite corner and on the moved corner's edge towards it.
  next = Q(Meet(opposite, Sub(n, opposite), moved, Sub(n, p), n, dy, 1e-4));
  previous = Q(Meet(opposite, Sub(r, opposite), moved, Sub(r, p), r, dy, 1e-4));
}

void GetNewPoint2(const CCPoint* corners, int i, float dx, float dy, qvpoint& cornerI, qvpoint& cornerNext) {
  const Vec a = V(corners[i]);
  const Vec b = V(corners[(i + 1) % 4]);
  const Vec edge = Sub(b, a);
  const Vec mid{(a.x + b.x) / 2 + dx, (a.y + b.y) / 2 + dy};
  const Vec afterB = V(corners[(i + 2) % 4]);
  const Vec beforeA = V(corners[(i + 3) % 4]);
  cornerNext = Q(Meet(afterB, Sub(b, afterB), mid, edge, b, dy, 1e-6));
  cornerI = Q(Meet(beforeA, Sub(a, beforeA), mid, edge, a, dy, 1e-6));
}

stage2d::CCAffineTransform GetTransformPoints3(const qvpoint* from, const qvpoint* to, bool* valid) {
  const double f0x = from[0].x, f0y = from[0].y, f1x = from[1].x, f1y = from[1].y, f2x = from[2].x,
               f2y = from[2].y;
  const double t0x = to[0].x, t0y = to[0].y, t1x = to[1].x, t1y = to[1].y, t2x = to[2].x, t2y = to[2].y;
  const double det = (f0y - f2y) * (f0x - f1x) - (f0y - f1y) * (f0x - f2x);
  stage2d::CCAffineTransform t{1, 0, 0, 1, 0, 0};
  bool ok = std::fabs(det) > 1e-9;
  if (ok) {
    const double a = ((t0x - t1x) * (f0y - f2y) - (t0x - t2x) * (f0y - f1y)) / det;
    const double c = ((t0x - t2x) * (f0x - f1x) - (t0x - t1x) * (f0x - f2x)) / det;
    const double tx = t0x - a * f0x - c * f0y;
    const double b = ((f0y - f2y) * (t0y - t1y) - (f0y - f1y) * (t0y - t2y)) / det;
    const double d = ((f0x - f1x) * (t0y - t2y) - (f0x - f2x) * (t0y - t1y)) / det;
    const double ty = t0y - b * f0x - d * f0y;
    const double x3 = a * from[3].x + c * from[3].y + tx;
    const double y3 = b * from[3].x + d * from[3].y + ty;
    ok = std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(tx) &&
         std::isfinite(ty) && std::fabs(x3 - to[3].x) < 0.001 && std::fabs(y3 - to[3].y) < 0.001;
    if (ok)
      t = stage2d::CCAffineTransform{static_cast<float>(a),  static_cast<float>(b),  static_cast<float>(c),
                                     static_cast<float>(d),  static_cast<float>(tx), static_cast<float>(ty)};
  }
  if (valid) *valid = ok;
  return t;
}

void DragFrame(const qvpoint* points, int handle, float dx, float dy, qvpoint* out) {
  CCPoint corners[4];
  for (int k = 0; k < 4; ++k) {
    corners[k] = CCPoint(points[k].x, points[k].y);
    out[k] = points[k];
  }
  const int i = handle / 2;
  if (handle % 2 == 0) {
    out[i] = qvpoint{static_cast<float>(double(points[i].x) + dx), static_cast<float>(double(points[i].y) + dy)};
    GetNewPoint(corners, i, dx, dy, out[(i + 1) % 4], out[(i + 3) % 4]);
  } else {
    GetNewPoint2(corners, i, dx, dy, out[i], out[(i + 1) % 4]);
  }
  out[4] = qvpoint{(out[0].x + out[2].x) / 2, (out[0].y + out[2].y) / 2};
}

}  // namespace app
