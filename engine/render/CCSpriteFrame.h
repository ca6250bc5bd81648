// One image inside a texture: where it lies (possibly turned by 90 degrees) and, for images whose transparent
// border was trimmed when packed, the trimmed rectangle's offset and the untrimmed size. Point and pixel forms
// are kept together; a pixel is a point times the director's content scale factor.
#ifndef QUELLANE_ENGINE_RENDER_CCSPRITEFRAME_H
#define QUELLANE_ENGINE_RENDER_CCSPRITEFRAME_H

#include <string>

#include "engine/foundation/CCGeometry.h"
#include "engine/foundation/CCObject.h"

namespace stage2d {

class CCTexture2D;

CCRect ccRectPointsToPixels(const CCRect& rect);
CCRect ccRectPixelsToPoints(const CCRect& rect);
CCPoint ccPointPointsToPixels(const CCPoint& point);
CCPoint ccPointPixelsToPoints(const CCPoint& point);
CCSize ccSizePointsToPixels(const CCSize& size);
CCSize ccSizePixelsToPoints(const CCSize& size);

class CCSpriteFrame : public CCObject {
public:
    // Rectangle in points; not rotated, no offset, untrimmed size = the rectangle's.
    static CCSpriteFrame* createWithTexture(CCTexture2D* texture, const CCRect& rect);
    static CCSpriteFrame* create(const char* filename, const CCRect& rect);
    // Everything in pixels.
    static CCSpriteFrame* createWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated,
                                            const CCPoint& offset, const CCSize& originalSize);
    static CCSpriteFrame* create(const char* filename, const CCRect& rect, bool rotated, const CCPoint& offset,
                                 const CCSize& originalSize);

    ~CCSpriteFrame() override;

    bool initWithTexture(CCTexture2D* texture, const CCRect& rect);
    bool initWithTextureFilename(const char* filename, const CCRect& rect);
    bool initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated, const CCPoint& offset,
                         const CCSize& originalSize);
    bool initWithTextureFilename(const char* filename, const CCRect& rect, bool rotated, const CCPoint& offset,
                                 const CCSize& originalSize);

    const CCRect& getRect() const { return m_obRect; }
    void setRect(const CCRect& rect);
    const CCRect& getRectInPixels() const { return m_obRectInPixels; }
    void setRectInPixels(const CCRect& rectInPixels);
    bool isRotated() const { return m_bRotated; }
    void setRotated(bool rotated) { m_bRotated = rotated; }
    const CCPoint& getOffset() const { return m_obOffset; }
    void setOffset(const CCPoint& offset);
    const CCPoint& getOffsetInPixels() const { return m_obOffsetInPixels; }
    void setOffsetInPixels(const CCPoint& offsetInPixels);
    const CCSize& getOriginalSize() const { return m_obOriginalSize; }
    void setOriginalSize(const CCSize& size) { m_obOriginalSize = size; }
    const CCSize& getOriginalSizeInPixels() const { return m_obOriginalSizeInPixels; }
    void setOriginalSizeInPixels(const CCSize& size) { m_obOriginalSizeInPixels = size; }
    // The texture, or the one the texture cache loads from the file name (not stored in the frame).
    CCTexture2D* getTexture();
    void setTexture(CCTexture2D* texture);
    const std::string& getTextureFilename() const { return m_strTextureFilename; }

    CCObject* copyWithZone(CCZone* zone) override;

private:
    CCPoint m_obOffset;
    CCSize m_obOriginalSize;
    CCRect m_obRectInPixels;
    bool m_bRotated = false;
    CCRect m_obRect;
    CCPoint m_obOffsetInPixels;
    CCSize m_obOriginalSizeInPixels;
    CCTexture2D* m_pobTexture = nullptr;
    std::string m_strTextureFilename;
};

}  // namespace stage2d

#endif
