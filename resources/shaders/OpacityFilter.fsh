// Opacity: the premultiplied texel scaled by "opacity"; how a layer's alpha reaches the composite.
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
uniform float opacity;

void main()
{
    gl_FragColor = texture2D(CC_Texture0, v_texCoord) * opacity;
}
