/*
 * Draws into a texture through a framebuffer object it owns. grab attaches the texture first;
 * beforeRender and afterRender then bracket the drawing and share the saved binding and clear
 * colour, so a second pair on one grabber must not nest inside the first.
 */
#include "engine/render/CCGrabber.h"

#include "engine/render/CCTexture2D.h"

namespace stage2d {

CCGrabber::CCGrabber() { glGenFramebuffers(1, &m_FBO); }

CCGrabber::~CCGrabber() { glDeleteFramebuffers(1, &m_FBO); }

bool CCGrabber::grab(CCTexture2D* texture) {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_FBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_oldFBO));
    return complete;
}

void CCGrabber::beforeRender(CCTexture2D*) {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_FBO);
    // The clear colour is global GL state, read here before the next line replaces it.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, m_oldClearColor);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CCGrabber::afterRender(CCTexture2D*) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_oldFBO));
    glClearColor(m_oldClearColor[0], m_oldClearColor[1], m_oldClearColor[2], m_oldClearColor[3]);
}

}  // namespace stage2d
