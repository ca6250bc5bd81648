#pragma once
// The scribble view's geometry, kept in register with the document's canvas: window points (origin bottom
// left) to canvas coordinates (y down) and back, zoom about a canvas point, fitting the photo, the wheel and the
// eraser cursor's size. Pure arithmetic, but for reading and setting the document's view rectangle.
//
// The view rectangle is kept in fractions of a canvas unit: a tiny photo is shown at a scale where one unit is
// many display pixels, and a rectangle held to whole units could neither centre it in its pane nor keep the
// display at the scale the pointer is converted with.

#include "document/DocumentInterface.h"

namespace plugin {

struct ViewRect {
  float left = 0.0f;
  float top = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

struct ViewPoint {
  float x = 0.0f;
  float y = 0.0f;
};

// The largest zoom: beyond it the view rectangle shrinks to a few canvas pixels and the layers' refresh to
// nothing useful.
constexpr float kMaxScale = 32.0f;

// The document's view rectangle as the document holds it, and a new one handed to it (fractions kept).
ViewRect documentView(DWD_HANDLE document);
void moveDocumentView(DWD_HANDLE document, const ViewRect& view);

// view: the document's view rectangle; contentWidth/Height: the window content's size (0 when no window);
// scale: display pixels per canvas unit. The result is the canvas point (whole units: a pixel's corner) nearest
// the window point; before a photo is loaded the scale is 0 and every point maps to the view rectangle's centre.
ViewPoint windowToCanvas(ViewPoint p, const ViewRect& view, float contentWidth, float contentHeight, float scale);
// displayWidth: the canvas display size's width (its scale is displayWidth / view.width).
ViewPoint canvasToWindow(ViewPoint q, const ViewRect& view, float displayWidth, float contentWidth,
                         float contentHeight);

// The view rectangle after zooming from oldScale to newScale about the canvas point q (which stays where it is
// on screen). newScale is clamped to kMaxScale; a scale of 0 or less returns the view unchanged.
ViewRect zoomedViewRect(const ViewRect& view, ViewPoint q, float oldScale, float newScale, float displayWidth,
                        float displayHeight);
float clampedScale(float scale);

// The scale that fits a photo of w x h into a frame of fw x fh, and the view rectangle that puts the canvas
// origin in the middle of the display at exactly that scale.
float fitScale(int w, int h, float fw, float fh);
ViewRect fittedViewRect(float scale, float displayWidth, float displayHeight);

// How far (canvas units, fractions kept) the fitted view rectangle moves so that the photo, whose centre lies at
// photoCentre on the canvas, shows in the middle of its pane, whose centre is paneOffset (points, y down) from
// the view's centre. The import placed the photo near there, to the nearest unit, for the pane it had.
ViewPoint fitShift(ViewPoint photoCentre, ViewPoint paneOffset, float scale);

// The scale a wheel step asks for; returns 0 (ignore) when it falls below minScale.
float wheelScale(float scale, float deltaY, float minScale);

// The brush's radius (natural logarithm of canvas units) for the brush-size slider value v at this scale: e^v
// display pixels, but never under one canvas unit. Strokes are painted at whole points, a pixel's corner, and a
// dab narrower than that reaches no pixel's middle: at a tiny photo's zoom it would paint nothing.
float brushRadiusLogarithmic(float sliderValue, float scale);

// The eraser cursor's circle diameter for the brush-size slider value v at this scale.
float eraserCursorDiameter(float scale, float sliderValue);

}  // namespace plugin
