#include "engine/scene/CCConfiguration.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

#include <cstring>

namespace stage2d {

namespace {
CCConfiguration* s_gSharedConfiguration = nullptr;

bool hasCurrentGLContext() {
    // Without a current context a GL query answers nothing useful (or stops the GL loader outright).
    return eglGetCurrentContext() != EGL_NO_CONTEXT || glXGetCurrentContext() != nullptr;
}
}  // namespace

CCConfiguration* CCConfiguration::sharedConfiguration() {
    if (!s_gSharedConfiguration) {
        s_gSharedConfiguration = new CCConfiguration();
        s_gSharedConfiguration->init();
    } else if (!s_gSharedConfiguration->m_bQueried) {
        s_gSharedConfiguration->init();
    }
    return s_gSharedConfiguration;
}

void CCConfiguration::purgeConfiguration() {
    if (s_gSharedConfiguration) {
        s_gSharedConfiguration->release();
        s_gSharedConfiguration = nullptr;
    }
}

bool CCConfiguration::init() {
    m_bSupportsNPOT = true;
    if (!hasCurrentGLContext()) {
        m_pGlExtensions = nullptr;
        m_nMaxTextureSize = 0;
        m_nMaxTextureUnits = 0;
        readExtensionFlags();
        m_bQueried = false;
        return true;
    }
    // Keep our own copy: the driver's string dies with the context that gave it.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    m_testExtensions = extensions ? extensions : "";
    m_pGlExtensions = m_testExtensions.c_str();
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    m_nMaxTextureSize = value;
    value = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &value);
    m_nMaxTextureUnits = value;
    readExtensionFlags();
    // A context that answers 0 is not usable yet; ask again next time.
    m_bQueried = m_nMaxTextureSize > 0;
    return true;
}

void CCConfiguration::readExtensionFlags() {
    m_bSupportsPVRTC = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    m_bSupportsNPOT = true;
    // Spelled with three eights: as a substring it also matches the four-eight name.
    m_bSupportsBGRA8888 = checkForGLExtension("GL_IMG_texture_format_BGRA888");
    m_bSupportsDiscardFramebuffer = checkForGLExtension("GL_EXT_discard_framebuffer");
    m_bSupportsShareableVAO = checkForGLExtension("vertex_array_object");
}

bool CCConfiguration::checkForGLExtension(const std::string& name) const {
    if (!m_pGlExtensions) return false;
    return std::strstr(m_pGlExtensions, name.c_str()) != nullptr;
}

void CCConfiguration::setExtensionsForTesting(const char* extensions) {
    if (extensions) {
        m_testExtensions = extensions;
        m_pGlExtensions = m_testExtensions.c_str();
    } else {
        m_pGlExtensions = nullptr;
    }
    readExtensionFlags();
}

}  // namespace stage2d
