/*
 * Keeps a sprite frame's rectangle, offset and untrimmed size in both points and pixels, and
 * converts between the two with the director's content scale factor. The create functions run an
 * init method, and each init ends in the five-argument initWithTexture, which takes pixels and
 * derives the points. A frame either holds a reference to its texture or only a file name, which
 * getTexture then resolves through the texture cache.
 */
#include "engine/render/CCSpriteFrame.h"

#include "engine/foundation/CreateInitialised.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"

namespace stage2d {

namespace {
// Read afresh at each conversion, so values already stored in a frame keep the scale that applied
// when they were set. It must not be zero, because the pixel-to-point functions divide by it.
float scale() { return CCDirector::sharedDirector()->getContentScaleFactor(); }
}  // namespace

CCRect ccRectPointsToPixels(const CCRect& r) {
    const float s = scale();
    return CCRect(r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s);
}
CCRect ccRectPixelsToPoints(const CCRect& r) {
    const float s = scale();
    return CCRect(r.origin.x / s, r.origin.y / s, r.size.width / s, r.size.height / s);
}
CCPoint ccPointPointsToPixels(const CCPoint& p) { return CCPoint(p.x * scale(), p.y * scale()); }
CCPoint ccPointPixelsToPoints(const CCPoint& p) { return CCPoint(p.x / scale(), p.y / scale()); }
CCSize ccSizePointsToPixels(const CCSize& s) { return CCSize(s.width * scale(), s.height * scale()); }
CCSize ccSizePixelsToPoints(const CCSize& s) { return CCSize(s.width / scale(), s.height / scale()); }

CCSpriteFrame* CCSpriteFrame::createWithTexture(CCTexture2D* texture, const CCRect& rect) {
    return createInitialised<CCSpriteFrame>([&](CCSpriteFrame* f) { return f->initWithTexture(texture, rect); });
}

CCSpriteFrame* CCSpriteFrame::create(const char* filename, const CCRect& rect) {
    return createInitialised<CCSpriteFrame>(
        [&](CCSpriteFrame* f) { return f->initWithTextureFilename(filename, rect); });
}

CCSpriteFrame* CCSpriteFrame::createWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated,
                                                const CCPoint& offset, const CCSize& originalSize) {
    return createInitialised<CCSpriteFrame>(
        [&](CCSpriteFrame* f) { return f->initWithTexture(texture, rect, rotated, offset, originalSize); });
}

CCSpriteFrame* CCSpriteFrame::create(const char* filename, const CCRect& rect, bool rotated, const CCPoint& offset,
                                     const CCSize& originalSize) {
    return createInitialised<CCSpriteFrame>([&](CCSpriteFrame* f) {
        return f->initWithTextureFilename(filename, rect, rotated, offset, originalSize);
    });
}

CCSpriteFrame::~CCSpriteFrame() {
    if (m_pobTexture != nullptr) {
        m_pobTexture->release();
    }
}

// Converts to pixels first because the five-argument overload expects them. With a scale of 2, the
// point rectangle (10, 20, 30, 40) becomes (20, 40, 60, 80) in pixels and the untrimmed size 60 x
// 80; setRectInPixels then divides back to the original points.
bool CCSpriteFrame::initWithTexture(CCTexture2D* texture, const CCRect& rect) {
    const CCRect pixels = ccRectPointsToPixels(rect);
    return initWithTexture(texture, pixels, false, CCPointZero, pixels.size);
}

bool CCSpriteFrame::initWithTextureFilename(const char* filename, const CCRect& rect) {
    const CCRect pixels = ccRectPointsToPixels(rect);
    return initWithTextureFilename(filename, pixels, false, CCPointZero, pixels.size);
}

// Leaves the stored file name alone, which lets initWithTextureFilename set the name first and
// then pass a null texture through here.
bool CCSpriteFrame::initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated, const CCPoint& offset,
                                    const CCSize& originalSize) {
    setTexture(texture);
    setRectInPixels(rect);
    setOffsetInPixels(offset);
    m_obOriginalSizeInPixels = originalSize;
    m_obOriginalSize = ccSizePixelsToPoints(originalSize);
    m_bRotated = rotated;
    return true;
}

bool CCSpriteFrame::initWithTextureFilename(const char* filename, const CCRect& rect, bool rotated,
                                            const CCPoint& offset, const CCSize& originalSize) {
    // Drops the texture of an earlier init, since getTexture prefers a held texture to the file
    // name. Nothing is loaded yet; a null name is stored as an empty string, for which getTexture
    // returns null.
    setTexture(nullptr);
    m_strTextureFilename = filename != nullptr ? filename : "";
    return initWithTexture(nullptr, rect, rotated, offset, originalSize);
}

void CCSpriteFrame::setRect(const CCRect& rect) {
    m_obRect = rect;
    m_obRectInPixels = ccRectPointsToPixels(rect);
}

void CCSpriteFrame::setRectInPixels(const CCRect& rectInPixels) {
    m_obRectInPixels = rectInPixels;
    m_obRect = ccRectPixelsToPoints(rectInPixels);
}

void CCSpriteFrame::setOffset(const CCPoint& offset) {
    m_obOffset = offset;
    m_obOffsetInPixels = ccPointPointsToPixels(offset);
}

void CCSpriteFrame::setOffsetInPixels(const CCPoint& offsetInPixels) {
    m_obOffsetInPixels = offsetInPixels;
    m_obOffset = ccPointPixelsToPoints(offsetInPixels);
}

CCTexture2D* CCSpriteFrame::getTexture() {
    if (m_pobTexture != nullptr) {
        return m_pobTexture;
    }
    // Each call asks the cache again, and the frame takes no reference to the result.
    if (!m_strTextureFilename.empty()) {
        return CCTextureCache::sharedTextureCache()->addImage(m_strTextureFilename.c_str());
    }
    return nullptr;
}

void CCSpriteFrame::setTexture(CCTexture2D* texture) {
    // Setting the same texture again must stop here: the release below could otherwise free it
    // before it is retained.
    if (texture == m_pobTexture) {
        return;
    }
    if (m_pobTexture != nullptr) {
        m_pobTexture->release();
    }
    if (texture != nullptr) {
        texture->retain();
    }
    m_pobTexture = texture;
}

// The caller owns the returned copy, which starts with the reference from new. Pixel values are
// passed on and the points are derived again at the current scale.
CCObject* CCSpriteFrame::copyWithZone(CCZone*) {
    CCSpriteFrame* copy = new CCSpriteFrame();
    copy->initWithTextureFilename(m_strTextureFilename.c_str(), m_obRectInPixels, m_bRotated, m_obOffsetInPixels,
                                  m_obOriginalSizeInPixels);
    // Has to follow the init call, which clears the texture. The copy then holds its own reference
    // to the shared texture.
    copy->setTexture(m_pobTexture);
    return copy;
}

}  // namespace stage2d
