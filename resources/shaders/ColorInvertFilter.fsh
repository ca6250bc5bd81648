// Negative: each channel inverted.
// Texels are premultiplied: the adjustment works on straight colour, and "opacity" scales the result.
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
uniform float opacity;

vec4 straight(vec4 texel)
{
    return texel.a > 0.0 ? vec4(texel.rgb / texel.a, texel.a) : vec4(0.0);
}

void main()
{
    vec4 c = straight(texture2D(CC_Texture0, v_texCoord));
    vec3 rgb;
    rgb = vec3(1.0) - c.rgb;
    float alpha = c.a * opacity;
    gl_FragColor = vec4(clamp(rgb, 0.0, 1.0) * alpha, alpha);
}
