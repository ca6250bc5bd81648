// Reads PVR texture files (versions 2 and 3, plain or in a CCZ or gzip container) in the uncompressed pixel
// formats and uploads every mipmap level into one GL texture.
#ifndef QUELLANE_ENGINE_RENDER_CCTEXTUREPVR_H
#define QUELLANE_ENGINE_RENDER_CCTEXTUREPVR_H

#include <epoxy/gl.h>

#include <cstdint>

#include "engine/foundation/CCObject.h"
#include "engine/render/CCTexture2D.h"

namespace stage2d {

struct ccPVRTexturePixelFormatInfo {
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    uint32_t bpp;
    bool compressed;
    bool alpha;
    CCTexture2DPixelFormat ccPixelFormat;
};

struct ccPVRMipmap {
    const unsigned char* address;
    unsigned int len;
};

class CCTexturePVR : public CCObject {
public:
    static constexpr unsigned int kMaxMipmaps = 16;

    CCTexturePVR();
    ~CCTexturePVR() override;

    // Autoreleased on success; null otherwise.
    static CCTexturePVR* create(const char* path);
    // On failure the object has released itself (its creator's reference): do not touch it again.
    bool initWithContentsOfFile(const char* path);

    // Header and level walk of one version; false for anything damaged or unsupported. The levels point into
    // data, which must outlive the upload.
    bool unpackPVRv2Data(const unsigned char* data, unsigned int len);
    bool unpackPVRv3Data(const unsigned char* data, unsigned int len);
    // Uploads the parsed levels; false on a level shorter than GL reads or a GL error.
    bool createGLTexture();

    GLuint getName() const { return m_uName; }
    unsigned int getWidth() const { return m_uWidth; }
    unsigned int getHeight() const { return m_uHeight; }
    bool hasAlpha() const { return m_bHasAlpha; }
    bool hasPremultipliedAlpha() const { return m_bHasPremultipliedAlpha; }
    bool isForcePremultipliedAlpha() const { return m_bForcePremultipliedAlpha; }
    CCTexture2DPixelFormat getFormat() const { return m_eFormat; }
    unsigned int getNumberOfMipmaps() const { return m_uNumberOfMipmaps; }
    const ccPVRMipmap& getMipmap(unsigned int level) const { return m_asMipmaps[level]; }
    void setRetainName(bool retainName) { m_bRetainName = retainName; }

private:
    void reset();
    // Records the levels from offset on, halving the sides, until wanted levels are taken (levels < 0: until
    // available bytes are used up). False when that needs more than the level array holds.
    bool walkLevels(const unsigned char* data, uint64_t offset, uint64_t available, int levels);

    ccPVRMipmap m_asMipmaps[kMaxMipmaps] = {};
    unsigned int m_uNumberOfMipmaps = 0;
    unsigned int m_uWidth = 0;
    unsigned int m_uHeight = 0;
    GLuint m_uName = 0;
    bool m_bHasAlpha = false;
    bool m_bHasPremultipliedAlpha = false;
    bool m_bForcePremultipliedAlpha = false;
    bool m_bRetainName = false;
    CCTexture2DPixelFormat m_eFormat = kCCTexture2DPixelFormat_RGBA8888;
    const ccPVRTexturePixelFormatInfo* m_pPixelFormatInfo = nullptr;
};

}  // namespace stage2d

#endif
