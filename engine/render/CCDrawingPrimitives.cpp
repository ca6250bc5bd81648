/*
 * Draws simple shapes by turning each one into an array of x, y float pairs and passing it to
 * drawVertices, which sets up the shared program, uniforms and vertex pointer and issues the GL
 * call. Curves and circles are first sampled into a temporary array that lives until that call
 * returns. The program, its uniform locations, the draw colour and the point size sit in s_state,
 * so a colour or size stays in force for later shapes until it is set again. Setup happens on the
 * first draw if ccDrawInit was not called, and again on the first draw after ccDrawFree.
 */
#include "engine/render/CCDrawingPrimitives.h"

#include <cmath>
#include <memory>
#include <new>

#include "engine/actions/CCActionCatmullRom.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCDirector.h"

namespace stage2d {

namespace {

// ccDrawPoints, ccDrawPoly and ccDrawSolidPoly pass CCPoint arrays to GL uncopied, with tightly
// packed stride. An extra member or a virtual method in CCPoint would shift every vertex after the
// first.
static_assert(sizeof(CCPoint) == 2 * sizeof(float), "GL reads arrays of points as pairs of floats");

// Shared by every primitive; belongs to the thread that holds the GL context.
struct PrimitivesState {
    bool initialised = false;
    // Holds a reference taken in lazyInit and given back in ccDrawFree; null outside that span.
    CCGLProgram* program = nullptr;
    GLint colorLocation = -1;
    GLint pointSizeLocation = -1;
    ccColor4F color = {1, 1, 1, 1};
    // In pixels: ccPointSize has already applied the content scale factor.
    float pointSize = 1;
};

PrimitivesState s_state;

void lazyInit() {
    if (s_state.initialised) {
        return;
    }
    s_state.program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
    // The reference keeps the program alive here even if the shader cache lets go of its own.
    s_state.program->retain();
    s_state.colorLocation = glGetUniformLocation(s_state.program->getProgram(), "u_color");
    s_state.pointSizeLocation = glGetUniformLocation(s_state.program->getProgram(), "u_pointSize");
    // Desktop GL takes the point size from the vertex stage only when asked to.
    glEnable(GL_PROGRAM_POINT_SIZE);
    s_state.initialised = true;
}

// The vertices are a client memory address, so no buffer may be bound to GL_ARRAY_BUFFER: GL would
// then read the pointer as an offset into it. The array must stay valid until glDrawArrays
// returns.
void drawVertices(GLenum mode, const void* vertices, unsigned int count, const ccColor4F& color, bool points) {
    lazyInit();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    // Must come before the uniform calls, since glUniform writes to the program in use.
    s_state.program->use();
    s_state.program->setUniformsForBuiltins();
    // The setter takes a pointer to non-const floats, hence the copy. It reads four floats
    // starting at r, so r, g, b and a must stay adjacent and in that order.
    ccColor4F colour = color;
    s_state.program->setUniformLocationWith4fv(s_state.colorLocation, &colour.r, 1);
    if (points) {
        s_state.program->setUniformLocationWith1f(s_state.pointSizeLocation, s_state.pointSize);
    }
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));
    ++g_uNumberOfDraws;
}

// A zero-filled temporary vertex array, or null when memory runs out (the curve is then not drawn).
std::unique_ptr<ccVertex2F[]> vertexArray(size_t count) {
    return std::unique_ptr<ccVertex2F[]>(new (std::nothrow) ccVertex2F[count]());
}

// A Bezier strip of segments + 1 vertices: the curve at t = 0, 1/segments, 2/segments, ... (t summed step by
// step in float) and the destination itself as the last vertex.
template <typename CurveAt>
void drawBezier(unsigned int segments, const CCPoint& destination, CurveAt curveAt) {
    std::unique_ptr<ccVertex2F[]> vertices = vertexArray(static_cast<size_t>(segments) + 1);
    if (!vertices) {
        return;
    }
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        curveAt(t, &vertices[i].x, &vertices[i].y);
        t += 1.0f / static_cast<float>(segments);
    }
    // Written from the argument rather than evaluated, so rounding in the summed t cannot make the
    // curve miss its end: ten steps of 0.1f add up to slightly more than 1. With 0 segments the
    // loop and its division are skipped and this is the sole vertex.
    vertices[segments] = ccVertex2F{destination.x, destination.y};
    drawVertices(GL_LINE_STRIP, vertices.get(), segments + 1, s_state.color, false);
}

}  // namespace

void ccDrawInit() { lazyInit(); }

// Colour and point size survive this call. Clearing the flag matters as much as releasing the
// program: otherwise the next draw would skip lazyInit and use a null program.
void ccDrawFree() {
    if (s_state.program != nullptr) {
        s_state.program->release();
    }
    s_state.program = nullptr;
    s_state.initialised = false;
}

void ccDrawColor4F(float r, float g, float b, float a) { s_state.color = ccColor4F{r, g, b, a}; }

// Maps 0..255 to 0..1, so 255 becomes 1.0 and 51 becomes 0.2.
void ccDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    s_state.color = ccColor4F{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

// The scale factor is read at the time of this call; a later change of it takes effect only when
// the size is set again.
void ccPointSize(float pointSize) {
    s_state.pointSize = pointSize * CCDirector::sharedDirector()->getContentScaleFactor();
}

void ccDrawPoint(const CCPoint& point) {
    const ccVertex2F vertex = {point.x, point.y};
    drawVertices(GL_POINTS, &vertex, 1, s_state.color, true);
}

void ccDrawPoints(const CCPoint* points, unsigned int numberOfPoints) {
    drawVertices(GL_POINTS, points, numberOfPoints, s_state.color, true);
}

void ccDrawLine(const CCPoint& origin, const CCPoint& destination) {
    const ccVertex2F vertices[2] = {{origin.x, origin.y}, {destination.x, destination.y}};
    drawVertices(GL_LINES, vertices, 2, s_state.color, false);
}

// The arguments are two opposite corners, not a corner and a size. Each side is a separate
// ccDrawLine, so one rectangle adds four to the draw count.
void ccDrawRect(CCPoint origin, CCPoint destination) {
    ccDrawLine(CCPoint(origin.x, origin.y), CCPoint(destination.x, origin.y));
    ccDrawLine(CCPoint(destination.x, origin.y), CCPoint(destination.x, destination.y));
    ccDrawLine(CCPoint(destination.x, destination.y), CCPoint(origin.x, destination.y));
    ccDrawLine(CCPoint(origin.x, destination.y), CCPoint(origin.x, origin.y));
}

void ccDrawSolidRect(CCPoint origin, CCPoint destination, ccColor4F color) {
    // The corners go round the outline because the fan builds triangles 0-1-2 and 0-2-3. For (0,0)
    // and (2,1) they are (0,0), (2,0), (2,1), (0,1); swapping two neighbours would fold the shape
    // over itself.
    const CCPoint vertices[] = {origin, CCPoint(destination.x, origin.y), destination,
                                CCPoint(origin.x, destination.y)};
    ccDrawSolidPoly(vertices, 4, color);
}

void ccDrawPoly(const CCPoint* vertices, unsigned int numOfVertices, bool closePolygon) {
    drawVertices(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, vertices, numOfVertices, s_state.color, false);
}

// The fan spreads from the first point, so the outline has to be convex, or at least wholly
// visible from that point, to be filled correctly.
void ccDrawSolidPoly(const CCPoint* poli, unsigned int numberOfPoints, ccColor4F color) {
    drawVertices(GL_TRIANGLE_FAN, poli, numberOfPoints, color, false);
}

void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                  float scaleX, float scaleY) {
    const float coef = 6.2831855f / static_cast<float>(segments);
    std::unique_ptr<ccVertex2F[]> vertices = vertexArray(static_cast<size_t>(segments) + 2);
    if (!vertices) {
        return;
    }
    // The bound is inclusive: the last rim vertex lies a full turn after the first and closes the
    // strip. With 4 segments, radius 10 and angle 0 the offsets from the centre are (10,0),
    // (0,10), (-10,0), (0,-10) and (10,0) again. Scaling comes before the centre is added, so an
    // ellipse stays in place.
    for (unsigned int i = 0; i <= segments; ++i) {
        const float rads = static_cast<float>(i) * coef + angle;
        vertices[i].x = radius * cosf(rads) * scaleX + center.x;
        vertices[i].y = radius * sinf(rads) * scaleY + center.y;
    }
    // The centre is always stored but drawn only when asked for: 4 segments give a count of 6 with
    // the line to the centre and 5 without.
    vertices[segments + 1] = ccVertex2F{center.x, center.y};
    const unsigned int count = drawLineToCenter ? segments + 2 : segments + 1;
    drawVertices(GL_LINE_STRIP, vertices.get(), count, s_state.color, false);
}

void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments, bool drawLineToCenter) {
    ccDrawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f);
}

void ccDrawQuadBezier(const CCPoint& origin, const CCPoint& control, const CCPoint& destination,
                      unsigned int segments) {
    drawBezier(segments, destination, [&](float t, float* x, float* y) {
        // The three weights sum to 1; at t = 0.5 they are 0.25, 0.5 and 0.25.
        const float u2 = powf(1 - t, 2);
        *x = u2 * origin.x + 2.0f * (1 - t) * t * control.x + t * t * destination.x;
        *y = u2 * origin.y + 2.0f * (1 - t) * t * control.y + t * t * destination.y;
    });
}

void ccDrawCubicBezier(const CCPoint& origin, const CCPoint& control1, const CCPoint& control2,
                       const CCPoint& destination, unsigned int segments) {
    drawBezier(segments, destination, [&](float t, float* x, float* y) {
        // The four weights sum to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
        const float u3 = powf(1 - t, 3);
        const float u2 = powf(1 - t, 2);
        *x = u3 * origin.x + 3.0f * u2 * t * control1.x + 3.0f * (1 - t) * t * t * control2.x +
             t * t * t * destination.x;
        *y = u3 * origin.y + 3.0f * u2 * t * control1.y + 3.0f * (1 - t) * t * t * control2.y +
             t * t * t * destination.y;
    });
}

// The segments cover the whole curve, not each span between points. The position is divided out
// afresh for each vertex instead of summed, so the last one is exactly 1: 4 segments sample 0,
// 0.25, 0.5, 0.75 and 1.
void ccDrawCardinalSpline(CCPointArray* config, float tension, unsigned int segments) {
    const unsigned int count = config->count();
    if (count == 0) {
        return;  // no curve to sample
    }
    std::unique_ptr<ccVertex2F[]> vertices = vertexArray(static_cast<size_t>(segments) + 1);
    if (!vertices) {
        return;
    }
    const float deltaT = 1.0f / static_cast<float>(count);
    for (unsigned int i = 0; i <= segments; ++i) {
        // With no segments the one vertex is the end of the curve, as with the Beziers.
        const float dt = segments == 0 ? 1.0f : static_cast<float>(i) / static_cast<float>(segments);
        const CCPoint at = ccCardinalSplinePoint(*config, deltaT, tension, dt);
        vertices[i] = ccVertex2F{at.x, at.y};
    }
    drawVertices(GL_LINE_STRIP, vertices.get(), segments + 1, s_state.color, false);
}

void ccDrawCatmullRom(CCPointArray* points, unsigned int segments) { ccDrawCardinalSpline(points, 0.5f, segments); }

}  // namespace stage2d
