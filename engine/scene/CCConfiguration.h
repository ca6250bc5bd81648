// What the OpenGL implementation offers, queried once from the current context.
#ifndef QUELLANE_ENGINE_SCENE_CCCONFIGURATION_H
#define QUELLANE_ENGINE_SCENE_CCCONFIGURATION_H

#include <string>

#include "engine/scene/SceneFoundation.h"

namespace stage2d {

class CCConfiguration : public CCObject {
public:
    // Creates the singleton on first use. Without a current GL context the queries are repeated on later
    // calls, so a size of 0 read before the context existed is never kept.
    static CCConfiguration* sharedConfiguration();
    static void purgeConfiguration();

    bool init();
    bool checkForGLExtension(const std::string& name) const;

    int getMaxTextureSize() const { return m_nMaxTextureSize; }
    int getMaxTextureUnits() const { return m_nMaxTextureUnits; }
    bool supportsNPOT() const { return m_bSupportsNPOT; }
    bool supportsPVRTC() const { return m_bSupportsPVRTC; }
    bool supportsBGRA8888() const { return m_bSupportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return m_bSupportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return m_bSupportsShareableVAO; }
    // True once the values came from a live GL context.
    bool isQueried() const { return m_bQueried; }

    // Derives the extension flags from an extension text (null: none), as init() does with the GL's own.
    void setExtensionsForTesting(const char* extensions);

private:
    void readExtensionFlags();

    int m_nMaxTextureSize = 0;
    bool m_bSupportsPVRTC = false;
    bool m_bSupportsNPOT = false;
    bool m_bSupportsBGRA8888 = false;
    bool m_bSupportsDiscardFramebuffer = false;
    bool m_bSupportsShareableVAO = false;
    int m_nMaxTextureUnits = 0;
    const char* m_pGlExtensions = nullptr;
    std::string m_testExtensions;
    bool m_bQueried = false;
};

}  // namespace stage2d

#endif
