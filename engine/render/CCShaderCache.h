// Process-wide registry of GL programs by name; builds the eight built-in programs on first use.
#ifndef QUELLANE_ENGINE_RENDER_CCSHADERCACHE_H
#define QUELLANE_ENGINE_RENDER_CCSHADERCACHE_H

#include "engine/foundation/CCObject.h"

namespace stage2d {

class CCDictionary;
class CCGLProgram;

#define kCCShader_PositionTextureColor "ShaderPositionTextureColor"
#define kCCShader_PositionTextureColorAlphaTest "ShaderPositionTextureColorAlphaTest"
#define kCCShader_PositionColor "ShaderPositionColor"
#define kCCShader_PositionTexture "ShaderPositionTexture"
#define kCCShader_PositionTexture_uColor "ShaderPositionTexture_uColor"
#define kCCShader_PositionTextureA8Color "ShaderPositionTextureA8Color"
#define kCCShader_Position_uColor "ShaderPosition_uColor"
#define kCCShader_PositionLengthTexureColor "ShaderPositionLengthTextureColor"

class CCShaderCache : public CCObject {
public:
    static CCShaderCache* sharedShaderCache();
    static void purgeSharedShaderCache();

    CCShaderCache();
    ~CCShaderCache() override;

    bool init();
    void loadDefaultShaders();
    // Builds the built-in program of that index (0 to 7) into the given object; other indices do nothing.
    // False when the program does not compile or link.
    bool loadDefaultShader(CCGLProgram* program, int index);
    // Rebuilds the built-in programs in place after the GL context was lost.
    void reloadDefaultShaders();

    CCGLProgram* programForKey(const char* key);
    void addProgram(CCGLProgram* program, const char* key);

    static const int kBuiltInProgramCount = 8;
    static const char* builtInKey(int index);

private:
    CCDictionary* m_pPrograms = nullptr;
};

}  // namespace stage2d

#endif
