// Cross-hatch: the picture as ink lines "crossHatchSpacing" apart and "lineWidth" wide on white, the darker
// tones with more directions of lines.
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
uniform float opacity;
uniform float crossHatchSpacing;
uniform float lineWidth;

void main()
{
    vec4 texel = texture2D(CC_Texture0, v_texCoord);
    vec3 colour = texel.a > 0.0 ? texel.rgb / texel.a : vec3(0.0);
    float luma = dot(colour, vec3(0.2125, 0.7154, 0.0721));
    float spacing = abs(crossHatchSpacing) + 0.0001;
    float x = v_texCoord.x;
    float y = v_texCoord.y;
    float ink = 0.0;
    if (luma < 1.00 && mod(x + y, spacing) <= lineWidth) ink = 1.0;
    if (luma < 0.75 && mod(x - y, spacing) <= lineWidth) ink = 1.0;
    if (luma < 0.50 && mod(x + y - spacing * 0.5, spacing) <= lineWidth) ink = 1.0;
    if (luma < 0.30 && mod(x - y - spacing * 0.5, spacing) <= lineWidth) ink = 1.0;
    float alpha = texel.a * opacity;
    gl_FragColor = vec4(vec3(1.0 - ink) * alpha, alpha);
}
