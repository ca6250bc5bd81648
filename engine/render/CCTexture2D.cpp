/*
 * Turns raw pixels, decoded images, rasterised text or PVR files into one GL texture and draws it
 * as a textured quad. Text is rendered into a CCImage first, images are repacked by
 * ccConvertPixelsForFormat when the chosen format needs it, and both end in initWithData, which
 * creates the GL name and fills in the fields. PVR files skip that path and bring a finished GL
 * name. The init calls also supply the shader program that drawing needs. Two file-wide settings,
 * the format for images with alpha and the PVR premultiplied flag, are read while loading, so
 * changing them leaves existing textures as they are.
 */
#include "engine/render/CCTexture2D.h"

#include <cstdlib>
#include <cstring>

#include "engine/foundation/CCPointExtension.h"
#include "engine/foundation/CCString.h"
#include "engine/platform/CCImage.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTexturePVR.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCConfiguration.h"
#include "engine/scene/CCDirector.h"

namespace stage2d {

namespace {

// Applies to images with alpha; those without pick their format from the bit depth instead.
CCTexture2DPixelFormat g_defaultAlphaPixelFormat = kCCTexture2DPixelFormat_Default;
// The PVR path takes its premultiplied flag from here, not from the file being loaded.
bool g_PVRHaveAlphaPremultiplied = false;

// What glTexImage2D needs for one pixel format, plus the pixel size from which initWithData works
// out the row length.
struct GLFormat {
    GLenum format;
    GLenum type;
    unsigned int bytesPerPixel;  // as uploaded
};

// GL format, type and bytes per uploaded pixel of the formats GL takes uncompressed.
bool glFormatFor(CCTexture2DPixelFormat pixelFormat, GLFormat* out) {
    // bytesPerPixel has to agree with what ccConvertPixelsForFormat writes for the same format.
    // The compressed formats fall to the default and leave out untouched, so check the result
    // before using it.
    switch (pixelFormat) {
    case kCCTexture2DPixelFormat_RGBA8888: *out = {GL_RGBA, GL_UNSIGNED_BYTE, 4}; return true;
    case kCCTexture2DPixelFormat_RGB888: *out = {GL_RGB, GL_UNSIGNED_BYTE, 3}; return true;
    case kCCTexture2DPixelFormat_RGB565: *out = {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2}; return true;
    case kCCTexture2DPixelFormat_A8: *out = {GL_ALPHA, GL_UNSIGNED_BYTE, 1}; return true;
    case kCCTexture2DPixelFormat_I8: *out = {GL_LUMINANCE, GL_UNSIGNED_BYTE, 1}; return true;
    case kCCTexture2DPixelFormat_AI88: *out = {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2}; return true;
    case kCCTexture2DPixelFormat_RGBA4444: *out = {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2}; return true;
    case kCCTexture2DPixelFormat_RGB5A1: *out = {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2}; return true;
    default: return false;
    }
}

// Relies on ccNextPOT leaving a power of two unchanged: 64 passes, while 100 is rounded up to 128
// and fails.
bool isPowerOfTwo(unsigned int n) { return ccNextPOT(n) == n; }

// The index counts 16-bit words, not bytes, and out must already be large enough. memcpy keeps the
// native byte order that GL's packed short types expect, without casting a byte pointer to a wider
// one.
void putWord(std::vector<uint8_t>* out, size_t index, uint16_t word) {
    std::memcpy(out->data() + index * 2, &word, sizeof(word));
}

}  // namespace

// Sizes out for the target format, then packs pixel by pixel. Channels lose their low bits by
// shifting, without rounding or dithering.
bool ccConvertPixelsForFormat(const uint8_t* source, unsigned int pixelCount, bool hasAlpha,
                              CCTexture2DPixelFormat format, std::vector<uint8_t>* out) {
    // Cleared before the switch, so the early false returns leave out empty too.
    out->clear();
    const unsigned int stride = hasAlpha ? 4 : 3;
    switch (format) {
    case kCCTexture2DPixelFormat_RGB565:
        out->resize(static_cast<size_t>(pixelCount) * 2);
        for (unsigned int i = 0; i < pixelCount; ++i) {
            const uint8_t* p = source + static_cast<size_t>(i) * stride;
            // Keeps 5, 6 and 5 bits with red on top: (255, 128, 0) gives 31 << 11 | 32 << 5 | 0,
            // which is 0xFC00.
            putWord(out, i, static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3)));
        }
        return true;
    case kCCTexture2DPixelFormat_RGBA4444:
        // A three-byte source has no alpha to pack, and p[3] would read into the next pixel.
        if (!hasAlpha) return false;
        out->resize(static_cast<size_t>(pixelCount) * 2);
        for (unsigned int i = 0; i < pixelCount; ++i) {
            const uint8_t* p = source + static_cast<size_t>(i) * 4;
            // One hex digit per channel: (255, 128, 0, 64) becomes 0xF804.
            putWord(out, i,
                    static_cast<uint16_t>(((p[0] >> 4) << 12) | ((p[1] >> 4) << 8) | ((p[2] >> 4) << 4) |
                                          (p[3] >> 4)));
        }
        return true;
    case kCCTexture2DPixelFormat_RGB5A1:
        if (!hasAlpha) return false;
        out->resize(static_cast<size_t>(pixelCount) * 2);
        for (unsigned int i = 0; i < pixelCount; ++i) {
            const uint8_t* p = source + static_cast<size_t>(i) * 4;
            // Alpha shrinks to its top bit, so 128 and above is opaque and 127 and below
            // transparent: (255, 128, 0, 200) becomes 0xFC01.
            putWord(out, i,
                    static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 3) << 6) | ((p[2] >> 3) << 1) |
                                          (p[3] >> 7)));
        }
        return true;
    case kCCTexture2DPixelFormat_A8:
        if (!hasAlpha) return false;
        out->resize(pixelCount);
        // Keeps the fourth byte of each source pixel and drops the colour.
        for (unsigned int i = 0; i < pixelCount; ++i) {
            (*out)[i] = source[static_cast<size_t>(i) * 4 + 3];
        }
        return true;
    case kCCTexture2DPixelFormat_RGB888:
        // A three-byte source already has the RGB888 layout, so false tells the caller to upload
        // it directly.
        if (!hasAlpha) return false;
        out->resize(static_cast<size_t>(pixelCount) * 3);
        for (unsigned int i = 0; i < pixelCount; ++i) {
            for (int c = 0; c < 3; ++c) {
                (*out)[static_cast<size_t>(i) * 3 + c] = source[static_cast<size_t>(i) * 4 + c];
            }
        }
        return true;
    case kCCTexture2DPixelFormat_I8:
    case kCCTexture2DPixelFormat_AI88: {
        // Luminance is the mean of the three channels; alpha stays when the format keeps it.
        const bool keepAlpha = format == kCCTexture2DPixelFormat_AI88;
        out->resize(static_cast<size_t>(pixelCount) * (keepAlpha ? 2 : 1));
        for (unsigned int i = 0; i < pixelCount; ++i) {
            const uint8_t* p = source + static_cast<size_t>(i) * stride;
            // The sum is an int, so bright channels do not overflow a byte: (250, 250, 251) adds
            // up to 751 and gives 250.
            const uint8_t luminance = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
            // Luminance comes first and alpha second, the order GL_LUMINANCE_ALPHA reads. A source
            // without alpha counts as opaque.
            if (keepAlpha) {
                (*out)[static_cast<size_t>(i) * 2] = luminance;
                (*out)[static_cast<size_t>(i) * 2 + 1] = hasAlpha ? p[3] : 255;
            } else {
                (*out)[i] = luminance;
            }
        }
        return true;
    }
    // RGBA8888 lands here, since a four-byte source already has its layout.
    default:
        return false;
    }
}

CCTexture2D::CCTexture2D() = default;

CCTexture2D::~CCTexture2D() {
    if (m_pShaderProgram != nullptr) {
        m_pShaderProgram->release();
    }
    // Name 0 means that no GL texture was created or taken over.
    if (m_uName != 0) {
        ccGLDeleteTexture(m_uName);
    }
}

const char* CCTexture2D::description() {
    return CCString::createWithFormat("<CCTexture2D | Name = %u | Dimensions = %u x %u | Coordinates = (%.2f, %.2f)>",
                                      m_uName, m_uPixelsWide, m_uPixelsHigh, static_cast<double>(m_fMaxS),
                                      static_cast<double>(m_fMaxT))
        ->getCString();
}

// The block goes to free, so it must come from malloc or one of its relatives.
void CCTexture2D::releaseData(void* data) { free(data); }

// Hands back the same pointer without copying; the length is ignored.
void* CCTexture2D::keepData(void* data, unsigned int) { return data; }

// The stored size is in pixels. At a content scale factor of 2, 200 x 100 pixels are reported as
// 100 x 50 points. The factor is read on each call, so the result follows a later change of scale.
CCSize CCTexture2D::getContentSize() {
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    return CCSize(m_tContentSize.width / scale, m_tContentSize.height / scale);
}

// The new program is retained before the old one is released, so passing the program already held
// cannot destroy it in between. Null drops the current program, after which drawQuad does nothing.
void CCTexture2D::setShaderProgram(CCGLProgram* program) {
    if (program != nullptr) {
        program->retain();
    }
    if (m_pShaderProgram != nullptr) {
        m_pShaderProgram->release();
    }
    m_pShaderProgram = program;
}

// Both pixel dimensions must be non-zero, because the content size is divided by them. The data
// must be tightly packed in the layout glFormatFor gives for the format.
bool CCTexture2D::initWithData(const void* data, CCTexture2DPixelFormat pixelFormat, unsigned int pixelsWide,
                               unsigned int pixelsHigh, const CCSize& contentSize) {
    GLFormat glFormat{};
    const bool uploads = glFormatFor(pixelFormat, &glFormat);

    // GL pads every row to the unpack alignment; our rows are tightly packed, so 4 serves only when each
    // row's bytes are a multiple of 4.
    GLint alignment = 4;
    // RGBA8888 rows are a multiple of 4 bytes at any width, so they can keep alignment 4.
    if (pixelFormat != kCCTexture2DPixelFormat_RGBA8888 && (!isPowerOfTwo(pixelsWide) || !isPowerOfTwo(pixelsHigh))) {
        alignment = 1;
    }
    // Catches narrow power-of-two widths that the test above lets through: 2 pixels of RGB888 make
    // a 6-byte row, which GL would otherwise expect to be padded to 8.
    if (uploads && (static_cast<unsigned long>(pixelsWide) * glFormat.bytesPerPixel) % 4 != 0) {
        alignment = 1;
    }
    // The alignment is context-wide GL state, so it is set for each upload rather than assumed
    // from an earlier one.
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    glGenTextures(1, &m_uName);
    // The parameter and upload calls below act on the bound texture, so the binding has to come
    // first.
    ccGLBindTexture2D(m_uName);
    // GL's default minifying filter expects mipmaps. With just level 0 uploaded it would leave the
    // texture incomplete, so a plain filter is set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps linear filtering from blending in texels of the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (uploads) {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(glFormat.format), static_cast<GLsizei>(pixelsWide),
                     static_cast<GLsizei>(pixelsHigh), 0, glFormat.format, glFormat.type, data);
    }

    m_tContentSize = contentSize;
    m_uPixelsWide = pixelsWide;
    m_uPixelsHigh = pixelsHigh;
    m_ePixelFormat = pixelFormat;
    // The share of the texture that holds content: 100 content pixels in a 128-pixel width give
    // 0.78125. The drawing methods use it to leave out the padding.
    m_fMaxS = contentSize.width / static_cast<float>(pixelsWide);
    m_fMaxT = contentSize.height / static_cast<float>(pixelsHigh);
    // Reset here, so a caller that knows the pixels are premultiplied must set the flag after this
    // call.
    m_bHasPremultipliedAlpha = false;
    m_bHasMipmaps = false;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture));
    return true;
}

// A null image, or one larger than GL's limit on either side, is turned down before a GL texture
// is created.
bool CCTexture2D::initWithImage(CCImage* image) {
    if (image == nullptr) {
        return false;
    }
    const unsigned int width = image->getWidth();
    const unsigned int height = image->getHeight();
    const unsigned int maxSize =
        static_cast<unsigned int>(CCConfiguration::sharedConfiguration()->getMaxTextureSize());
    if (width > maxSize || height > maxSize) {
        return false;
    }
    return initPremultipliedATextureWithImage(image, width, height);
}

// Chooses the format, converts if needed and uploads. The size limit is checked in initWithImage,
// not here, so direct callers must keep to it themselves.
bool CCTexture2D::initPremultipliedATextureWithImage(CCImage* image, unsigned int width, unsigned int height) {
    const bool hasAlpha = image->hasAlpha();
    CCTexture2DPixelFormat pixelFormat;
    if (hasAlpha) {
        pixelFormat = g_defaultAlphaPixelFormat;
    } else {
        pixelFormat = image->getBitsPerComponent() >= 8 ? kCCTexture2DPixelFormat_RGB888
                                                        : kCCTexture2DPixelFormat_RGB565;
    }

    const uint8_t* pixels = static_cast<const uint8_t*>(static_cast<const void*>(image->getData()));
    std::vector<uint8_t> converted;
    // False is not an error here: it means the image's own bytes already suit the format and are
    // uploaded unconverted.
    const bool isConverted = ccConvertPixelsForFormat(pixels, width * height, hasAlpha, pixelFormat, &converted);
    initWithData(isConverted ? static_cast<const void*>(converted.data()) : pixels, pixelFormat, width, height,
                 CCSize(static_cast<float>(width), static_cast<float>(height)));
    // Has to follow initWithData, which sets the flag to false.
    m_bHasPremultipliedAlpha = image->isPremultipliedAlpha();
    return true;
}

bool CCTexture2D::initWithString(const char* text, const char* fontName, float fontSize) {
    return initWithString(text, fontName, fontSize, CCSize(0, 0), kCCTextAlignmentCenter,
                          kCCVerticalTextAlignmentTop);
}

bool CCTexture2D::initWithString(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                                 CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment) {
    // Low four bits: 1 left, 2 right, 3 centre; next four: 1 top, 2 bottom, 3 centre.
    unsigned int vertical;
    // An unknown vertical value fails here, before an image is allocated. Top with horizontal
    // centre gives 0x10 | 0x3 = 0x13.
    switch (vAlignment) {
    case kCCVerticalTextAlignmentTop: vertical = 0x10; break;
    case kCCVerticalTextAlignmentCenter: vertical = 0x30; break;
    case kCCVerticalTextAlignmentBottom: vertical = 0x20; break;
    default: return false;
    }
    unsigned int horizontal;
    switch (hAlignment) {
    case kCCTextAlignmentLeft: horizontal = 0x1; break;
    case kCCTextAlignmentCenter: horizontal = 0x3; break;
    // Right alignment shares this branch with unknown values.
    default: horizontal = 0x2; break;
    }
    const CCImage::ETextAlign align = static_cast<CCImage::ETextAlign>(vertical | horizontal);

    // The image just carries the pixels to the upload, so it is released on success and failure
    // alike.
    CCImage* image = new CCImage();
    bool done = image->initWithString(text, static_cast<int>(dimensions.width), static_cast<int>(dimensions.height),
                                      align, fontName, static_cast<int>(fontSize));
    if (done) {
        done = initWithImage(image);
    }
    image->release();
    return done;
}

bool CCTexture2D::initWithPVRFile(const char* file) {
    CCTexturePVR* pvr = new CCTexturePVR();
    if (!pvr->initWithContentsOfFile(file)) {
        return false;  // the PVR object has already released itself
    }
    // Must come before the release below: the GL name now belongs to this texture, whose
    // destructor deletes it.
    pvr->setRetainName(true);
    m_uName = pvr->getName();
    // The whole texture counts as content, so there is no padding to leave out.
    m_fMaxS = 1.0f;
    m_fMaxT = 1.0f;
    m_uPixelsWide = pvr->getWidth();
    m_uPixelsHigh = pvr->getHeight();
    m_tContentSize = CCSize(static_cast<float>(m_uPixelsWide), static_cast<float>(m_uPixelsHigh));
    m_bHasPremultipliedAlpha = g_PVRHaveAlphaPremultiplied;
    m_ePixelFormat = pvr->getFormat();
    m_bHasMipmaps = pvr->getNumberOfMipmaps() > 1;
    pvr->release();
    // Drawn like any other texture, so it gets the same program as one made from data.
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture));
    return true;
}

// Draws the content at one unit per pixel with its lower left corner at point. Pixel width times
// m_fMaxS gives back the content width: 128 x 0.78125 = 100.
void CCTexture2D::drawAtPoint(const CCPoint& point) {
    const GLfloat width = static_cast<GLfloat>(m_uPixelsWide) * m_fMaxS;
    const GLfloat height = static_cast<GLfloat>(m_uPixelsHigh) * m_fMaxT;
    const GLfloat vertices[] = {point.x, point.y, width + point.x, point.y,
                                point.x, height + point.y, width + point.x, height + point.y};
    // The bottom vertices get m_fMaxT and the top ones 0, because the first row of pixel data is
    // the top of the picture.
    const GLfloat coordinates[] = {0.0f, m_fMaxT, m_fMaxS, m_fMaxT, 0.0f, 0.0f, m_fMaxS, 0.0f};
    drawQuad(vertices, coordinates);
}

// Stretches the content to fill rect, whatever its proportions. Corners run bottom left, bottom
// right, top left, top right, as the triangle strip needs.
void CCTexture2D::drawInRect(const CCRect& rect) {
    const GLfloat left = rect.origin.x;
    const GLfloat bottom = rect.origin.y;
    const GLfloat right = rect.origin.x + rect.size.width;
    const GLfloat top = rect.origin.y + rect.size.height;
    const GLfloat vertices[] = {left, bottom, right, bottom, left, top, right, top};
    const GLfloat coordinates[] = {0.0f, m_fMaxT, m_fMaxS, m_fMaxT, 0.0f, 0.0f, m_fMaxS, 0.0f};
    drawQuad(vertices, coordinates);
}

// Takes four x, y pairs per array. GL reads them during glDrawArrays, so the caller's arrays must
// live until this returns.
void CCTexture2D::drawQuad(const GLfloat* vertices, const GLfloat* coordinates) {
    // Without a program (never initialised, or not yet given one) there is nothing to draw with.
    if (m_pShaderProgram == nullptr) {
        return;
    }
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    ccGLBindTexture2D(m_uName);
    // These are addresses in client memory, so no buffer may be bound to GL_ARRAY_BUFFER;
    // otherwise GL would take them as offsets into it.
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++g_uNumberOfDraws;
}

void CCTexture2D::bindForChanges() {
    ccGLBindTexture2D(m_uName);
    // The cache leaves the active unit wherever the last changed binding put it; the calls that follow act on
    // the active unit's texture, which must be this one on unit 0.
    glActiveTexture(GL_TEXTURE0);
}

// Builds the smaller levels from level 0 but leaves the minifying filter alone. Call
// setAliasTexParameters or setAntiAliasTexParameters afterwards to have them sampled.
void CCTexture2D::generateMipmap() {
    bindForChanges();
    glGenerateMipmap(GL_TEXTURE_2D);
    m_bHasMipmaps = true;
}

// texParams must not be null. A mipmap minifying filter suits just textures that have mipmaps;
// without them GL treats the texture as incomplete.
void CCTexture2D::setTexParameters(ccTexParams* texParams) {
    bindForChanges();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams->minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams->magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams->wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams->wrapT));
}

void CCTexture2D::setAliasTexParameters() {
    bindForChanges();
    // Depends on the mipmaps present at this moment, so a later generateMipmap calls for setting
    // the filter again.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_bHasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void CCTexture2D::setAntiAliasTexParameters() {
    bindForChanges();
    // Filters linearly within the nearest mipmap level, without blending between two levels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_bHasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

const char* CCTexture2D::stringForFormat() { return stringForFormat(m_ePixelFormat); }

unsigned int CCTexture2D::bitsPerPixelForFormat() { return bitsPerPixelForFormat(m_ePixelFormat); }

// Returns a string literal, not to be freed, or null for an unknown format, so check before
// printing.
const char* CCTexture2D::stringForFormat(CCTexture2DPixelFormat format) {
    switch (format) {
    case kCCTexture2DPixelFormat_RGBA8888: return "RGBA8888";
    case kCCTexture2DPixelFormat_RGB888: return "RGB888";
    case kCCTexture2DPixelFormat_RGB565: return "RGB565";
    case kCCTexture2DPixelFormat_A8: return "A8";
    case kCCTexture2DPixelFormat_I8: return "I8";
    case kCCTexture2DPixelFormat_AI88: return "AI88";
    case kCCTexture2DPixelFormat_RGBA4444: return "RGBA4444";
    case kCCTexture2DPixelFormat_RGB5A1: return "RGB5A1";
    case kCCTexture2DPixelFormat_PVRTC4: return "PVRTC4";
    case kCCTexture2DPixelFormat_PVRTC2: return "PVRTC2";
    default: return nullptr;
    }
}

// RGB888 counts as 32 bits here although initWithData uploads 3 bytes per pixel, so do not derive
// upload sizes from this.
unsigned int CCTexture2D::bitsPerPixelForFormat(CCTexture2DPixelFormat format) {
    switch (format) {
    case kCCTexture2DPixelFormat_RGBA8888: return 32;
    case kCCTexture2DPixelFormat_RGB888: return 32;  // kept in 4 bytes by the loaders that ask
    case kCCTexture2DPixelFormat_RGB565: return 16;
    case kCCTexture2DPixelFormat_A8: return 8;
    case kCCTexture2DPixelFormat_I8: return 8;
    case kCCTexture2DPixelFormat_AI88: return 16;
    case kCCTexture2DPixelFormat_RGBA4444: return 16;
    case kCCTexture2DPixelFormat_RGB5A1: return 16;
    case kCCTexture2DPixelFormat_PVRTC4: return 4;
    case kCCTexture2DPixelFormat_PVRTC2: return 2;
    // Marks an unknown format; multiplying it into a size would give nonsense.
    default: return 0xFFFFFFFFu;
    }
}

void CCTexture2D::setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format) { g_defaultAlphaPixelFormat = format; }

CCTexture2DPixelFormat CCTexture2D::defaultAlphaPixelFormat() { return g_defaultAlphaPixelFormat; }

void CCTexture2D::PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
    g_PVRHaveAlphaPremultiplied = haveAlphaPremultiplied;
}

bool CCTexture2D::PVRImagesHavePremultipliedAlpha() { return g_PVRHaveAlphaPremultiplied; }

}  // namespace stage2d
