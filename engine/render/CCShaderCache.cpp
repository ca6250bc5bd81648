/*
 * Compiles and links a fixed table of GL programs and hands them out by name from a dictionary.
 * The first request for the shared cache builds the whole table, so a GL context must be current
 * by then. The table index ties a key to its sources and attribute slots, and both the first build
 * and the rebuild after a lost context go through the same routine. A rebuild keeps the program
 * objects, so pointers to them held elsewhere stay usable.
 */
#include "engine/render/CCShaderCache.h"

#include "engine/foundation/CCDictionary.h"
#include "engine/platform/CCCommon.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/ccShaders.h"

namespace stage2d {

namespace {

CCShaderCache* s_pSharedShaderCache = nullptr;

struct AttributeBinding {
    const char* name;
    GLuint index;
};

// The sources are held as addresses of the string pointers and read only when a program is built,
// so the table does not depend on those variables being initialised first. Entries of attributes
// beyond attributeCount are unused.
struct BuiltInProgram {
    const char* key;
    const char* const* vertex;
    const char* const* fragment;
    AttributeBinding attributes[3];
    int attributeCount;
};

// The row order is the index taken by loadDefaultShader() and builtInKey(). A new row needs a
// higher kBuiltInProgramCount, and a program with a fourth attribute needs a larger attributes
// array.
const BuiltInProgram kBuiltInPrograms[CCShaderCache::kBuiltInProgramCount] = {
    {kCCShader_PositionTextureColor,
     &ccPositionTextureColor_vert,
     &ccPositionTextureColor_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position},
      {kCCAttributeNameColor, kCCVertexAttrib_Color},
      {kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords}},
     3},
    {kCCShader_PositionTextureColorAlphaTest,
     &ccPositionTextureColor_vert,
     &ccPositionTextureColorAlphaTest_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position},
      {kCCAttributeNameColor, kCCVertexAttrib_Color},
      {kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords}},
     3},
    {kCCShader_PositionColor,
     &ccPositionColor_vert,
     &ccPositionColor_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position}, {kCCAttributeNameColor, kCCVertexAttrib_Color}},
     2},
    {kCCShader_PositionTexture,
     &ccPositionTexture_vert,
     &ccPositionTexture_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position},
      {kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords}},
     2},
    {kCCShader_PositionTexture_uColor,
     &ccPositionTexture_uColor_vert,
     &ccPositionTexture_uColor_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position},
      {kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords}},
     2},
    {kCCShader_PositionTextureA8Color,
     &ccPositionTextureA8Color_vert,
     &ccPositionTextureA8Color_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position},
      {kCCAttributeNameColor, kCCVertexAttrib_Color},
      {kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords}},
     3},
    {kCCShader_Position_uColor,
     &ccPosition_uColor_vert,
     &ccPosition_uColor_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position}},
     1},
    {kCCShader_PositionLengthTexureColor,
     &ccPositionColorLengthTexture_vert,
     &ccPositionColorLengthTexture_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position},
      {kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords},
      {kCCAttributeNameColor, kCCVertexAttrib_Color}},
     3},
};

}  // namespace

CCShaderCache* CCShaderCache::sharedShaderCache() {
    if (s_pSharedShaderCache == nullptr) {
        s_pSharedShaderCache = new CCShaderCache();
        if (!s_pSharedShaderCache->init()) {
            delete s_pSharedShaderCache;
            s_pSharedShaderCache = nullptr;
        }
    }
    return s_pSharedShaderCache;
}

// Drops the shared reference and clears the pointer, so the next sharedShaderCache() call builds a
// new cache with new program objects.
void CCShaderCache::purgeSharedShaderCache() {
    if (s_pSharedShaderCache != nullptr) {
        s_pSharedShaderCache->release();
        s_pSharedShaderCache = nullptr;
    }
}

CCShaderCache::CCShaderCache() = default;

CCShaderCache::~CCShaderCache() {
    if (m_pPrograms != nullptr) {
        m_pPrograms->release();
    }
}

bool CCShaderCache::init() {
    m_pPrograms = new CCDictionary();
    loadDefaultShaders();
    return true;
}

const char* CCShaderCache::builtInKey(int index) {
    if (index < 0 || index >= kBuiltInProgramCount) {
        return nullptr;
    }
    return kBuiltInPrograms[index].key;
}

void CCShaderCache::loadDefaultShaders() {
    for (int index = 0; index < kBuiltInProgramCount; ++index) {
        CCGLProgram* program = new CCGLProgram();
        loadDefaultShader(program, index);
        // Stored even when the build failed, so the key still finds an object; the failure shows
        // only in the log. The release that follows gives up the creation reference and leaves the
        // dictionary's.
        m_pPrograms->setObject(program, kBuiltInPrograms[index].key);
        program->release();
    }
}

bool CCShaderCache::loadDefaultShader(CCGLProgram* program, int index) {
    if (index < 0 || index >= kBuiltInProgramCount) {
        return false;
    }
    const BuiltInProgram& builtIn = kBuiltInPrograms[index];
    bool built = program->initWithVertexShaderByteArray(*builtIn.vertex, *builtIn.fragment);
    // GL applies attribute bindings at link time, so they have to be set before link().
    for (int i = 0; i < builtIn.attributeCount; ++i) {
        program->addAttribute(builtIn.attributes[i].name, builtIn.attributes[i].index);
    }
    // link() stands on the left so that it runs even after a failed compilation; the other way
    // round it would be skipped. Uniform locations exist only after linking, hence
    // updateUniforms() comes last.
    built = program->link() && built;
    program->updateUniforms();
    if (!built) {
        CCLog("CCShaderCache: the built-in program %s could not be built", builtIn.key);
    }
    return built;
}

void CCShaderCache::reloadDefaultShaders() {
    for (int index = 0; index < kBuiltInProgramCount; ++index) {
        // Looks the object up by key, so a program that addProgram() put under a built-in key is
        // rebuilt from the built-in sources too. Programs under other keys are not touched.
        CCGLProgram* program = programForKey(kBuiltInPrograms[index].key);
        if (program == nullptr) {
            continue;
        }
        program->reset();
        loadDefaultShader(program, index);
    }
}

CCGLProgram* CCShaderCache::programForKey(const char* key) {
    return static_cast<CCGLProgram*>(m_pPrograms->objectForKey(key));
}

void CCShaderCache::addProgram(CCGLProgram* program, const char* key) { m_pPrograms->setObject(program, key); }

}  // namespace stage2d
