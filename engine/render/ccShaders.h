// GLSL texts of the engine's built-in programs. Each is compiled behind the uniform header of CCGLProgram,
// which declares the matrices and time values; samplers are declared by the texts that sample.
#ifndef QUELLANE_ENGINE_RENDER_CCSHADERS_H
#define QUELLANE_ENGINE_RENDER_CCSHADERS_H

namespace stage2d {

extern const char* const ccPositionTextureColor_vert;
extern const char* const ccPositionTextureColor_frag;
extern const char* const ccPositionTextureColorAlphaTest_frag;
extern const char* const ccPositionColor_vert;
extern const char* const ccPositionColor_frag;
extern const char* const ccPositionTexture_vert;
extern const char* const ccPositionTexture_frag;
extern const char* const ccPositionTexture_uColor_vert;
extern const char* const ccPositionTexture_uColor_frag;
extern const char* const ccPositionTextureA8Color_vert;
extern const char* const ccPositionTextureA8Color_frag;
extern const char* const ccPosition_uColor_vert;
extern const char* const ccPosition_uColor_frag;
extern const char* const ccPositionColorLengthTexture_vert;
extern const char* const ccPositionColorLengthTexture_frag;

}  // namespace stage2d

#endif
