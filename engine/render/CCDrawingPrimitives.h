// Immediate drawing of points, lines, rectangles, polygons, circles and curves in the current model-view and
// projection, each one draw call from client memory, in one shared colour through the "ShaderPosition_uColor"
// program. Main thread only.
#ifndef QUELLANE_ENGINE_RENDER_CCDRAWINGPRIMITIVES_H
#define QUELLANE_ENGINE_RENDER_CCDRAWINGPRIMITIVES_H

#include "engine/foundation/CCGeometry.h"
#include "engine/render/ccTypes.h"

namespace stage2d {

class CCPointArray;

void ccDrawInit();
void ccDrawFree();

void ccDrawColor4F(float r, float g, float b, float a);
void ccDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// In points; multiplied by the content scale factor.
void ccPointSize(float pointSize);

void ccDrawPoint(const CCPoint& point);
void ccDrawPoints(const CCPoint* points, unsigned int numberOfPoints);
void ccDrawLine(const CCPoint& origin, const CCPoint& destination);
void ccDrawRect(CCPoint origin, CCPoint destination);
// Fills in the given colour; the shared draw colour stays as it was.
void ccDrawSolidRect(CCPoint origin, CCPoint destination, ccColor4F color);
void ccDrawPoly(const CCPoint* vertices, unsigned int numOfVertices, bool closePolygon);
void ccDrawSolidPoly(const CCPoint* poli, unsigned int numberOfPoints, ccColor4F color);
void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                  float scaleX, float scaleY);
void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments, bool drawLineToCenter);
void ccDrawQuadBezier(const CCPoint& origin, const CCPoint& control, const CCPoint& destination,
                      unsigned int segments);
void ccDrawCubicBezier(const CCPoint& origin, const CCPoint& control1, const CCPoint& control2,
                       const CCPoint& destination, unsigned int segments);
// Cardinal spline through the array's points (an empty array draws nothing); Catmull-Rom is tension 0.5.
void ccDrawCardinalSpline(CCPointArray* config, float tension, unsigned int segments);
void ccDrawCatmullRom(CCPointArray* points, unsigned int segments);

}  // namespace stage2d

#endif
