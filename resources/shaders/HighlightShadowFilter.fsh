// Highlights and shadows: "shadows" lifts (or deepens) the dark tones, "highlights" below 1 darkens the light ones.
// Texels are premultiplied: the adjustment works on straight colour, and "opacity" scales the result.
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
uniform float opacity;
uniform float shadows;
uniform float highlights;
vec4 straight(vec4 texel)
{
    return texel.a > 0.0 ? vec4(texel.rgb / texel.a, texel.a) : vec4(0.0);
}

void main()
{
    vec4 c = straight(texture2D(CC_Texture0, v_texCoord));
    vec3 rgb;
    float luma = dot(c.rgb, vec3(0.3, 0.59, 0.11));
    float shadowWeight = 1.0 - smoothstep(0.0, 0.5, luma);
    float highlightWeight = smoothstep(0.5, 1.0, luma);
    float shifted = luma + 0.5 * shadows * shadowWeight + 0.5 * (highlights - 1.0) * highlightWeight;
    rgb = c.rgb + vec3(shifted - luma);
    float alpha = c.a * opacity;
    gl_FragColor = vec4(clamp(rgb, 0.0, 1.0) * alpha, alpha);
}
