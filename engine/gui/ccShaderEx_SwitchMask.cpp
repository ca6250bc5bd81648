/*
 * Holds the fragment source that keeps the texture's colour, multiplies its alpha by the mask's at
 * the same coordinate, then tints by the vertex colour.
 */
#include "engine/gui/ccShaderEx_SwitchMask.h"

namespace stage2d {

const char* const ccExSwitchMask_frag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform sampler2D u_mask;

void main()
{
    vec4 texColor = texture2D(u_texture, v_texCoord);
    vec4 maskColor = texture2D(u_mask, v_texCoord);
    gl_FragColor = v_fragmentColor * vec4(texColor.r, texColor.g, texColor.b, maskColor.a * texColor.a);
}
)";

}  // namespace stage2d
