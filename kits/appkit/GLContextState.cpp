/*
 * Copies a set of GL state out of the current context and writes it back later. Both directions
 * act on whichever context is current, so the caller must make the right one current first.
 * capture and apply cover the same fields, and a value added to one needs its counterpart in the
 * other. Each walks the texture units by switching the active unit, and puts that unit back at the
 * end.
 */
#include "kits/appkit/GLContextState.h"

#include <algorithm>

namespace appkit {

namespace {

// Pairs each capability with the member that stores it. capture and apply both loop over this
// table, so a new row covers saving and restoring together.
const struct {
  GLenum cap;
  GLboolean GLContextState::*field;
} kCapabilities[] = {
    {GL_DEPTH_TEST, &GLContextState::depthTest},   {GL_BLEND, &GLContextState::blend},
    {GL_SCISSOR_TEST, &GLContextState::scissorTest}, {GL_CULL_FACE, &GLContextState::cullFace},
    {GL_STENCIL_TEST, &GLContextState::stencilTest},
};

}  // namespace

GLContextState GLContextState::capture() {
  GLContextState s;
  for (const auto& c : kCapabilities) s.*c.field = glIsEnabled(c.cap);
  glGetIntegerv(GL_DEPTH_FUNC, &s.depthFunc);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &s.clearDepth);
  glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendSrcRGB);
  glGetIntegerv(GL_BLEND_DST_RGB, &s.blendDstRGB);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.blendSrcAlpha);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &s.blendDstAlpha);
  glGetIntegerv(GL_BLEND_EQUATION_RGB, &s.blendEquationRGB);
  glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &s.blendEquationAlpha);
  glGetIntegerv(GL_SCISSOR_BOX, s.scissorBox);
  glGetIntegerv(GL_VIEWPORT, s.viewport);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColor);
  glGetBooleanv(GL_COLOR_WRITEMASK, s.colorMask);
  glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vertexArray);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.arrayBuffer);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &s.unpackAlignment);
  glGetIntegerv(GL_PACK_ALIGNMENT, &s.packAlignment);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
  GLint units = 0;
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
  // Clamped to the size of texture2D: with 96 units reported, the first 16 are saved and apply
  // leaves the rest alone. units starts at 0, so a query that writes nothing saves no textures.
  s.textureUnits = std::clamp(units, 0, kMaxTextureUnits);
  for (int i = 0; i < s.textureUnits; ++i) {
    // GL reports the 2-D binding of the active unit only, so each unit is made active in turn. The
    // client's active unit therefore has to be read before this loop.
    glActiveTexture(GL_TEXTURE0 + i);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture2D[i]);
  }
  glActiveTexture(s.activeTexture);
  return s;
}

void GLContextState::apply() const {
  for (const auto& c : kCapabilities) {
    if (this->*c.field) {
      glEnable(c.cap);
    } else {
      glDisable(c.cap);
    }
  }
  glDepthFunc(depthFunc);
  glDepthMask(depthMask);
  glClearDepth(clearDepth);
  glBlendFuncSeparate(blendSrcRGB, blendDstRGB, blendSrcAlpha, blendDstAlpha);
  glBlendEquationSeparate(blendEquationRGB, blendEquationAlpha);
  glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
  glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
  // A name deleted since the capture is not bound again (binding it would make a new object of that name).
  glUseProgram(glIsProgram(program) ? program : 0);
  glBindVertexArray(vertexArray == 0 || glIsVertexArray(vertexArray) ? vertexArray : 0);
  // The array buffer binding belongs to the context, not to the vertex array object, so binding
  // the vertex array above does not bring it back.
  glBindBuffer(GL_ARRAY_BUFFER, arrayBuffer == 0 || glIsBuffer(arrayBuffer) ? arrayBuffer : 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
  glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
  for (int i = 0; i < textureUnits; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, texture2D[i] == 0 || glIsTexture(texture2D[i]) ? texture2D[i] : 0);
  }
  // Must come after the loop, which leaves the last restored unit active; the client's next
  // glBindTexture would otherwise land on that unit.
  glActiveTexture(activeTexture);
}

}  // namespace appkit
