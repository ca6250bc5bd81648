// The smoothing front end of a brush: input points close to their predecessor are painted at once; a point far
// from its predecessor waits for the next one, and the segment towards it is then drawn as a cubic Bezier whose
// control points come from the neighbouring points, sampled about every 10 pixels.

#include <cmath>

#include "brush/Brush.h"
#include "brush/BrushAssert.h"

namespace {
constexpr double kNearDistance = 10.0;   // sum of the axis distances under which a point is painted at once
constexpr double kSampleSpacing = 10.0;  // pixels between curve samples
}  // namespace

void GetControlPoint(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3,
                     double* c1x, double* c1y, double* c2x, double* c2y) {
  const double smooth = 0.8;
  const double xc1 = (x0 + x1) / 2.0, yc1 = (y0 + y1) / 2.0;
  const double xc2 = (x1 + x2) / 2.0, yc2 = (y1 + y2) / 2.0;
  const double xc3 = (x2 + x3) / 2.0, yc3 = (y2 + y3) / 2.0;
  const double len1 = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
  const double len2 = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
  const double len3 = std::sqrt((x3 - x2) * (x3 - x2) + (y3 - y2) * (y3 - y2));
  const double k1 = len1 / (len1 + len2);
  const double k2 = len2 / (len2 + len3);
  const double xm1 = xc1 + (xc2 - xc1) * k1, ym1 = yc1 + (yc2 - yc1) * k1;
  const double xm2 = xc2 + (xc3 - xc2) * k2, ym2 = yc2 + (yc3 - yc2) * k2;
  *c1x = xm1 + (xc2 - xm1) * smooth + x1 - xm1;
  *c1y = ym1 + (yc2 - ym1) * smooth + y1 - ym1;
  *c2x = xm2 + (xc2 - xm2) * smooth + x2 - xm2;
  *c2y = ym2 + (yc2 - ym2) * smooth + y2 - ym2;
}

void curve4(std::vector<DPOINT>& points, double x1, double y1, double x2, double y2, double x3, double y3, double x4,
            double y4, int n) {
  if (n > 0) {
    const double s = 1.0 / (n + 1);
    const double s2 = s * s, s3 = s2 * s;
    const double pre1 = 3.0 * s, pre2 = 3.0 * s2, pre4 = 6.0 * s2, pre5 = 6.0 * s3;
    const double tmp1x = x1 - x2 * 2.0 + x3, tmp1y = y1 - y2 * 2.0 + y3;
    const double tmp2x = (x2 - x3) * 3.0 - x1 + x4, tmp2y = (y2 - y3) * 3.0 - y1 + y4;
    double fx = x1, fy = y1;
    double dfx = (x2 - x1) * pre1 + tmp1x * pre2 + tmp2x * s3;
    double dfy = (y2 - y1) * pre1 + tmp1y * pre2 + tmp2y * s3;
    double ddfx = tmp1x * pre4, ddfy = tmp1y * pre4;
    const double dddfx = tmp2x * pre5, dddfy = tmp2y * pre5;
    points.reserve(points.size() + n + 1);
    for (int i = 0; i < n; ++i) {
      fx += dfx;
      fy += dfy;
      points.push_back({fx, fy});
      ddfx += dddfx;
      ddfy += dddfy;
      dfx += ddfx;
      dfy += ddfy;
    }
  }
  points.push_back({x4, y4});
}

bool Brush::stroketo(Surface* surface, float x, float y, float pressure, double dtime) {
  // Insane input is dropped before it is queued, so the curve arithmetic below only ever sees sane points.
  if (drop_insane_input(x, y, pressure, &dtime)) return false;
  if (!std::isfinite(dtime)) dtime = 0.0;

  if (dtime > BRUSH_PAUSE_SECONDS && !m_OldPoint.empty()) {
    const STROKE_TRACK_POINT last = m_OldPoint.back();
    if (!last.done) stroke_to(surface, last.x, last.y, last.pressure, last.dtime);
    m_OldPoint.clear();
  }
  if (m_OldPoint.size() >= 4) m_OldPoint.erase(m_OldPoint.begin());

  if (m_OldPoint.size() < 3) {
    bool r = stroke_to(surface, x, y, pressure, dtime);
    m_OldPoint.push_back({x, y, pressure, dtime, 1});
    return r;
  }

  DW_ASSERT(m_OldPoint.size() == 3);
  const STROKE_TRACK_POINT p2 = m_OldPoint[2];
  const bool near = std::fabs(x - p2.x) + std::fabs(y - p2.y) <= kNearDistance;
  m_OldPoint.push_back({x, y, pressure, dtime, near ? 1 : 0});

  if (!p2.done) {
    const STROKE_TRACK_POINT& p0 = m_OldPoint[0];
    const STROKE_TRACK_POINT& p1 = m_OldPoint[1];
    const STROKE_TRACK_POINT& p3 = m_OldPoint[3];
    const double dx = static_cast<double>(p2.x) - p1.x, dy = static_cast<double>(p2.y) - p1.y;
    const int n = static_cast<int>(std::sqrt(dx * dx + dy * dy) / kSampleSpacing + 1);
    double c1x, c1y, c2x, c2y;
    GetControlPoint(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, &c1x, &c1y, &c2x, &c2y);
    std::vector<DPOINT> samples;
    curve4(samples, p1.x, p1.y, c1x, c1y, c2x, c2y, p2.x, p2.y, n);
    for (int k = 0; k < n; ++k)
      stroke_to(surface, static_cast<float>(samples[k].x), static_cast<float>(samples[k].y), p2.pressure,
                p2.dtime / n);
    m_OldPoint[2].done = 1;
  }

  if (near) return stroke_to(surface, x, y, pressure, dtime);
  return true;
}

void Brush::endstroke(Surface* surface) {
  insane_input_reported = false;
  dropped_time = 0.0;
  if (m_OldPoint.size() < 2) return;
  const STROKE_TRACK_POINT last = m_OldPoint.back();
  if (!last.done) stroke_to(surface, last.x, last.y, last.pressure, last.dtime);
  m_OldPoint.clear();
}
