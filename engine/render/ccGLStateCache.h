// Cache between the engine and a few pieces of GL state: the current program, the blend function, the 2-D
// texture of each unit, the bound vertex array object and the enabled vertex attribute arrays. Each function
// remembers what it last gave GL and skips the call when asked for the same again, so everything that draws
// must change these states through here. One copy for the one GL context; main thread only.
#ifndef QUELLANE_ENGINE_RENDER_CCGLSTATECACHE_H
#define QUELLANE_ENGINE_RENDER_CCGLSTATECACHE_H

#include <epoxy/gl.h>

namespace stage2d {

// Attribute indices every engine program binds its attributes to, and the flag bits that
// ccGLEnableVertexAttribs takes for them.
enum {
    kCCVertexAttrib_Position = 0,
    kCCVertexAttrib_Color = 1,
    kCCVertexAttrib_TexCoords = 2,
    kCCVertexAttrib_MAX = 3,
};

enum {
    kCCVertexAttribFlag_None = 0,
    kCCVertexAttribFlag_Position = 1 << 0,
    kCCVertexAttribFlag_Color = 1 << 1,
    kCCVertexAttribFlag_TexCoords = 1 << 2,
    kCCVertexAttribFlag_PosColorTex = kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color |
                                      kCCVertexAttribFlag_TexCoords,
};

// Server-side capabilities a node asks for (a mask); nothing is applied through the cache.
typedef unsigned int ccGLServerState;
const ccGLServerState CC_GL_ALL = 0;

// Texture units the cache tracks; a higher unit is ignored.
const unsigned int kCCMaxActiveTexture = 16;

void ccGLUseProgram(GLuint program);
void ccGLDeleteProgram(GLuint program);
void ccGLBlendFunc(GLenum sfactor, GLenum dfactor);
void ccGLBlendResetToCache();
void ccGLBindTexture2D(GLuint textureId);
void ccGLBindTexture2DN(GLuint textureUnit, GLuint textureId);
// Deletes the texture and forgets it on every unit (GL unbinds it everywhere); the unit argument is kept for
// callers that name the unit they bound it on.
void ccGLDeleteTexture(GLuint textureId);
void ccGLDeleteTextureN(GLuint textureUnit, GLuint textureId);
void ccGLBindVAO(GLuint vaoId);
void ccGLEnable(ccGLServerState flags);
void ccGLEnableVertexAttribs(unsigned int flags);
void ccSetProjectionMatrixDirty();
void ccGLInvalidateStateCache();

}  // namespace stage2d

#endif
