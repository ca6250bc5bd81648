/*
 * Redirects GL drawing into a texture and shows that texture through a sprite. Initialisation
 * builds the texture, its framebuffer and an optional depth or depth-stencil renderbuffer, then
 * wraps the texture in the sprite, whose reference keeps it alive. begin() saves the framebuffer,
 * viewport, scissor switch and matrices, and end() puts them back. The saved values are single
 * members, so pairs on one object must not nest, while pairs on different objects may. Clearing
 * colour or depth, auto-drawing and reading pixels back go through that same pair.
 */
#include "engine/render/CCRenderTexture.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "engine/foundation/CreateInitialised.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCImage.h"
#include "engine/render/CCGrid.h"
#include "engine/render/CCSprite.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCConfiguration.h"
#include "engine/scene/CCDirector.h"
#include "kits/km/km.h"

namespace stage2d {

CCRenderTexture* CCRenderTexture::create(int w, int h) {
    return create(w, h, kCCTexture2DPixelFormat_RGBA8888, 0);
}

CCRenderTexture* CCRenderTexture::create(int w, int h, CCTexture2DPixelFormat format) {
    return create(w, h, format, 0);
}

CCRenderTexture* CCRenderTexture::create(int w, int h, CCTexture2DPixelFormat format, GLuint depthStencilFormat) {
    return createInitialised<CCRenderTexture>([&](CCRenderTexture* renderTexture) {
        return renderTexture->initWithWidthAndHeight(w, h, format, depthStencilFormat);
    });
}

CCRenderTexture::CCRenderTexture() = default;

// The texture is not released by name: initialisation gave up its own reference, so it goes with
// the sprite. A name of zero means that the GL object was not created.
CCRenderTexture::~CCRenderTexture() {
    if (m_pSprite != nullptr) {
        m_pSprite->release();
    }
    if (m_pTextureCopy != nullptr) {
        m_pTextureCopy->release();
    }
    if (m_uFBO != 0) {
        glDeleteFramebuffers(1, &m_uFBO);
    }
    if (m_uDepthRenderBufffer != 0) {
        glDeleteRenderbuffers(1, &m_uDepthRenderBufffer);
    }
    if (m_pUITextureImage != nullptr) {
        m_pUITextureImage->release();
    }
}

bool CCRenderTexture::initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat format) {
    return initWithWidthAndHeight(w, h, format, 0);
}

bool CCRenderTexture::initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat format,
                                             GLuint depthStencilFormat) {
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    // Sizes are cut to whole pixels, not rounded: 101 points at a scale of 1.5 give 151 pixels.
    w = static_cast<int>(static_cast<float>(w) * scale);
    h = static_cast<int>(static_cast<float>(h) * scale);
    // GL would refuse such a texture and leave a framebuffer that nothing can be drawn into.
    const int maxSize = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    // The limit applies to the scaled size: 1500 points at a scale of 2 are 3000 pixels, refused
    // when the limit is 2048. A limit of 0 switches the upper test off.
    if (w < 0 || h < 0 || (maxSize > 0 && (w > maxSize || h > maxSize))) {
        return false;
    }

    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_nOldFBO);

    unsigned int powW = static_cast<unsigned int>(w);
    unsigned int powH = static_cast<unsigned int>(h);
    // Without support for other sizes both sides grow to a power of two: 300 x 200 becomes 512 x
    // 256. The content size stays 300 x 200, so only that part is shown and read back.
    if (!CCConfiguration::sharedConfiguration()->supportsNPOT()) {
        powW = static_cast<unsigned int>(ccNextPOT(static_cast<unsigned long>(w)));
        powH = static_cast<unsigned int>(ccNextPOT(static_cast<unsigned long>(h)));
    }

    // The texture starts transparent: GL clears it once it is attached below, instead of uploading a buffer of
    // zeros (with a software GL a 2048 x 2048 texture's zeros cost as much as the clear, twice over).
    m_ePixelFormat = format;
    m_pTexture = new CCTexture2D();
    m_pTexture->initWithData(nullptr, m_ePixelFormat, powW, powH,
                             CCSize(static_cast<float>(w), static_cast<float>(h)));

    GLint oldRenderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRenderbuffer);

    // Drivers reporting this extension get a second texture of the same size, which begin()
    // attaches briefly as the target of its clear. The zeros take four bytes a pixel, as much as
    // RGBA8888 needs.
    if (CCConfiguration::sharedConfiguration()->checkForGLExtension("GL_QCOM")) {
        void* data = calloc(static_cast<size_t>(powW) * powH, 4);
        if (data == nullptr) {
            return false;
        }
        m_pTextureCopy = new CCTexture2D();
        m_pTextureCopy->initWithData(data, m_ePixelFormat, powW, powH,
                                     CCSize(static_cast<float>(w), static_cast<float>(h)));
        free(data);
    }

    glGenFramebuffers(1, &m_uFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTexture->getName(), 0);
    {
        // The whole texture, whatever scissor, mask and clear colour are set; they are given back after.
        GLfloat clearColour[4] = {0, 0, 0, 0};
        GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        if (scissor) glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
        if (scissor) glEnable(GL_SCISSOR_TEST);
    }

    if (depthStencilFormat != 0) {
        glGenRenderbuffers(1, &m_uDepthRenderBufffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_uDepthRenderBufffer);
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, static_cast<GLsizei>(powW),
                              static_cast<GLsizei>(powH));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_uDepthRenderBufffer);
        // This format packs depth and stencil in one buffer, so the renderbuffer is attached a
        // second time. With another format no stencil attachment is made.
        if (depthStencilFormat == GL_DEPTH24_STENCIL8) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      m_uDepthRenderBufffer);
        }
    }

    m_pTexture->setAliasTexParameters();

    setSprite(CCSprite::createWithTexture(m_pTexture));
    m_pTexture->release();  // the sprite is the texture's only owner
    // GL stores the bottom row of a rendered picture first, while CCSprite puts texture row 0 at
    // its top edge. Unflipped, the picture would appear upside down.
    m_pSprite->setScaleY(-1);
    // Has to follow the sprite's creation, which picks a blend function from the texture's
    // premultiplied-alpha flag.
    m_pSprite->setBlendFunc(kCCBlendFuncPremultiplied);

    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRenderbuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_nOldFBO));

    m_bAutoDraw = false;
    addChild(m_pSprite);
    return true;
}

// Retains the new sprite before releasing the old one, so passing the current sprite cannot
// destroy it in between.
void CCRenderTexture::setSprite(CCSprite* sprite) {
    if (sprite != nullptr) {
        sprite->retain();
    }
    if (m_pSprite != nullptr) {
        m_pSprite->release();
    }
    m_pSprite = sprite;
}

void CCRenderTexture::begin() {
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();

    // Saved before the window projection below resets the viewport: end() gives back the viewport of whatever
    // target was drawn before, an enclosing render texture included.
    glGetIntegerv(GL_VIEWPORT, m_aOldViewport);

    CCDirector* director = CCDirector::sharedDirector();
    // Setting the same projection again reloads the window's matrices, so the scaling below does
    // not build on the transforms of the node being visited.
    director->setProjection(director->getProjection());

    const CCSize& texSize = m_pTexture->getContentSizeInPixels();
    const CCSize windowSize = director->getWinSizeInPixels();
    // For a window 960 pixels wide and a texture 480 wide the ratio is 2. The bounds become -0.5
    // and 0.5, and a projection over that range scales x by 2 / (0.5 + 0.5) = 2. This makes up for
    // the viewport being half as wide, so drawings keep their size in pixels.
    const float widthRatio = windowSize.width / texSize.width;
    const float heightRatio = windowSize.height / texSize.height;

    glViewport(0, 0, static_cast<GLsizei>(texSize.width), static_cast<GLsizei>(texSize.height));

    kmMat4 orthoMatrix;
    kmMat4OrthographicProjection(&orthoMatrix, -1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio,
                                 1.0f / heightRatio, -1, 1);
    kmGLMultMatrix(&orthoMatrix);

    // Read at each begin() instead of being kept from initialisation, so that end() returns to an
    // enclosing render texture if there is one.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_nOldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
    // A frame that draws a part of the view cuts its drawing to that part; the texture is drawn whole.
    m_bOldScissor = glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
    if (m_bOldScissor) glDisable(GL_SCISSOR_TEST);

    // The clear hits the copy, so the earlier pixels of the real texture survive it. A depth
    // renderbuffer stays attached throughout and takes part in the clear.
    if (m_pTextureCopy != nullptr) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTextureCopy->getName(), 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTexture->getName(), 0);
    }
}

void CCRenderTexture::end() {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_nOldFBO));
    if (m_bOldScissor) glEnable(GL_SCISSOR_TEST);
    m_bOldScissor = false;
    // Comes before glViewport, because the viewport saved by begin() must have the last word.
    CCDirector::sharedDirector()->setViewport();
    CCDirector::sharedDirector()->setNeedsRedraw();  // the texture's new pixels are shown by the next frame
    glViewport(m_aOldViewport[0], m_aOldViewport[1], m_aOldViewport[2], m_aOldViewport[3]);

    // Undoes both pushes of begin() and leaves the model-view stack current, which visit() relies
    // on for its own pop after draw().
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPopMatrix();
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a, 0, 0, GL_COLOR_BUFFER_BIT);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue) {
    beginWithClear(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue) {
    beginWithClear(r, g, b, a, depthValue, stencilValue,
                   GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Leaves the texture as the target, so the caller still owes an end(). The shorter overloads pass
// zeros for values whose flag they omit, and those are ignored.
void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                     GLbitfield flags) {
    begin();
    clearWithSavedState(r, g, b, a, depthValue, stencilValue, flags);
}

// Touches only the clear values whose bit is set in flags: with the depth bit alone, the colour
// and stencil values are neither read nor changed.
void CCRenderTexture::clearWithSavedState(float r, float g, float b, float a, float depthValue, int stencilValue,
                                          GLbitfield flags) {
    GLfloat clearColor[4] = {0, 0, 0, 0};
    GLfloat depthClearValue = 0;
    GLint stencilClearValue = 0;
    if (flags & GL_COLOR_BUFFER_BIT) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
        glClearColor(r, g, b, a);
    }
    if (flags & GL_DEPTH_BUFFER_BIT) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthClearValue);
        glClearDepth(depthValue);
    }
    if (flags & GL_STENCIL_BUFFER_BIT) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencilClearValue);
        glClearStencil(stencilValue);
    }
    glClear(flags);
    if (flags & GL_COLOR_BUFFER_BIT) {
        glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    }
    if (flags & GL_DEPTH_BUFFER_BIT) {
        glClearDepth(depthClearValue);
    }
    if (flags & GL_STENCIL_BUFFER_BIT) {
        glClearStencil(stencilClearValue);
    }
}

// Runs a complete pair, so it must not be called inside one on the same object: its begin() would
// overwrite the saved framebuffer with this object's own.
void CCRenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

void CCRenderTexture::clearDepth(float depthValue) {
    begin();
    clearWithSavedState(0, 0, 0, 0, depthValue, 0, GL_DEPTH_BUFFER_BIT);
    end();
}

void CCRenderTexture::clearStencil(int stencilValue) {
    clearWithSavedState(0, 0, 0, 0, 0, stencilValue, GL_STENCIL_BUFFER_BIT);
}

// Only the sprite is visited here; draw() sends the other children into the texture. The sprite
// comes first, so an auto-drawn picture is seen one frame after it was rendered.
void CCRenderTexture::visit() {
    if (!isVisible()) {
        return;
    }
    kmGLPushMatrix();
    const bool gridActive = m_pGrid != nullptr && m_pGrid->isActive();
    if (gridActive) {
        m_pGrid->beforeDraw();
        transformAncestors();
    }
    transform();
    m_pSprite->visit();
    draw();
    if (gridActive) {
        m_pGrid->afterDraw(this);
    }
    kmGLPopMatrix();
    m_uOrderOfArrival = 0;
}

void CCRenderTexture::draw() {
    if (!m_bAutoDraw) {
        return;
    }
    begin();
    // With no flags set the texture keeps its pixels, and the children are drawn over what earlier
    // frames left.
    if (m_uClearFlags != 0) {
        clearWithSavedState(m_sClearColor.r, m_sClearColor.g, m_sClearColor.b, m_sClearColor.a, m_fClearDepth,
                            m_nClearStencil, m_uClearFlags);
    }
    sortAllChildren();
    CCArray* children = getChildren();
    if (children != nullptr) {
        for (unsigned int i = 0; i < children->count(); ++i) {
            CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
            // The sprite samples the texture that is now the target, and GL leaves the result of
            // such a feedback loop undefined.
            if (child != m_pSprite) {
                child->visit();
            }
        }
    }
    end();
}

CCImage* CCRenderTexture::newCCImage(bool flipImage) {
    if (m_pTexture == nullptr) {
        return nullptr;
    }
    const CCSize& size = m_pTexture->getContentSizeInPixels();
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    // Four bytes a pixel whatever the texture's format, because the read below asks for RGBA: 100
    // x 50 pixels take 400 bytes a row, 20000 in all.
    const size_t rowBytes = static_cast<size_t>(width) * 4;

    // A texture can hold a gigabyte: without the memory for the copies there is no image.
    const size_t bytes = rowBytes * static_cast<size_t>(height);
    // Both buffers are obtained before begin(), so running out of memory returns with the GL state
    // untouched.
    std::unique_ptr<unsigned char[]> readBuffer(new (std::nothrow) unsigned char[bytes]);
    std::unique_ptr<unsigned char[]> flipped(flipImage ? new (std::nothrow) unsigned char[bytes] : nullptr);
    if (readBuffer == nullptr || (flipImage && flipped == nullptr)) {
        return nullptr;
    }

    begin();
    // Rows come without padding, as the row arithmetic below expects. The read takes the bound
    // framebuffer and so has to lie between begin() and end().
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, readBuffer.get());
    end();

    // GL hands the bottom row first.
    unsigned char* pixels = readBuffer.get();
    if (flipImage) {
        for (int row = 0; row < height; ++row) {
            // With a height of 50, row 0 is filled from row 49 and row 49 from row 0.
            memcpy(flipped.get() + static_cast<size_t>(row) * rowBytes,
                   readBuffer.get() + static_cast<size_t>(height - 1 - row) * rowBytes, rowBytes);
        }
        pixels = flipped.get();
    }
    // An image whose initialisation failed holds no pixels: the caller gets none, as from the other creators.
    CCImage* image = new CCImage();
    if (!image->initWithImageData(pixels, static_cast<int>(bytes), CCImage::kFmtRawData, width, height, 8)) {
        image->release();
        return nullptr;
    }
    return image;
}

bool CCRenderTexture::saveToFile(const char* path) { return saveImageTo(path ? path : "", false); }

bool CCRenderTexture::saveToFile(const char* fileName, eImageFormat) {
    return saveImageTo(CCFileUtils::sharedFileUtils()->getWritablePath() + (fileName ? fileName : ""), true);
}

// Owns the image that newCCImage() returns and releases it whether or not writing succeeded.
bool CCRenderTexture::saveImageTo(const std::string& fullPath, bool toRGB) {
    CCImage* image = newCCImage(true);
    if (image == nullptr) {
        return false;
    }
    const bool saved = image->saveToFile(fullPath.c_str(), toRGB);
    image->release();
    return saved;
}

}  // namespace stage2d
