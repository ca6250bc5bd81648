#include "document/GLDrawing.h"

#include <epoxy/egl.h>
#include <epoxy/glx.h>

#include <algorithm>

#include "engine/platform/CCCommon.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/ccTypes.h"
#include "kits/gl/DrawableSize.h"

bool HasCurrentGLContext() {
  // Without a current context GL answers nothing useful, or the GL loader stops the program.
  return eglGetCurrentContext() != EGL_NO_CONTEXT || glXGetCurrentContext() != nullptr;
}

bool IsUsableTextureSize(int width, int height) {
  if (width <= 0 || height <= 0 || !HasCurrentGLContext()) return false;
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  return width <= largest && height <= largest;
}

void LargestFrameBufferSize(int* width, int* height) {
  *width = *height = 0;
  if (!HasCurrentGLContext()) return;
  // The frame buffer draws into a texture: it is bounded by the largest texture too.
  GLint texture = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
  const glkit::DrawableSize drawable = glkit::largestDrawableSize();
  *width = std::max(0, std::min(texture, drawable.width));
  *height = std::max(0, std::min(texture, drawable.height));
}

bool IsUsableFrameBufferSize(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  int largestWidth = 0, largestHeight = 0;
  LargestFrameBufferSize(&largestWidth, &largestHeight);
  return width <= largestWidth && height <= largestHeight;
}

stage2d::CCGLProgram* ProgramOrPlainTexture(stage2d::CCGLProgram* program) {
  if (program) return program;
  static bool s_bLogged = false;
  if (!s_bLogged) {
    stage2d::CCLog("image filter without a program: textures draw with \"%s\" (no opacity)",
                   kCCShader_PositionTexture);
    s_bLogged = true;
  }
  return stage2d::CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture);
}

void DrawTexturedStrip(stage2d::CCGLProgram* program, GLuint texture, const GLfloat* vertices,
                       const GLfloat* texCoords) {
  if (!program || texture == 0) return;
  stage2d::ccGLEnableVertexAttribs(stage2d::kCCVertexAttribFlag_Position | stage2d::kCCVertexAttribFlag_TexCoords);
  program->use();
  program->setUniformsForBuiltins();
  stage2d::ccGLBindTexture2D(texture);
  glVertexAttribPointer(stage2d::kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
  glVertexAttribPointer(stage2d::kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  ++stage2d::g_uNumberOfDraws;
}

CBlendStateScope::CBlendStateScope(bool blend) {
  m_bWasEnabled = glIsEnabled(GL_BLEND);
  glGetIntegerv(GL_BLEND_SRC_RGB, &m_nSrc);
  glGetIntegerv(GL_BLEND_DST_RGB, &m_nDst);
  // The cache turns blending off for (one, zero) and on for anything else.
  if (blend) {
    stage2d::ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    stage2d::ccGLBlendFunc(GL_ONE, GL_ZERO);
  }
}

CBlendStateScope::~CBlendStateScope() {
  const GLenum src = static_cast<GLenum>(m_nSrc);
  const GLenum dst = static_cast<GLenum>(m_nDst);
  // The cache first, so that it records what GL is about to hold (blending off is (one, zero) there); then GL
  // gets back the caller's exact flag and factors, which the cache only skips on for equal requests.
  stage2d::ccGLBlendFunc(m_bWasEnabled ? src : GL_ONE, m_bWasEnabled ? dst : GL_ZERO);
  glBlendFunc(src, dst);
  if (m_bWasEnabled) {
    glEnable(GL_BLEND);
  } else {
    glDisable(GL_BLEND);
  }
}
