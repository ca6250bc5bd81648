// Pixellate: the picture in square blocks, each the colour at its centre.
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
uniform float opacity;

void main()
{
    vec2 block = vec2(0.02);
    vec2 centre = (floor(v_texCoord / block) + 0.5) * block;
    gl_FragColor = texture2D(CC_Texture0, centre) * opacity;
}
