// Halftone: black dots on white, one per cell of "fractionalWidthOfPixel" (a fiftieth of the width at 1.0),
// "aspectRatio" height / width; a dot's size follows the darkness at the cell's centre, times "dotScaling".
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
uniform float opacity;
uniform float fractionalWidthOfPixel;
uniform float aspectRatio;
uniform float dotScaling;

void main()
{
    float cellWidth = max(fractionalWidthOfPixel * 0.02, 0.0005);
    float ratio = max(aspectRatio, 0.01);
    vec2 cell = vec2(cellWidth, cellWidth / ratio);
    vec2 centre = (floor(v_texCoord / cell) + 0.5) * cell;
    vec4 texel = texture2D(CC_Texture0, centre);
    vec3 colour = texel.a > 0.0 ? texel.rgb / texel.a : vec3(0.0);
    float luma = dot(colour, vec3(0.2125, 0.7154, 0.0721));
    vec2 offset = (v_texCoord - centre) / cell;
    float dotRadius = (1.0 - luma) * 0.5 * dotScaling;
    float ink = length(offset) < dotRadius ? 1.0 : 0.0;
    float alpha = texture2D(CC_Texture0, v_texCoord).a * opacity;
    gl_FragColor = vec4(vec3(1.0 - ink) * alpha, alpha);
}
