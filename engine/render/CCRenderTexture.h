// A node owning an off-screen colour buffer: a texture attached to a framebuffer object (optionally with a
// depth or depth-stencil renderbuffer). Between begin and end every draw goes into the texture; the node
// shows the texture through a child sprite flipped vertically.
#ifndef QUELLANE_ENGINE_RENDER_CCRENDERTEXTURE_H
#define QUELLANE_ENGINE_RENDER_CCRENDERTEXTURE_H

#include <epoxy/gl.h>

#include <string>

#include "engine/render/CCTexture2D.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCNode.h"

namespace stage2d {

class CCImage;
class CCSprite;

// The file type named to saveToFile(fileName, format); it plays no part: the image writer goes by the name.
enum eImageFormat {
    kCCImageFormatJPEG = 0,
    kCCImageFormatPNG = 1,
};

class CCRenderTexture : public CCNode {
public:
    static CCRenderTexture* create(int w, int h);
    static CCRenderTexture* create(int w, int h, CCTexture2DPixelFormat format);
    static CCRenderTexture* create(int w, int h, CCTexture2DPixelFormat format, GLuint depthStencilFormat);

    CCRenderTexture();
    ~CCRenderTexture() override;

    // Sizes in points; the texture holds w x h times the content scale factor pixels. False when a side is
    // negative or larger than GL's largest texture.
    bool initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat format);
    bool initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat format, GLuint depthStencilFormat);

    void begin();
    void end();
    void beginWithClear(float r, float g, float b, float a);
    void beginWithClear(float r, float g, float b, float a, float depthValue);
    void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue, GLbitfield flags);
    // Clears the colour buffer; the GL clear colour stays as it was.
    void clear(float r, float g, float b, float a);
    void clearDepth(float depthValue);
    // Clears the stencil buffer of the bound framebuffer: call between begin and end.
    void clearStencil(int stencilValue);

    // The pixels as a new image the caller releases, first row on top when flipImage; null without texture.
    CCImage* newCCImage(bool flipImage = true);
    // The pixels, first row on top, written to a full path; false when there is no texture or the image
    // cannot be written.
    bool saveToFile(const char* path);
    // As above, under the writable folder of the file utilities.
    bool saveToFile(const char* fileName, eImageFormat format);

    void visit() override;
    void draw() override;

    virtual CCSprite* getSprite() { return m_pSprite; }
    virtual void setSprite(CCSprite* sprite);

    unsigned int getClearFlags() const { return m_uClearFlags; }
    void setClearFlags(unsigned int clearFlags) { m_uClearFlags = clearFlags; }
    const ccColor4F& getClearColor() const { return m_sClearColor; }
    void setClearColor(const ccColor4F& clearColor) { m_sClearColor = clearColor; }
    float getClearDepth() const { return m_fClearDepth; }
    void setClearDepth(float clearDepth) { m_fClearDepth = clearDepth; }
    int getClearStencil() const { return m_nClearStencil; }
    void setClearStencil(float clearStencil) { m_nClearStencil = static_cast<int>(clearStencil); }
    bool isAutoDraw() const { return m_bAutoDraw; }
    void setAutoDraw(bool autoDraw) { m_bAutoDraw = autoDraw; }

    void listenToBackground(CCObject*) {}
    void listenToForeground(CCObject*) {}

    GLuint getFramebuffer() const { return m_uFBO; }
    GLuint getDepthRenderbuffer() const { return m_uDepthRenderBufffer; }

private:
    // newCCImage(true) written by the image writer; false without a texture or when the writer fails.
    bool saveImageTo(const std::string& fullPath, bool toRGB);
    // Clears the bound framebuffer with the given values, restoring GL's own clear values afterwards.
    void clearWithSavedState(float r, float g, float b, float a, float depthValue, int stencilValue,
                             GLbitfield flags);

    CCSprite* m_pSprite = nullptr;
    GLuint m_uFBO = 0;
    GLuint m_uDepthRenderBufffer = 0;
    GLint m_nOldFBO = 0;
    GLint m_aOldViewport[4] = {0, 0, 0, 0};
    bool m_bOldScissor = false;  // the scissor test was on when begin() turned it off
    CCTexture2D* m_pTexture = nullptr;
    CCTexture2D* m_pTextureCopy = nullptr;
    CCImage* m_pUITextureImage = nullptr;
    CCTexture2DPixelFormat m_ePixelFormat = kCCTexture2DPixelFormat_RGBA8888;
    GLbitfield m_uClearFlags = 0;
    ccColor4F m_sClearColor = {0, 0, 0, 0};
    float m_fClearDepth = 0;
    int m_nClearStencil = 0;
    bool m_bAutoDraw = false;
};

}  // namespace stage2d

#endif
