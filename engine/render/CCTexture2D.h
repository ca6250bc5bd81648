// One GL 2-D texture: uploads pixels in one of the engine's pixel formats, converts decoded images and
// rasterised text into the chosen format, and can draw itself as a quad. The first row of the pixel data is
// the top of the picture.
#ifndef QUELLANE_ENGINE_RENDER_CCTEXTURE2D_H
#define QUELLANE_ENGINE_RENDER_CCTEXTURE2D_H

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "engine/foundation/CCGeometry.h"
#include "engine/foundation/CCObject.h"
#include "engine/render/ccTypes.h"

namespace stage2d {

class CCGLProgram;
class CCImage;

enum CCTexture2DPixelFormat {
    kCCTexture2DPixelFormat_RGBA8888 = 0,
    kCCTexture2DPixelFormat_RGB888 = 1,
    kCCTexture2DPixelFormat_RGB565 = 2,
    kCCTexture2DPixelFormat_A8 = 3,
    kCCTexture2DPixelFormat_I8 = 4,
    kCCTexture2DPixelFormat_AI88 = 5,
    kCCTexture2DPixelFormat_RGBA4444 = 6,
    kCCTexture2DPixelFormat_RGB5A1 = 7,
    kCCTexture2DPixelFormat_PVRTC4 = 8,
    kCCTexture2DPixelFormat_PVRTC2 = 9,
    kCCTexture2DPixelFormat_Default = kCCTexture2DPixelFormat_RGBA8888,
};

struct _ccTexParams {
    GLuint minFilter;
    GLuint magFilter;
    GLuint wrapS;
    GLuint wrapT;
};
typedef _ccTexParams ccTexParams;

// Converts tightly packed 8-bit pixels (R, G, B, A when hasAlpha, else R, G, B) into the layout a texture of
// that format uploads; the 16-bit formats come out as native 16-bit words. Returns false, leaving out empty,
// when the source bytes are uploaded as they are.
bool ccConvertPixelsForFormat(const uint8_t* source, unsigned int pixelCount, bool hasAlpha,
                              CCTexture2DPixelFormat format, std::vector<uint8_t>* out);

class CCTexture2D : public CCObject {
public:
    CCTexture2D();
    ~CCTexture2D() override;

    const char* description();

    void releaseData(void* data);
    void* keepData(void* data, unsigned int length);

    // Uploads the pixels (null leaves the storage undefined) of a texture of pixelsWide x pixelsHigh whose
    // content covers contentSize pixels from the top-left.
    bool initWithData(const void* data, CCTexture2DPixelFormat pixelFormat, unsigned int pixelsWide,
                      unsigned int pixelsHigh, const CCSize& contentSize);
    bool initWithImage(CCImage* image);
    bool initPremultipliedATextureWithImage(CCImage* image, unsigned int width, unsigned int height);
    bool initWithString(const char* text, const char* fontName, float fontSize);
    bool initWithString(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment);

    // Takes over the GL texture of a PVR file, all its levels; false when the file does not load.
    bool initWithPVRFile(const char* file);
    void drawAtPoint(const CCPoint& point);
    void drawInRect(const CCRect& rect);

    void generateMipmap();
    void setTexParameters(ccTexParams* texParams);
    void setAntiAliasTexParameters();
    void setAliasTexParameters();

    const char* stringForFormat();
    unsigned int bitsPerPixelForFormat();
    static unsigned int bitsPerPixelForFormat(CCTexture2DPixelFormat format);
    static const char* stringForFormat(CCTexture2DPixelFormat format);
    static void setDefaultAlphaPixelFormat(CCTexture2DPixelFormat format);
    static CCTexture2DPixelFormat defaultAlphaPixelFormat();
    static void PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);
    static bool PVRImagesHavePremultipliedAlpha();

    const CCSize& getContentSizeInPixels() { return m_tContentSize; }
    bool hasPremultipliedAlpha() const { return m_bHasPremultipliedAlpha; }
    bool hasMipmaps() const { return m_bHasMipmaps; }

    virtual CCTexture2DPixelFormat getPixelFormat() { return m_ePixelFormat; }
    virtual unsigned int getPixelsWide() { return m_uPixelsWide; }
    virtual unsigned int getPixelsHigh() { return m_uPixelsHigh; }
    virtual GLuint getName() { return m_uName; }
    virtual GLfloat getMaxS() { return m_fMaxS; }
    virtual void setMaxS(GLfloat maxS) { m_fMaxS = maxS; }
    virtual GLfloat getMaxT() { return m_fMaxT; }
    virtual void setMaxT(GLfloat maxT) { m_fMaxT = maxT; }
    // The content size in points.
    virtual CCSize getContentSize();
    virtual CCGLProgram* getShaderProgram() { return m_pShaderProgram; }
    virtual void setShaderProgram(CCGLProgram* program);

private:
    // Binds the texture on unit 0 and makes that unit active, for the calls that change the bound texture.
    void bindForChanges();
    void drawQuad(const GLfloat* vertices, const GLfloat* coordinates);

    CCTexture2DPixelFormat m_ePixelFormat = kCCTexture2DPixelFormat_Default;
    unsigned int m_uPixelsWide = 0;
    unsigned int m_uPixelsHigh = 0;
    GLuint m_uName = 0;
    GLfloat m_fMaxS = 0;
    GLfloat m_fMaxT = 0;
    CCSize m_tContentSize;
    bool m_bHasPremultipliedAlpha = false;
    bool m_bHasMipmaps = false;
    CCGLProgram* m_pShaderProgram = nullptr;
};

}  // namespace stage2d

#endif
