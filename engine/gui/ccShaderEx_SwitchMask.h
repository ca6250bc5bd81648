// The switch's mask shader: the strip's colour with the mask's alpha (desktop GLSL, no version line), used
// with the engine's position-texture-colour vertex shader.
#ifndef QUELLANE_ENGINE_GUI_CCSHADEREX_SWITCHMASK_H
#define QUELLANE_ENGINE_GUI_CCSHADEREX_SWITCHMASK_H

namespace stage2d {

extern const char* const ccExSwitchMask_frag;

}  // namespace stage2d

#endif
