#include "plugin/ViewGeometry.h"

#include <algorithm>
#include <cmath>

namespace plugin {

ViewPoint windowToCanvas(ViewPoint p, const ViewRect& view, float contentWidth, float contentHeight, float scale) {
  const float cx = std::trunc(view.left + view.width * 0.5f);
  const float cy = std::trunc(view.top + view.height * 0.5f);
  if (!(scale > 0.0f)) return {cx, cy};  // no photo yet: nothing to divide by
  const float yDown = contentHeight - p.y;
  return {std::trunc(cx + (p.x - contentWidth * 0.5f) / scale), std::trunc(cy + (yDown - contentHeight * 0.5f) / scale)};
}

ViewPoint canvasToWindow(ViewPoint q, const ViewRect& view, float displayWidth, float contentWidth,
                         float contentHeight) {
  if (!(view.width > 0.0f)) return {contentWidth * 0.5f, contentHeight * 0.5f};
  const float k = displayWidth / view.width;
  const double halfW = static_cast<int>(view.width) / 2;
  const double halfH = static_cast<int>(view.height) / 2;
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
  r.left = std::trunc(q.x - (q.x - view.left) * oldScale / s);
  r.top = std::trunc(q.y - (q.y - view.top) * oldScale / s);
  r.width = std::trunc(displayWidth / s);
  r.height = std::trunc(displayHeight / s);
  return r;
}

float fitScale(int w, int h, float fw, float fh) {
  if (w <= 0 || h <= 0 || fw <= 0.0f || fh <= 0.0f) return 0.0f;
  // A tiny photo is fitted no closer than the wheel may zoom.
  return clampedScale(static_cast<float>(h) / w > fh / fw ? fh / h : fw / w);
}

ViewRect fittedViewRect(float scale, float displayWidth, float displayHeight) {
  if (!(scale > 0.0f)) return {};
  // Whole canvas units, an even number of them, so the canvas origin lies exactly in the middle of the display;
  // rounded up, so the photo is never shown larger than the fit (at a large scale a unit is many pixels).
  const float width = 2.0f * std::ceil(displayWidth / scale * 0.5f - 1e-3f);
  const float height = 2.0f * std::ceil(displayHeight / scale * 0.5f - 1e-3f);
  return {-width * 0.5f, -height * 0.5f, width, height};
}

ViewPoint fitShift(ViewPoint photoCentre, ViewPoint paneOffset, float scale) {
  if (!(scale > 0.0f)) return {};
  const float dx = photoCentre.x - paneOffset.x / scale;
  const float dy = photoCentre.y - paneOffset.y / scale;
  if (std::fabs(dx) < 1.5f && std::fabs(dy) < 1.5f) return {};
  return {std::round(dx), std::round(dy)};
}

float wheelScale(float scale, float deltaY, float minScale) {
  const float s = deltaY / 100.0f + scale;
  return s >= minScale && s > 0.0f ? clampedScale(s) : 0.0f;
}

float eraserCursorDiameter(float scale, float sliderValue) {
  if (!(scale > 0.0f)) return 20.0f;
  const float exponent = static_cast<float>((sliderValue - std::log(static_cast<double>(scale))) / 0.85);
  return 2.0f * scale * std::exp(exponent);
}

}  // namespace plugin
