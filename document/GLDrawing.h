#pragma once
// Drawing steps shared by the document's textures, surfaces and glyph functions. Every state change goes
// through the engine's GL state cache, so engine nodes drawn afterwards find GL as the cache says.

#include <epoxy/gl.h>

namespace stage2d {
class CCGLProgram;
}

// True when the calling thread has a GL context current.
bool HasCurrentGLContext();
// True when a texture or frame buffer of width x height can be made: both sides above 0 and not above GL's
// largest texture, with a GL context current.
bool IsUsableTextureSize(int width, int height);
// The largest frame buffer GL lets this context draw into whole: a texture's, a render buffer's and a viewport's
// largest sides, the smallest of each. 0 x 0 without a current GL context.
void LargestFrameBufferSize(int* width, int* height);
// True when a frame buffer of width x height can be made and drawn into whole (see LargestFrameBufferSize).
bool IsUsableFrameBufferSize(int width, int height);

// The program itself, or the engine's plain texture program when there is none (a filter whose shaders did
// not build); the fallback is logged once.
stage2d::CCGLProgram* ProgramOrPlainTexture(stage2d::CCGLProgram* program);

// Position and texture-coordinate attributes on, the program in use with the engine's built-ins, the texture
// bound on unit 0; draws the four (x, y) vertices as a triangle strip and counts one draw.
void DrawTexturedStrip(stage2d::CCGLProgram* program, GLuint texture, const GLfloat* vertices,
                       const GLfloat* texCoords);

// Saves whether GL blends and with which factors; sets premultiplied "over" blending (or none) through the
// cache; restores the saved state on destruction, leaving the cache true to GL.
class CBlendStateScope {
 public:
  explicit CBlendStateScope(bool blend);
  ~CBlendStateScope();
  CBlendStateScope(const CBlendStateScope&) = delete;
  CBlendStateScope& operator=(const CBlendStateScope&) = delete;

 private:
  GLboolean m_bWasEnabled = GL_FALSE;
  GLint m_nSrc = GL_ONE;
  GLint m_nDst = GL_ZERO;
};
