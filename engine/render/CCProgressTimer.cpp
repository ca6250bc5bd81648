/*
 * Draws a part of a sprite, as a radial sweep or as a bar, from a vertex buffer of its own. Points
 * are worked out in alpha space, where (0,0) is the sprite's bottom left and (1,1) its top right,
 * and setVertex maps them onto the sprite's quad. A changed percentage rebuilds the buffer through
 * updateProgress; draw only submits what is there. Setting a new sprite, type or direction drops
 * the buffer, and midpoint and change rate are read only during a rebuild, so these belong before
 * the setPercentage call that should show them.
 */
#include "engine/render/CCProgressTimer.h"

#include <cfloat>
#include <cstdlib>

#include "engine/foundation/CCPointExtension.h"
#include "engine/foundation/CreateInitialised.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCSprite.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCDirector.h"

namespace stage2d {

namespace {
// Bits of the four boundary corners of alpha space, clockwise from the top right (reversed: the other way).
const char kProgressTextureCoords = 0x4b;
const int kProgressTextureCoordsCount = 4;
}  // namespace

CCProgressTimer* CCProgressTimer::create(CCSprite* sprite) {
    return createInitialised<CCProgressTimer>([sprite](CCProgressTimer* t) { return t->initWithSprite(sprite); });
}

CCProgressTimer::~CCProgressTimer() {
    freeVertexData();
    if (m_pSprite != nullptr) {
        m_pSprite->release();
    }
}

bool CCProgressTimer::initWithSprite(CCSprite* sprite) {
    setPercentage(0.0f);
    freeVertexData();
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_eType = kCCProgressTimerTypeRadial;
    m_bReverseDirection = false;
    setMidpoint(CCPoint(0.5f, 0.5f));
    setBarChangeRate(CCPoint(1, 1));
    setSprite(sprite);
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

// Pointer and count are reset together, since a null pointer is what tells draw to skip and the
// update methods to allocate.
void CCProgressTimer::freeVertexData() {
    free(m_pVertexData);
    m_pVertexData = nullptr;
    m_nVertexDataCount = 0;
}

// Overwrites the pointer without freeing it, so callers make sure it is null first. On failure the
// count stays 0, matching the null pointer.
bool CCProgressTimer::allocateVertexData(int count) {
    m_pVertexData = static_cast<ccV2F_C4B_T2F*>(calloc(static_cast<size_t>(count), sizeof(ccV2F_C4B_T2F)));
    m_nVertexDataCount = m_pVertexData != nullptr ? count : 0;
    return m_pVertexData != nullptr;
}

void CCProgressTimer::setPercentage(float percentage) {
    // Setting the current value again does nothing, even if a setter has dropped the vertices in
    // between.
    if (m_fPercentage != percentage) {
        m_fPercentage = clampf(percentage, 0, 100);
        updateProgress();
        CCDirector::requestRedraw();
    }
}

void CCProgressTimer::setSprite(CCSprite* sprite) {
    if (m_pSprite == sprite) {
        return;
    }
    // The new sprite is retained before the old one is released, in case the old one holds the
    // last other reference to it.
    if (sprite != nullptr) {
        sprite->retain();
    }
    if (m_pSprite != nullptr) {
        m_pSprite->release();
    }
    m_pSprite = sprite;
    if (sprite != nullptr) {
        setContentSize(sprite->getContentSize());
    }
    // The old vertices were computed from the previous sprite's quad. With a null sprite the
    // content size stays as it was.
    freeVertexData();
}

void CCProgressTimer::setType(CCProgressTimerType type) {
    if (type != m_eType) {
        // The buffer must go because updateBar checks only for null, not for the count: a radial
        // buffer may hold 3 vertices, while a bar writes at least 4.
        freeVertexData();
        m_eType = type;
        CCDirector::requestRedraw();
    }
}

void CCProgressTimer::setReverseProgress(bool reverse) {
    if (m_bReverseDirection != reverse) {
        m_bReverseDirection = reverse;
        // A forward bar has 4 vertices and a reversed one 8, so keeping the buffer would let
        // updateBar write past its end.
        freeVertexData();
        CCDirector::requestRedraw();
    }
}

void CCProgressTimer::setMidpoint(CCPoint midpoint) {
    m_tMidpoint = ccpClamp(midpoint, CCPointZero, CCPoint(1, 1));
    CCDirector::requestRedraw();
}

void CCProgressTimer::setBarChangeRate(CCPoint rate) {
    m_tBarChangeRate = rate;
    CCDirector::requestRedraw();
}

ccTex2F CCProgressTimer::textureCoordFromAlphaPoint(CCPoint alpha) {
    if (m_pSprite == nullptr) {
        return tex2(0, 0);
    }
    const ccV3F_C4B_T2F_Quad quad = m_pSprite->getQuad();
    const CCPoint min(quad.bl.texCoords.u, quad.bl.texCoords.v);
    const CCPoint max(quad.tr.texCoords.u, quad.tr.texCoords.v);
    // A rotated texture rectangle lies on its side in the texture, so the sprite's horizontal axis
    // runs along the texture's v and its vertical axis along u.
    if (m_pSprite->isTextureRectRotated()) {
        std::swap(alpha.x, alpha.y);
    }
    return tex2(min.x * (1.f - alpha.x) + max.x * alpha.x, min.y * (1.f - alpha.y) + max.y * alpha.y);
}

ccVertex2F CCProgressTimer::vertexFromAlphaPoint(CCPoint alpha) {
    if (m_pSprite == nullptr) {
        return ccVertex2F{0, 0};
    }
    const ccV3F_C4B_T2F_Quad quad = m_pSprite->getQuad();
    const CCPoint min(quad.bl.vertices.x, quad.bl.vertices.y);
    const CCPoint max(quad.tr.vertices.x, quad.tr.vertices.y);
    // Interpolates between the bottom left and top right corners: with x from 0 to 80, an alpha of
    // 0.25 gives 20.
    return ccVertex2F{min.x * (1.f - alpha.x) + max.x * alpha.x, min.y * (1.f - alpha.y) + max.y * alpha.y};
}

// Unpacks two bits per corner, x from the higher and y from the lower one. Forward, indices 0 to 3
// give (1,1), (1,0), (0,0), (0,1); reversed, the pairs are read from the top end and give (0,1),
// (0,0), (1,0), (1,1).
CCPoint CCProgressTimer::boundaryTexCoord(char index) {
    if (index < kProgressTextureCoordsCount) {
        if (m_bReverseDirection) {
            return CCPoint(static_cast<float>((kProgressTextureCoords >> (7 - (index << 1))) & 1),
                           static_cast<float>((kProgressTextureCoords >> (7 - ((index << 1) + 1))) & 1));
        }
        return CCPoint(static_cast<float>((kProgressTextureCoords >> ((index << 1) + 1)) & 1),
                       static_cast<float>((kProgressTextureCoords >> (index << 1)) & 1));
    }
    return CCPointZero;
}

void CCProgressTimer::setVertex(int index, CCPoint alpha) {
    m_pVertexData[index].texCoords = textureCoordFromAlphaPoint(alpha);
    m_pVertexData[index].vertices = vertexFromAlphaPoint(alpha);
}

void CCProgressTimer::updateColor() {
    if (m_pSprite == nullptr || m_pVertexData == nullptr) {
        return;
    }
    // One corner's colour is used for all vertices, so a gradient across the sprite's corners is
    // not carried over.
    const ccColor4B color = m_pSprite->getQuad().tl.colors;
    for (int i = 0; i < m_nVertexDataCount; ++i) {
        m_pVertexData[i].colors = color;
    }
}

void CCProgressTimer::updateProgress() {
    if (m_eType == kCCProgressTimerTypeRadial) {
        updateRadial();
    } else {
        updateBar();
    }
}

void CCProgressTimer::updateRadial() {
    if (m_pSprite == nullptr) {
        return;
    }
    const float alpha = m_fPercentage / 100.f;
    // Positive angles turn counter-clockwise, so the forward sweep uses the remainder: at 25% the
    // hand turns 270 degrees that way and points right.
    const float angle = 6.2831855f * (m_bReverseDirection ? alpha : 1.0f - alpha);
    const CCPoint topMid(m_tMidpoint.x, 1.f);
    const CCPoint percentagePt = ccpRotateByAngle(topMid, m_tMidpoint, angle);

    int index = 0;
    CCPoint hit;
    // At 0% and 100% the hand points straight up alike, so the two are told apart here: index 0
    // gives a fan without area, index 4 one around all four corners.
    if (alpha == 0.f) {
        hit = topMid;
        index = 0;
    } else if (alpha == 1.f) {
        hit = topMid;
        index = 4;
    } else {
        float min_t = FLT_MAX;
        // Finds the edge the hand hits; index becomes the number of corners already passed. The
        // top edge is tried twice, as the half where the sweep starts (0) and the half where it
        // ends (4). At 25% from the centre the right edge is hit at (1, 0.5) with index 1.
        for (int i = 0; i <= kProgressTextureCoordsCount; ++i) {
            const int pIndex = (i + (kProgressTextureCoordsCount - 1)) % kProgressTextureCoordsCount;
            CCPoint edgeA = boundaryTexCoord(static_cast<char>(i % kProgressTextureCoordsCount));
            CCPoint edgeB = boundaryTexCoord(static_cast<char>(pIndex));
            if (i == 0) {
                edgeB = ccpLerp(edgeA, edgeB, 1 - m_tMidpoint.x);
            } else if (i == 4) {
                edgeA = ccpLerp(edgeA, edgeB, 1 - m_tMidpoint.x);
            }
            float s = 0;
            float t = 0;
            if (ccpLineIntersect(edgeA, edgeB, m_tMidpoint, percentagePt, &s, &t)) {
                // The intersection treats edges as endless lines, and both top halves lie on the
                // same one, so only s tells which half was hit.
                if ((i == 0 || i == 4) && !(0.f <= s && s <= 1.f)) {
                    continue;
                }
                // A negative t lies behind the hand; the smallest remaining one is the nearest
                // edge, where the hand leaves the sprite.
                if (t >= 0.f && t < min_t) {
                    min_t = t;
                    index = i;
                }
            }
        }
        hit = ccpAdd(m_tMidpoint, ccpMult(ccpSub(percentagePt, m_tMidpoint), min_t));
    }

    // Midpoint, top point and hit point plus the corners passed, so 3 to 7 vertices.
    const int count = index + 3;
    if (m_nVertexDataCount != count) {
        freeVertexData();
    }
    // Every vertex is written on each rebuild: with an unchanged count the midpoint may still have moved.
    if (m_pVertexData == nullptr && !allocateVertexData(count)) {
        return;
    }
    setVertex(0, m_tMidpoint);
    setVertex(1, topMid);
    for (int i = 0; i < index; ++i) {
        setVertex(i + 2, boundaryTexCoord(static_cast<char>(i)));
    }
    setVertex(m_nVertexDataCount - 1, hit);
    updateColor();
}

void CCProgressTimer::updateBar() {
    if (m_pSprite == nullptr) {
        return;
    }
    const float alpha = m_fPercentage / 100.0f;
    // Half the bar's size on each axis. A rate of 0 keeps the full extent, a rate of 1 follows the
    // percentage.
    const CCPoint alphaOffset = ccpMult(CCPoint(1.0f * (1.0f - m_tBarChangeRate.x) + alpha * m_tBarChangeRate.x,
                                                1.0f * (1.0f - m_tBarChangeRate.y) + alpha * m_tBarChangeRate.y),
                                        0.5f);
    CCPoint min = ccpSub(m_tMidpoint, alphaOffset);
    CCPoint max = ccpAdd(m_tMidpoint, alphaOffset);
    // A bar reaching over an edge is shifted back inside with its size kept. Midpoint (0,0), rate
    // (1,0) and 25% give x from -0.125 to 0.125, shifted to 0 to 0.25, and y from -0.5 to 0.5,
    // shifted to 0 to 1.
    if (min.x < 0.f) {
        max.x += -min.x;
        min.x = 0.f;
    }
    if (max.x > 1.f) {
        min.x -= max.x - 1.f;
        max.x = 1.f;
    }
    if (min.y < 0.f) {
        max.y += -min.y;
        min.y = 0.f;
    }
    if (max.y > 1.f) {
        min.y -= max.y - 1.f;
        max.y = 1.f;
    }
    if (!m_bReverseDirection) {
        if (m_pVertexData == nullptr && !allocateVertexData(4)) {
            return;
        }
        setVertex(0, CCPoint(min.x, max.y));
        setVertex(1, CCPoint(min.x, min.y));
        setVertex(2, CCPoint(max.x, max.y));
        setVertex(3, CCPoint(max.x, min.y));
    } else {
        if (m_pVertexData == nullptr) {
            if (!allocateVertexData(8)) {
                return;
            }
            // The outer columns stay at the sprite's left and right edges, so they are written
            // only on allocation; a new sprite drops the buffer and brings them here again.
            setVertex(0, CCPoint(0, 1));
            setVertex(1, CCPoint(0, 0));
            setVertex(6, CCPoint(1, 1));
            setVertex(7, CCPoint(1, 0));
        }
        // The inner columns bound the gap between the two strips: a horizontal bar spanning 0 to
        // 0.25 leaves 0.25 to 1 drawn.
        setVertex(2, CCPoint(min.x, max.y));
        setVertex(3, CCPoint(min.x, min.y));
        setVertex(4, CCPoint(max.x, max.y));
        setVertex(5, CCPoint(max.x, min.y));
    }
    updateColor();
}

void CCProgressTimer::draw() {
    if (m_pVertexData == nullptr || m_pSprite == nullptr) {
        return;
    }
    ccGLEnable(m_eGLServerState);
    CCGLProgram* program = getShaderProgram();
    program->use();
    program->setUniformsForBuiltins();
    // Blending and texture come from the wrapped sprite, not from the timer node.
    const ccBlendFunc blend = m_pSprite->getBlendFunc();
    ccGLBlendFunc(blend.src, blend.dst);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    CCTexture2D* texture = m_pSprite->getTexture();
    ccGLBindTexture2D(texture != nullptr ? texture->getName() : 0);
    const GLsizei stride = sizeof(ccV2F_C4B_T2F);
    const unsigned char* base = reinterpret_cast<const unsigned char*>(m_pVertexData);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV2F_C4B_T2F, vertices));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV2F_C4B_T2F, texCoords));
    // GL_TRUE scales the colour bytes from 0..255 to 0..1 for the shader.
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(ccV2F_C4B_T2F, colors));
    if (m_eType == kCCProgressTimerTypeRadial) {
        glDrawArrays(GL_TRIANGLE_FAN, 0, m_nVertexDataCount);
    } else if (!m_bReverseDirection) {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, m_nVertexDataCount);
    } else {
        // Two separate calls keep the strip from joining vertices 3 and 4 across the gap, hence
        // the extra count.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, m_nVertexDataCount / 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 4, m_nVertexDataCount / 2);
        ++g_uNumberOfDraws;
    }
    ++g_uNumberOfDraws;
}

}  // namespace stage2d
