/*
 * Draws a rectangle of the node's size, filled with one colour or with a blend between two. Four
 * corner positions and four corner colours are kept ready as members, and draw hands them to
 * OpenGL unchanged. Resizing rewrites the positions, while a change of colour, opacity or gradient
 * goes through the virtual updateColor, which rewrites the colours. Because that call is virtual,
 * the shared initialisation and setters also refresh a gradient correctly, provided the gradient's
 * own fields are set first.
 */
#include "engine/scene/CCLayerColor.h"

#include <epoxy/gl.h>

#include <cmath>

#include "engine/foundation/CreateInitialised.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCDirector.h"

namespace stage2d {

// ---- CCLayerRGBA ----

CCLayerRGBA::~CCLayerRGBA() = default;

CCLayerRGBA* CCLayerRGBA::create() {
    return createInitialised<CCLayerRGBA>([&](CCLayerRGBA* layer) { return layer->init(); });
}

bool CCLayerRGBA::init() {
    if (!CCLayer::init()) return false;
    // Displayed and real values start out equal. With cascading off, this layer's colour and
    // opacity are not passed on to its children.
    m_rgba.displayedOpacity = m_rgba.realOpacity = 255;
    m_rgba.displayedColor = m_rgba.realColor = _ccColor3B{255, 255, 255};
    setCascadeOpacityEnabled(false);
    setCascadeColorEnabled(false);
    return true;
}

// ---- CCLayerColor ----

CCLayerColor::CCLayerColor() : m_pSquareVertices(), m_pSquareColors(), m_tBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA} {}

CCLayerColor::~CCLayerColor() = default;

CCLayerColor* CCLayerColor::create() {
    return createInitialised<CCLayerColor>([&](CCLayerColor* layer) { return layer->init(); });
}

CCLayerColor* CCLayerColor::create(const _ccColor4B& color, float width, float height) {
    return createInitialised<CCLayerColor>([&](CCLayerColor* layer) {
        return layer->initWithColor(color, width, height);
    });
}

CCLayerColor* CCLayerColor::create(const _ccColor4B& color) {
    return createInitialised<CCLayerColor>([&](CCLayerColor* layer) { return layer->initWithColor(color); });
}

// Fully transparent black over the whole window, so nothing shows until an opacity is set.
bool CCLayerColor::init() {
    const CCSize size = CCDirector::sharedDirector()->getWinSize();
    return initWithColor(_ccColor4B{0, 0, 0, 0}, size.width, size.height);
}

bool CCLayerColor::initWithColor(const _ccColor4B& color) {
    const CCSize size = CCDirector::sharedDirector()->getWinSize();
    initWithColor(color, size.width, size.height);
    return true;
}

bool CCLayerColor::initWithColor(const _ccColor4B& color, float width, float height) {
    if (!CCLayer::init()) return false;
    // Replaces the constructor's blend for premultiplied colours: updateColor does not multiply
    // the colour by its alpha, so the blending has to do it.
    m_tBlendFunc = _ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    m_rgba.displayedColor = m_rgba.realColor = _ccColor3B{color.r, color.g, color.b};
    m_rgba.displayedOpacity = m_rgba.realOpacity = color.a;
    // CCLayer::init has already stored the window size through the virtual setContentSize, so the
    // corners are reset and then filled in for the real size below.
    for (auto& vertex : m_pSquareVertices) vertex = _ccVertex2F{0, 0};
    updateColor();
    setContentSize(CCSize(width, height));
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor));
    return true;
}

// Corners run lower left, lower right, upper left, upper right: 200 by 100 gives (0,0), (200,0),
// (0,100), (200,100). The coordinates not written stay 0. They are written before the base call,
// which returns early on an unchanged size; initWithColor relies on this after zeroing the
// corners.
void CCLayerColor::setContentSize(const CCSize& size) {
    m_pSquareVertices[1].x = size.width;
    m_pSquareVertices[2].y = size.height;
    m_pSquareVertices[3].x = size.width;
    m_pSquareVertices[3].y = size.height;
    CCLayerRGBA::setContentSize(size);
}

void CCLayerColor::changeWidthAndHeight(float w, float h) {
    setContentSize(CCSize(w, h));
}

void CCLayerColor::changeWidth(float w) {
    setContentSize(CCSize(w, m_obContentSize.height));
}

void CCLayerColor::changeHeight(float h) {
    setContentSize(CCSize(m_obContentSize.width, h));
}

void CCLayerColor::updateColor() {
    // Every colour the square shows passes here: its own, a gradient's ends, opacities and direction.
    CCDirector::requestRedraw();
    // Uses the displayed values, not the real ones, and scales bytes to 0 to 1, so 51 becomes 0.2.
    for (auto& color : m_pSquareColors) {
        color.r = m_rgba.displayedColor.r / 255.0f;
        color.g = m_rgba.displayedColor.g / 255.0f;
        color.b = m_rgba.displayedColor.b / 255.0f;
        color.a = m_rgba.displayedOpacity / 255.0f;
    }
}

void CCLayerColor::setBlendFunc(_ccBlendFunc blendFunc) {
    m_tBlendFunc = blendFunc;
    CCDirector::requestRedraw();
}

void CCLayerColor::setColor(const _ccColor3B& color) {
    // The base call has to come first, because updateColor copies the displayed colour that it
    // sets.
    CCLayerRGBA::setColor(color);
    updateColor();
}

void CCLayerColor::setOpacity(unsigned char opacity) {
    CCLayerRGBA::setOpacity(opacity);
    updateColor();
}

void CCLayerColor::draw() {
    // Without its program the layer cannot draw (the shader cache was not set up).
    if (!m_pShaderProgram) return;
    ccGLEnable(m_eGLServerState);
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
    // The pointers lead straight into this object's arrays, packed without gaps. They are read
    // during glDrawArrays, so no copy is kept for a later frame.
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, m_pSquareVertices);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, m_pSquareColors);
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    // Four corners in strip order make two triangles that share the diagonal from lower right to
    // upper left.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    g_uNumberOfDraws++;
}

// ---- CCLayerGradient ----

CCLayerGradient::~CCLayerGradient() = default;

CCLayerGradient* CCLayerGradient::create() {
    return createInitialised<CCLayerGradient>([&](CCLayerGradient* layer) { return layer->init(); });
}

CCLayerGradient* CCLayerGradient::create(const _ccColor4B& start, const _ccColor4B& end) {
    return createInitialised<CCLayerGradient>([&](CCLayerGradient* layer) {
        return layer->initWithColor(start, end);
    });
}

CCLayerGradient* CCLayerGradient::create(const _ccColor4B& start, const _ccColor4B& end, const CCPoint& v) {
    return createInitialised<CCLayerGradient>([&](CCLayerGradient* layer) {
        return layer->initWithColor(start, end, v);
    });
}

bool CCLayerGradient::init() {
    return initWithColor(_ccColor4B{0, 0, 0, 255}, _ccColor4B{0, 0, 0, 255});
}

bool CCLayerGradient::initWithColor(const _ccColor4B& start, const _ccColor4B& end) {
    // A downward direction: the start colour lies at the top and the end colour at the bottom.
    return initWithColor(start, end, CCPoint(0, -1));
}

// The fields are set before the base call because that call reaches this class's updateColor,
// which reads them. The layer's opacity is passed as 255, since the start alpha is kept in
// m_cStartOpacity and would otherwise be applied twice.
bool CCLayerGradient::initWithColor(const _ccColor4B& start, const _ccColor4B& end, const CCPoint& v) {
    m_endColor = _ccColor3B{end.r, end.g, end.b};
    m_cEndOpacity = end.a;
    m_cStartOpacity = start.a;
    m_AlongVector = v;
    m_bCompressedInterpolation = true;
    return CCLayerColor::initWithColor(_ccColor4B{start.r, start.g, start.b, 255});
}

void CCLayerGradient::setEndColor(const _ccColor3B& color) {
    m_endColor = color;
    updateColor();
}

void CCLayerGradient::setStartOpacity(unsigned char opacity) {
    m_cStartOpacity = opacity;
    updateColor();
}

void CCLayerGradient::setEndOpacity(unsigned char opacity) {
    m_cEndOpacity = opacity;
    updateColor();
}

void CCLayerGradient::setVector(const CCPoint& vector) {
    m_AlongVector = vector;
    updateColor();
}

void CCLayerGradient::setCompressedInterpolation(bool compressed) {
    m_bCompressedInterpolation = compressed;
    updateColor();
}

void CCLayerGradient::updateColor() {
    // Fills the corners with the plain colour first, so a zero vector, which has no direction,
    // leaves a solid layer.
    CCLayerColor::updateColor();
    const float h = ccpLength(m_AlongVector);
    if (h == 0) return;
    const float c = sqrtf(2.0f);
    CCPoint u = CCPoint(m_AlongVector.x / h, m_AlongVector.y / h);
    if (m_bCompressedInterpolation) {
        // Stretches u until |u.x| + |u.y| equals c, so the outermost corners get exactly the start
        // and end colours. Without this, the direction (0,-1) gives shares of about 0.85 at the
        // top and 0.15 at the bottom.
        const float h2 = 1 / (fabsf(u.x) + fabsf(u.y));
        u = ccpMult(u, h2 * c);
    }
    // The layer's opacity scales both ends: a start opacity of 128 under a layer opacity of 128
    // gives an alpha of about 0.25.
    const float opacityf = m_rgba.displayedOpacity / 255.0f;
    const _ccColor4F S = {m_rgba.displayedColor.r / 255.0f, m_rgba.displayedColor.g / 255.0f,
                          m_rgba.displayedColor.b / 255.0f, m_cStartOpacity * opacityf / 255.0f};
    const _ccColor4F E = {m_endColor.r / 255.0f, m_endColor.g / 255.0f, m_endColor.b / 255.0f,
                          m_cEndOpacity * opacityf / 255.0f};
    // The share of the start colour at each corner, in vertex order. Compressed, the direction
    // (0,-1) gives 0, 0, 1, 1, and (1,1) gives 1, 0.5, 0.5, 0.
    const float t[4] = {(c + u.x + u.y) / (2.0f * c), (c - u.x + u.y) / (2.0f * c), (c + u.x - u.y) / (2.0f * c),
                        (c - u.x - u.y) / (2.0f * c)};
    for (int i = 0; i < 4; ++i) {
        m_pSquareColors[i].r = E.r + (S.r - E.r) * t[i];
        m_pSquareColors[i].g = E.g + (S.g - E.g) * t[i];
        m_pSquareColors[i].b = E.b + (S.b - E.b) * t[i];
        m_pSquareColors[i].a = E.a + (S.a - E.a) * t[i];
    }
}

}  // namespace stage2d
