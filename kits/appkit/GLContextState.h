#pragma once
// The GL state of one context that its client sets and expects to find again in its next frame: capabilities,
// blending, depth, scissor, viewport, clear values, the program, the vertex array object, the array buffer,
// pixel alignment, the active texture unit and the 2-D texture of each unit. The framebuffer binding is not
// part of it: the view binds its own at every frame.

#include <epoxy/gl.h>

namespace appkit {

struct GLContextState {
  static constexpr int kMaxTextureUnits = 16;

  // Reads the state of the current context.
  static GLContextState capture();
  // Gives the current context this state again.
  void apply() const;

  GLboolean depthTest = GL_FALSE, blend = GL_FALSE, scissorTest = GL_FALSE, cullFace = GL_FALSE,
            stencilTest = GL_FALSE;
  GLint depthFunc = GL_LESS;
  GLboolean depthMask = GL_TRUE;
  GLfloat clearDepth = 1;
  GLint blendSrcRGB = GL_ONE, blendDstRGB = GL_ZERO, blendSrcAlpha = GL_ONE, blendDstAlpha = GL_ZERO;
  GLint blendEquationRGB = GL_FUNC_ADD, blendEquationAlpha = GL_FUNC_ADD;
  GLint scissorBox[4] = {};
  GLint viewport[4] = {};
  GLfloat clearColor[4] = {};
  GLboolean colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  GLint program = 0, vertexArray = 0, arrayBuffer = 0;
  GLint unpackAlignment = 4, packAlignment = 4;
  GLint activeTexture = GL_TEXTURE0;
  int textureUnits = 0;  // how many entries of texture2D are in use
  GLint texture2D[kMaxTextureUnits] = {};
};

}  // namespace appkit
