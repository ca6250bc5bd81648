/*
 * Converts between window points, canvas points and view rectangles, and derives zoom scales and
 * brush sizes. Window y grows upward and canvas y downward, and both conversions pair the middle
 * of the view with the middle of the content. A scale is display pixels per canvas unit; fitScale
 * and wheelScale return 0 when they have none to offer.
 */
#include "plugin/ViewGeometry.h"

#include <algorithm>
#include <cmath>

namespace plugin {

ViewRect documentView(DWD_HANDLE document) {
  double l = 0, t = 0, w = 0, h = 0;
  DWD_GetViewRect(document, &l, &t, &w, &h);
  return {float(l), float(t), float(w), float(h)};
}

void moveDocumentView(DWD_HANDLE document, const ViewRect& view) {
  DWD_MoveToViewRect(document, view.left, view.top, view.width, view.height);
}

namespace {

// The nearest whole canvas point: strokes are painted at whole points (pixel corners), and rounding (not
// truncating toward zero) keeps the painted point under the pointer on both sides of the canvas origin.
float nearestWhole(float v) { return std::floor(v + 0.5f); }

}  // namespace

ViewPoint windowToCanvas(ViewPoint p, const ViewRect& view, float contentWidth, float contentHeight, float scale) {
  const float cx = view.left + view.width * 0.5f;
  const float cy = view.top + view.height * 0.5f;
  if (!(scale > 0.0f)) return {nearestWhole(cx), nearestWhole(cy)};  // no photo yet: nothing to divide by
  // With 200 x 200 content at scale 2 and a view centred on the origin, window point (150, 150)
  // becomes canvas (25, -25).
  const float yDown = contentHeight - p.y;
  return {nearestWhole(cx + (p.x - contentWidth * 0.5f) / scale),
          nearestWhole(cy + (yDown - contentHeight * 0.5f) / scale)};
}

ViewPoint canvasToWindow(ViewPoint q, const ViewRect& view, float displayWidth, float contentWidth,
                         float contentHeight) {
  if (!(view.width > 0.0f)) return {contentWidth * 0.5f, contentHeight * 0.5f};
  const float k = displayWidth / view.width;
  const double halfW = view.width * 0.5;
  const double halfH = view.height * 0.5;
  const double x = (q.x - (view.left + halfW)) * k + contentWidth * 0.5;
  const double y = contentHeight - ((q.y - (view.top + halfH)) * k + contentHeight * 0.5);
  return {static_cast<float>(x), static_cast<float>(y)};
}

float clampedScale(float scale) { return std::min(scale, kMaxScale); }

ViewRect zoomedViewRect(const ViewRect& view, ViewPoint q, float oldScale, float newScale, float displayWidth,
                        float displayHeight) {
  if (!(newScale > 0.0f)) return view;
  const float s = clampedScale(newScale);
  ViewRect r;
  // Keeps q at the same display distance from the view's edge: q.x 100, left 0 and scale 1 to 2
  // give left 50, and 50 x 2 is 100 again. Dividing by the capped s keeps this true at the maximum
  // scale.
  r.left = q.x - (q.x - view.left) * oldScale / s;
  r.top = q.y - (q.y - view.top) * oldScale / s;
  r.width = displayWidth / s;
  r.height = displayHeight / s;
  return r;
}

float fitScale(int w, int h, float fw, float fh) {
  if (w <= 0 || h <= 0 || fw <= 0.0f || fh <= 0.0f) return 0.0f;
  // A tiny photo is fitted no closer than the wheel may zoom.
  return clampedScale(static_cast<float>(h) / w > fh / fw ? fh / h : fw / w);
}

ViewRect fittedViewRect(float scale, float displayWidth, float displayHeight) {
  if (!(scale > 0.0f)) return {};
  const float width = displayWidth / scale;
  const float height = displayHeight / scale;
  return {-width * 0.5f, -height * 0.5f, width, height};
}

// Shifting an origin-centred view by this puts photoCentre paneOffset display pixels from the
// middle; an offset of 30 at scale 0.5 is 60 canvas units.
ViewPoint fitShift(ViewPoint photoCentre, ViewPoint paneOffset, float scale) {
  if (!(scale > 0.0f)) return {};
  return {photoCentre.x - paneOffset.x / scale, photoCentre.y - paneOffset.y / scale};
}

// The step is added, not multiplied: scale 0.5 with deltaY 10 gives 0.6. A result under minScale
// yields 0, which zoomedViewRect takes as no change.
float wheelScale(float scale, float deltaY, float minScale) {
  const float s = deltaY / 100.0f + scale;
  return s >= minScale && s > 0.0f ? clampedScale(s) : 0.0f;
}

float brushRadiusLogarithmic(float sliderValue, float scale) {
  return std::max(sliderValue - std::log(scale), 0.0f);
}

// The exponent is held at zero or above, so for a positive scale the circle is at least 2 x scale
// wide; scale 1 with slider 1.7 gives exponent 2 and a diameter of about 14.8.
float eraserCursorDiameter(float scale, float sliderValue) {
  if (!(scale > 0.0f)) return 20.0f;
  const float exponent =
      static_cast<float>(std::max(sliderValue - std::log(static_cast<double>(scale)), 0.0) / 0.85);
  return 2.0f * scale * std::exp(exponent);
}

}  // namespace plugin
