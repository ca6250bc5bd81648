/*
 * Draws a rectangle of a texture as one quad, either by itself or as a slot in a batch node's
 * atlas. Texture, rectangle, flips and trim offset are turned into the quad's corners and texture
 * coordinates, and displayed colour and opacity into its vertex colours. A sprite on its own keeps
 * corners in its own space and draws them under the node matrix. A batched sprite marks itself
 * dirty when it changes, and updateTransform() later writes corners in the batch's space into the
 * atlas. The batch node pointer therefore decides which path most changes take.
 */
#include "engine/render/CCSprite.h"

#include "engine/foundation/CreateInitialised.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCAnimation.h"
#include "engine/render/CCAnimationCache.h"
#include "engine/render/CCSpriteBatchNode.h"
#include "engine/render/CCSpriteFrame.h"
#include "engine/render/CCSpriteFrameCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureAtlas.h"
#include "engine/render/CCTextureCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCDirector.h"

namespace stage2d {

CCSprite* CCSprite::create() {
    return createInitialised<CCSprite>([](CCSprite* sprite) { return sprite->init(); });
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* texture) {
    return createInitialised<CCSprite>([texture](CCSprite* sprite) { return sprite->initWithTexture(texture); });
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* texture, const CCRect& rect) {
    return createInitialised<CCSprite>(
        [texture, &rect](CCSprite* sprite) { return sprite->initWithTexture(texture, rect); });
}

CCSprite* CCSprite::create(const char* file) {
    return createInitialised<CCSprite>([file](CCSprite* sprite) { return sprite->initWithFile(file); });
}

CCSprite* CCSprite::create(const char* file, const CCRect& rect) {
    return createInitialised<CCSprite>([file, &rect](CCSprite* sprite) { return sprite->initWithFile(file, rect); });
}

// A missing frame gives no sprite at all, which also covers a name for which the frame cache
// returns null in createWithSpriteFrameName().
CCSprite* CCSprite::createWithSpriteFrame(CCSpriteFrame* frame) {
    if (frame == nullptr) {
        return nullptr;
    }
    return createInitialised<CCSprite>([frame](CCSprite* sprite) { return sprite->initWithSpriteFrame(frame); });
}

CCSprite* CCSprite::createWithSpriteFrameName(const char* frameName) {
    return createWithSpriteFrame(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frameName));
}

CCSprite::CCSprite() : m_transformToBatch(CCAffineTransformMakeIdentity()) {}

// Only the texture is a counted reference here; setBatchNode() stores the batch node without
// retaining it.
CCSprite::~CCSprite() {
    if (m_pobTexture != nullptr) {
        m_pobTexture->release();
    }
}

bool CCSprite::init() { return initWithTexture(nullptr, CCRectZero, false); }

// Covers the whole texture, in points. A null texture leaves the rectangle empty.
bool CCSprite::initWithTexture(CCTexture2D* texture) {
    CCRect rect;
    if (texture != nullptr) {
        rect.size = texture->getContentSize();
    }
    return initWithTexture(texture, rect);
}

bool CCSprite::initWithTexture(CCTexture2D* texture, const CCRect& rect) {
    return initWithTexture(texture, rect, false);
}

bool CCSprite::initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated) {
    if (!CCNodeRGBA::init()) {
        return false;
    }
    // Cleared before anything else, because setTexture() ignores batched sprites and the setters
    // below would mark a batched one dirty.
    m_pobBatchNode = nullptr;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    m_bRecursiveDirty = false;
    setDirty(false);
    m_bOpacityModifyRGB = true;
    m_sBlendFunc = kCCBlendFuncPremultiplied;
    m_bFlipY = false;
    m_bFlipX = false;
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_obOffsetPosition = CCPointZero;
    m_bHasChildren = false;

    // Starts from a zeroed quad, because setTextureCoords() leaves the coordinates alone when
    // there is no texture.
    m_sQuad = ccV3F_C4B_T2F_Quad{};
    const ccColor4B white = {255, 255, 255, 255};
    m_sQuad.bl.colors = white;
    m_sQuad.br.colors = white;
    m_sQuad.tl.colors = white;
    m_sQuad.tr.colors = white;

    // The texture goes first, since the coordinates are divided by its size. A new texture also
    // replaces the premultiplied defaults above with what its alpha flag asks for; for a sprite
    // that has no texture and gets null, setTexture() returns early and the defaults stay.
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    // Marks the sprite as outside an atlas and computes its corners in its own space.
    setBatchNode(nullptr);
    return true;
}

bool CCSprite::initWithSpriteFrame(CCSpriteFrame* frame) {
    if (frame == nullptr) {
        return false;
    }
    // This first step treats the frame as unrotated and untrimmed. setDisplayFrame() then applies
    // its rotation, offset and original size.
    const bool done = initWithTexture(frame->getTexture(), frame->getRect());
    setDisplayFrame(frame);
    return done;
}

bool CCSprite::initWithSpriteFrameName(const char* frameName) {
    return initWithSpriteFrame(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frameName));
}

// Fails before any initialisation when the texture cache returns no texture for the file.
bool CCSprite::initWithFile(const char* file) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(file);
    return texture != nullptr && initWithTexture(texture);
}

bool CCSprite::initWithFile(const char* file, const CCRect& rect) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(file);
    return texture != nullptr && initWithTexture(texture, rect);
}

// ---- display frames ----

void CCSprite::setDisplayFrame(CCSpriteFrame* frame) {
    if (frame == nullptr) {
        return;
    }
    // Stored before setTextureRect(), which reads it to place the trimmed rectangle inside the
    // full size.
    m_obUnflippedOffsetPositionFromCenter = frame->getOffset();
    CCTexture2D* texture = frame->getTexture();
    if (texture != m_pobTexture) {
        setTexture(texture);
    }
    m_bRectRotated = frame->isRotated();
    setTextureRect(frame->getRect(), m_bRectRotated, frame->getOriginalSize());
}

bool CCSprite::isFrameDisplayed(CCSpriteFrame* frame) {
    if (frame == nullptr) {
        return false;
    }
    // Textures are compared by GL name, with 0 standing for none, so two texture objects sharing a
    // name would match. The offset compared is the unflipped one, so flipping the sprite does not
    // change the answer.
    CCTexture2D* texture = frame->getTexture();
    const GLuint frameName = texture != nullptr ? texture->getName() : 0;
    const GLuint ownName = m_pobTexture != nullptr ? m_pobTexture->getName() : 0;
    return frame->getRect().equals(m_obRect) && frameName == ownName &&
           frame->getOffset().equals(m_obUnflippedOffsetPositionFromCenter);
}

// Builds a new frame from the current state. The sprite keeps its geometry in points and the frame
// is given pixels, hence the conversions.
CCSpriteFrame* CCSprite::displayFrame() {
    return CCSpriteFrame::createWithTexture(m_pobTexture, ccRectPointsToPixels(m_obRect), m_bRectRotated,
                                            ccPointPointsToPixels(m_obUnflippedOffsetPositionFromCenter),
                                            ccSizePointsToPixels(getContentSize()));
}

void CCSprite::setDisplayFrameWithAnimationName(const char* animationName, int frameIndex) {
    CCAnimation* animation = CCAnimationCache::sharedAnimationCache()->animationByName(animationName);
    // The negative test has to come before the cast, which would turn -1 into a huge unsigned
    // number.
    if (animation == nullptr || frameIndex < 0 ||
        static_cast<unsigned int>(frameIndex) >= animation->getFrames()->count()) {
        return;
    }
    CCAnimationFrame* frame = static_cast<CCAnimationFrame*>(animation->getFrames()->objectAtIndex(frameIndex));
    setDisplayFrame(frame->getSpriteFrame());
}

// ---- texture and blending ----

void CCSprite::setTexture(CCTexture2D* texture) {
    // A batched sprite draws from its batch node's texture.
    if (m_pobBatchNode != nullptr || texture == m_pobTexture) {
        return;
    }
    if (texture != nullptr) {
        texture->retain();
    }
    if (m_pobTexture != nullptr) {
        m_pobTexture->release();
    }
    m_pobTexture = texture;
    // Replaces a blend function set by the caller, so setBlendFunc() has to follow a change of
    // texture to last.
    updateBlendFunc();
    CCDirector::requestRedraw();
}

// Keeps the blend function and the colour treatment in step: premultiplied texels need vertex
// colours already multiplied by opacity, straight ones need them unmultiplied. A missing texture
// counts as straight.
void CCSprite::updateBlendFunc() {
    if (m_pobTexture == nullptr || !m_pobTexture->hasPremultipliedAlpha()) {
        m_sBlendFunc = kCCBlendFuncStraightAlpha;
        setOpacityModifyRGB(false);
    } else {
        m_sBlendFunc = kCCBlendFuncPremultiplied;
        setOpacityModifyRGB(true);
    }
}

// ---- geometry ----

void CCSprite::setTextureRect(const CCRect& rect) { setTextureRect(rect, false, rect.size); }

void CCSprite::setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize) {
    // Set before setTextureCoords(), which chooses its corner layout by this flag.
    m_bRectRotated = rotated;
    CCDirector::requestRedraw();
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    CCPoint relativeOffset = m_obUnflippedOffsetPositionFromCenter;
    if (m_bFlipX) {
        relativeOffset.x = -relativeOffset.x;
    }
    if (m_bFlipY) {
        relativeOffset.y = -relativeOffset.y;
    }
    const CCSize& size = getContentSize();
    // Centres the trimmed rectangle in the full size and then shifts it by the offset. For a size
    // of 100 x 80, a rectangle of 60 x 40 and an offset of (5, -10), the lower left corner is at 5
    // + 20 = 25 and -10 + 20 = 10. Flipped in x, it is at -5 + 20 = 15.
    m_obOffsetPosition.x = relativeOffset.x + (size.width - m_obRect.size.width) / 2;
    m_obOffsetPosition.y = relativeOffset.y + (size.height - m_obRect.size.height) / 2;

    // A batched quad holds corners in the batch's space, so they are left for updateTransform() to
    // compute.
    if (m_pobBatchNode != nullptr) {
        setDirty(true);
        return;
    }
    setSelfRenderedVertices();
}

// Corners in the node's own space, with z at 0 because the node matrix supplies the rest. An
// offset of (25, 10) and a 60 x 40 rectangle span 25 to 85 in x and 10 to 50 in y.
void CCSprite::setSelfRenderedVertices() {
    const float x1 = m_obOffsetPosition.x;
    const float y1 = m_obOffsetPosition.y;
    const float x2 = x1 + m_obRect.size.width;
    const float y2 = y1 + m_obRect.size.height;
    m_sQuad.bl.vertices = vertex3(x1, y1, 0);
    m_sQuad.br.vertices = vertex3(x2, y1, 0);
    m_sQuad.tl.vertices = vertex3(x1, y2, 0);
    m_sQuad.tr.vertices = vertex3(x2, y2, 0);
}

void CCSprite::setTextureCoords(CCRect rect) {
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    // The rectangle comes in points and the texture's size is in pixels, so it is scaled before
    // the division.
    rect = CCRect(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale, rect.size.height * scale);

    CCTexture2D* texture = m_pobBatchNode != nullptr && m_pobTextureAtlas != nullptr
                               ? m_pobTextureAtlas->getTexture()
                               : m_pobTexture;
    if (texture == nullptr) {
        return;
    }
    const float atlasWidth = static_cast<float>(texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(texture->getPixelsHigh());

    // A rotated image lies on its side in the texture, its height running across and its width
    // down. A 60 x 40 rectangle at the origin of a 256 x 128 texture covers 40 / 256 across and 60
    // / 128 down. Moving along the sprite's x therefore changes the vertical coordinate, which is
    // why flipX swaps top and bottom here.
    if (m_bRectRotated) {
        float left = rect.origin.x / atlasWidth;
        float right = (rect.origin.x + rect.size.height) / atlasWidth;
        float top = rect.origin.y / atlasHeight;
        float bottom = (rect.origin.y + rect.size.width) / atlasHeight;
        if (m_bFlipX) {
            std::swap(top, bottom);
        }
        if (m_bFlipY) {
            std::swap(left, right);
        }
        m_sQuad.bl.texCoords = tex2(left, top);
        m_sQuad.br.texCoords = tex2(left, bottom);
        m_sQuad.tl.texCoords = tex2(right, top);
        m_sQuad.tr.texCoords = tex2(right, bottom);
    } else {
        float left = rect.origin.x / atlasWidth;
        float right = (rect.origin.x + rect.size.width) / atlasWidth;
        float top = rect.origin.y / atlasHeight;
        float bottom = (rect.origin.y + rect.size.height) / atlasHeight;
        if (m_bFlipX) {
            std::swap(left, right);
        }
        if (m_bFlipY) {
            std::swap(top, bottom);
        }
        // Texture row 0 is the top of the image, so the lower corners take the larger vertical
        // coordinate.
        m_sQuad.bl.texCoords = tex2(left, bottom);
        m_sQuad.br.texCoords = tex2(right, bottom);
        m_sQuad.tl.texCoords = tex2(left, top);
        m_sQuad.tr.texCoords = tex2(right, top);
    }
}

// Runs the whole rectangle update again, because a flip mirrors the trim offset as well as the
// texture coordinates. Setting the current value costs nothing.
void CCSprite::setFlipX(bool flipX) {
    if (m_bFlipX != flipX) {
        m_bFlipX = flipX;
        setTextureRect(m_obRect, m_bRectRotated, getContentSize());
    }
}

void CCSprite::setFlipY(bool flipY) {
    if (m_bFlipY != flipY) {
        m_bFlipY = flipY;
        setTextureRect(m_obRect, m_bRectRotated, getContentSize());
    }
}

// ---- batch mode ----

void CCSprite::setBatchNode(CCSpriteBatchNode* batchNode) {
    m_pobBatchNode = batchNode;
    if (batchNode == nullptr) {
        // Leaving a batch forgets the slot and the atlas, and recomputes the corners, which until
        // now were in the batch's space.
        m_uAtlasIndex = kSpriteIndexNotInAtlas;
        setTextureAtlas(nullptr);
        m_bRecursiveDirty = false;
        setDirty(false);
        setSelfRenderedVertices();
    } else {
        m_transformToBatch = CCAffineTransformMakeIdentity();
        setTextureAtlas(batchNode->getTextureAtlas());
    }
}

// Brings a batched sprite's atlas slot up to date, doing the work only when it is dirty. A parent
// sprite has to be updated before its children, since they read its m_transformToBatch and
// m_bShouldBeHidden.
void CCSprite::updateTransform() {
    if (isDirty()) {
        CCSprite* parentSprite = nullptr;
        CCNode* parent = getParent();
        const bool parentIsBatch =
            parent == nullptr || static_cast<void*>(parent) == static_cast<void*>(m_pobBatchNode);
        if (!parentIsBatch) {
            parentSprite = dynamic_cast<CCSprite*>(parent);
        }
        // A hidden sprite keeps its atlas slot, so all four corners are put on one point and cover
        // no area. Children see the flag and collapse as well.
        if (!isVisible() || (parentSprite != nullptr && parentSprite->m_bShouldBeHidden)) {
            m_sQuad.br.vertices = m_sQuad.tl.vertices = m_sQuad.tr.vertices = m_sQuad.bl.vertices =
                vertex3(0, 0, 0);
            m_bShouldBeHidden = true;
        } else {
            m_bShouldBeHidden = false;
            // Directly under the batch the node's own transform is enough. Below another sprite it
            // is joined to the parent's, which already leads to the batch.
            if (parentIsBatch || parentSprite == nullptr) {
                m_transformToBatch = nodeToParentTransform();
            } else {
                m_transformToBatch =
                    CCAffineTransformConcat(nodeToParentTransform(), parentSprite->m_transformToBatch);
            }
            const float x1 = m_obOffsetPosition.x;
            const float y1 = m_obOffsetPosition.y;
            const float x2 = x1 + m_obRect.size.width;
            const float y2 = y1 + m_obRect.size.height;
            // Applies x' = a*x + c*y + tx and y' = b*x + d*y + ty to each corner; sr2 holds -c,
            // hence the minus signs. For a quarter turn with a = 0, b = 1, c = -1, d = 0 and a
            // shift of (100, 50), corner (10, 0) goes to (100, 60) and corner (0, 10) to (90, 50).
            const float x = m_transformToBatch.tx;
            const float y = m_transformToBatch.ty;
            const float cr = m_transformToBatch.a;
            const float sr = m_transformToBatch.b;
            const float cr2 = m_transformToBatch.d;
            const float sr2 = -m_transformToBatch.c;
            const float z = getVertexZ();
            m_sQuad.bl.vertices = vertex3(x1 * cr - y1 * sr2 + x, x1 * sr + y1 * cr2 + y, z);
            m_sQuad.br.vertices = vertex3(x2 * cr - y1 * sr2 + x, x2 * sr + y1 * cr2 + y, z);
            m_sQuad.tr.vertices = vertex3(x2 * cr - y2 * sr2 + x, x2 * sr + y2 * cr2 + y, z);
            m_sQuad.tl.vertices = vertex3(x1 * cr - y2 * sr2 + x, x1 * sr + y2 * cr2 + y, z);
        }
        if (m_pobTextureAtlas != nullptr) {
            m_pobTextureAtlas->updateQuad(&m_sQuad, m_uAtlasIndex);
        }
        // Cleared once the quad is written, so that the next change can mark the sprite again;
        // markBatchedDirty() ignores one that still has its recursive flag set.
        m_bRecursiveDirty = false;
        setDirty(false);
    }
    // Comes last, so children updated through the base class find this sprite's new transform.
    CCNode::updateTransform();
}

// ---- drawing ----

void CCSprite::draw() {
    ccGLEnable(m_eGLServerState);
    CCGLProgram* program = getShaderProgram();
    program->use();
    program->setUniformsForBuiltins();
    ccGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    ccGLBindTexture2D(m_pobTexture != nullptr ? m_pobTexture->getName() : 0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    drawQuad();
}

void CCSprite::drawQuad() {
    const GLsizei stride = sizeof(ccV3F_C4B_T2F);
    // GL gets addresses inside this object, not offsets, so no vertex buffer may be bound to
    // GL_ARRAY_BUFFER. The quad's four vertices must lie one after another in strip order.
    const unsigned char* base = reinterpret_cast<const unsigned char*>(&m_sQuad);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, vertices));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, texCoords));
    // GL_TRUE maps the colour bytes 0 to 255 onto 0 to 1 for the shader.
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(ccV3F_C4B_T2F, colors));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++g_uNumberOfDraws;
}

// ---- colour and opacity ----

void CCSprite::updateColor() {
    CCDirector::requestRedraw();
    const ccColor3B color = getDisplayedColor();
    const GLubyte opacity = getDisplayedOpacity();
    ccColor4B color4 = {color.r, color.g, color.b, opacity};
    // Multiplies the colour by opacity and cuts off fractions: (200, 100, 0) at opacity 128
    // becomes (100, 50, 0) with alpha 128.
    if (m_bOpacityModifyRGB) {
        const float factor = opacity / 255.0f;
        color4.r = static_cast<GLubyte>(color4.r * factor);
        color4.g = static_cast<GLubyte>(color4.g * factor);
        color4.b = static_cast<GLubyte>(color4.b * factor);
    }
    m_sQuad.bl.colors = color4;
    m_sQuad.br.colors = color4;
    m_sQuad.tl.colors = color4;
    m_sQuad.tr.colors = color4;

    if (m_pobBatchNode != nullptr) {
        // Colour does not depend on the transform, so a sprite with a slot writes its quad at
        // once. One without a slot is marked dirty instead.
        if (m_uAtlasIndex != kSpriteIndexNotInAtlas) {
            m_pobTextureAtlas->updateQuad(&m_sQuad, m_uAtlasIndex);
        } else {
            setDirty(true);
        }
    }
}

// The base class works out the displayed opacity first, because updateColor() reads that value and
// not the argument. The other opacity and colour setters below keep the same order.
void CCSprite::setOpacity(GLubyte opacity) {
    CCNodeRGBA::setOpacity(opacity);
    updateColor();
}

void CCSprite::updateDisplayedOpacity(GLubyte parentOpacity) {
    CCNodeRGBA::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

void CCSprite::setColor(const ccColor3B& color) {
    CCNodeRGBA::setColor(color);
    updateColor();
}

void CCSprite::updateDisplayedColor(const ccColor3B& parentColor) {
    CCNodeRGBA::updateDisplayedColor(parentColor);
    updateColor();
}

void CCSprite::setBlendFunc(ccBlendFunc blendFunc) {
    m_sBlendFunc = blendFunc;
    CCDirector::requestRedraw();
}

// Recolours the quad only on a real change, since the stored vertex colours hold the result of the
// old setting.
void CCSprite::setOpacityModifyRGB(bool modify) {
    if (m_bOpacityModifyRGB != modify) {
        m_bOpacityModifyRGB = modify;
        updateColor();
    }
}

bool CCSprite::isOpacityModifyRGB() { return m_bOpacityModifyRGB; }

// ---- transform setters: a batched sprite recomputes its quad at the next batch draw ----

void CCSprite::markBatchedDirty() {
    // Children's corners include this sprite's transform, so they are marked along with it. The
    // recursive flag stops repeats: of ten moves between two updates, only the first walks the
    // children.
    if (m_pobBatchNode != nullptr && !m_bRecursiveDirty) {
        m_bRecursiveDirty = true;
        setDirty(true);
        if (m_bHasChildren) {
            setDirtyRecursively(true);
        }
    }
}

void CCSprite::setDirtyRecursively(bool value) {
    m_bRecursiveDirty = value;
    setDirty(value);
    if (m_bHasChildren && getChildren() != nullptr) {
        CCArray* children = getChildren();
        for (unsigned int i = 0; i < children->count(); ++i) {
            // Children that are not sprites have no quad to recompute and are passed over.
            CCSprite* child = dynamic_cast<CCSprite*>(children->objectAtIndex(i));
            if (child != nullptr) {
                child->setDirtyRecursively(true);
            }
        }
    }
}

void CCSprite::setReorderChildDirtyRecursively() {
    // An already marked sprite ends the climb, which keeps repeated calls cheap. Ancestors have to
    // be marked too, because sortAllChildren() returns at once on an unmarked sprite and would not
    // reach a change further down.
    if (m_bReorderChildDirty) {
        return;
    }
    m_bReorderChildDirty = true;
    CCNode* node = getParent();
    while (node != nullptr && static_cast<void*>(node) != static_cast<void*>(m_pobBatchNode)) {
        CCSprite* sprite = dynamic_cast<CCSprite*>(node);
        if (sprite == nullptr) {
            break;
        }
        sprite->setReorderChildDirtyRecursively();
        node = node->getParent();
    }
}

// This setter and those below store the value in the base class first and then mark the sprite;
// the marking does nothing outside a batch.
void CCSprite::setVertexZ(float vertexZ) {
    CCNode::setVertexZ(vertexZ);
    markBatchedDirty();
}

void CCSprite::setScaleX(float scaleX) {
    CCNode::setScaleX(scaleX);
    markBatchedDirty();
}

void CCSprite::setScaleY(float scaleY) {
    CCNode::setScaleY(scaleY);
    markBatchedDirty();
}

void CCSprite::setScale(float scale) {
    CCNode::setScale(scale);
    markBatchedDirty();
}

void CCSprite::setPosition(const CCPoint& position) {
    CCNode::setPosition(position);
    markBatchedDirty();
}

void CCSprite::setSkewX(float sx) {
    CCNode::setSkewX(sx);
    markBatchedDirty();
}

void CCSprite::setSkewY(float sy) {
    CCNode::setSkewY(sy);
    markBatchedDirty();
}

void CCSprite::setAnchorPoint(const CCPoint& anchor) {
    CCNode::setAnchorPoint(anchor);
    markBatchedDirty();
}

// In a batch, visibility works through the corners: updateTransform() collapses the quad of a
// hidden sprite.
void CCSprite::setVisible(bool visible) {
    CCNode::setVisible(visible);
    markBatchedDirty();
}

void CCSprite::setRotation(float rotation) {
    CCNode::setRotation(rotation);
    markBatchedDirty();
}

void CCSprite::setRotationX(float rotationX) {
    CCNode::setRotationX(rotationX);
    markBatchedDirty();
}

void CCSprite::setRotationY(float rotationY) {
    CCNode::setRotationY(rotationY);
    markBatchedDirty();
}

void CCSprite::ignoreAnchorPointForPosition(bool value) { CCNode::ignoreAnchorPointForPosition(value); }

// ---- children ----

void CCSprite::addChild(CCNode* child) { CCNode::addChild(child); }

void CCSprite::addChild(CCNode* child, int zOrder) { CCNode::addChild(child, zOrder); }

void CCSprite::addChild(CCNode* child, int zOrder, int tag) {
    if (child == nullptr || child->getParent() != nullptr) {
        CCNode::addChild(child, zOrder, tag);  // refused there, before any batch bookkeeping here
        return;
    }
    if (m_pobBatchNode != nullptr) {
        CCSprite* childSprite = dynamic_cast<CCSprite*>(child);
        // A batch draws only sprites of its own texture; anything else would never be drawn.
        if (!m_pobBatchNode->acceptsChild(childSprite)) {
            return;
        }
        m_pobBatchNode->appendChild(childSprite);
        if (!m_bReorderChildDirty) {
            setReorderChildDirtyRecursively();
        }
    }
    CCNode::addChild(child, zOrder, tag);
    // Lets the dirty marking reach children. It stays set when a single child is removed and is
    // cleared by removeAllChildrenWithCleanup().
    m_bHasChildren = true;
}

void CCSprite::reorderChild(CCNode* child, int zOrder) {
    if (zOrder == child->getZOrder()) {
        return;
    }
    // One request is enough until the next sort, so further moves only change the child's order in
    // the base class.
    if (m_pobBatchNode != nullptr && !m_bReorderChildDirty) {
        setReorderChildDirtyRecursively();
        m_pobBatchNode->reorderBatch(true);
    }
    CCNode::reorderChild(child, zOrder);
}

void CCSprite::removeChild(CCNode* child, bool cleanup) {
    if (m_pobBatchNode != nullptr) {
        CCSprite* childSprite = dynamic_cast<CCSprite*>(child);
        if (childSprite != nullptr) {
            // Taken out of the atlas before the base class removes it, because that removal may
            // drop the last reference to the child.
            m_pobBatchNode->removeSpriteFromAtlas(childSprite);
        }
    }
    CCNode::removeChild(child, cleanup);
}

void CCSprite::removeAllChildrenWithCleanup(bool cleanup) {
    // The atlas slots are given up while the child list still exists to walk.
    if (m_pobBatchNode != nullptr && getChildren() != nullptr) {
        CCArray* children = getChildren();
        for (unsigned int i = 0; i < children->count(); ++i) {
            CCSprite* child = dynamic_cast<CCSprite*>(children->objectAtIndex(i));
            if (child != nullptr) {
                m_pobBatchNode->removeSpriteFromAtlas(child);
            }
        }
    }
    CCNode::removeAllChildrenWithCleanup(cleanup);
    m_bHasChildren = false;
}

void CCSprite::sortAllChildren() {
    if (!m_bReorderChildDirty) {
        return;
    }
    CCArray* children = getChildren();
    if (children != nullptr) {
        // Insertion sort: stable, and cheap for the nearly sorted arrays of a scene.
        const unsigned int count = children->count();
        for (unsigned int i = 1; i < count; ++i) {
            CCNode* moving = static_cast<CCNode*>(children->objectAtIndex(i));
            unsigned int j = i;
            while (j > 0) {
                CCNode* before = static_cast<CCNode*>(children->objectAtIndex(j - 1));
                // Equal z orders fall back on the order of arrival. With z orders 0, 2, 1, the
                // last child passes the 2, stops at the 0 and is inserted at index 1.
                const bool smaller = moving->getZOrder() < before->getZOrder() ||
                                     (moving->getZOrder() == before->getZOrder() &&
                                      moving->getOrderOfArrival() < before->getOrderOfArrival());
                if (!smaller) {
                    break;
                }
                --j;
            }
            if (j != i) {
                // Removal drops the array's reference, so an extra one keeps the child alive until
                // it is inserted again.
                moving->retain();
                children->removeObjectAtIndex(i, true);
                children->insertObject(moving, j);
                moving->release();
            }
        }
        // In a batch the descendants share one atlas, so the sort goes on down the tree; sprites
        // that are not marked return at once.
        if (m_pobBatchNode != nullptr) {
            for (unsigned int i = 0; i < count; ++i) {
                static_cast<CCNode*>(children->objectAtIndex(i))->sortAllChildren();
            }
        }
    }
    m_bReorderChildDirty = false;
}

}  // namespace stage2d
