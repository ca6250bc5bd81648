// A framebuffer object whose colour attachment is a texture: what a grid renders its node into.
#ifndef QUELLANE_ENGINE_RENDER_CCGRABBER_H
#define QUELLANE_ENGINE_RENDER_CCGRABBER_H

#include <epoxy/gl.h>

#include "engine/foundation/CCObject.h"

namespace stage2d {

class CCTexture2D;

class CCGrabber : public CCObject {
public:
    CCGrabber();
    ~CCGrabber() override;

    // Attaches the texture; false when the framebuffer is not complete with it. The bound framebuffer is
    // left as it was.
    bool grab(CCTexture2D* texture);
    // Draws into the texture from now on, cleared to transparent black.
    void beforeRender(CCTexture2D* texture);
    // Back to the framebuffer and clear colour of before.
    void afterRender(CCTexture2D* texture);

private:
    GLuint m_FBO = 0;
    GLint m_oldFBO = 0;
    GLfloat m_oldClearColor[4] = {0, 0, 0, 0};
};

}  // namespace stage2d

#endif
