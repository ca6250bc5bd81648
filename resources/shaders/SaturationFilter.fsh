// Saturation: 0 grey, 0.5 unchanged, 1 doubled.
// Texels are premultiplied: the adjustment works on straight colour, and "opacity" scales the result.
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
uniform float opacity;
uniform float saturation;
vec4 straight(vec4 texel)
{
    return texel.a > 0.0 ? vec4(texel.rgb / texel.a, texel.a) : vec4(0.0);
}

void main()
{
    vec4 c = straight(texture2D(CC_Texture0, v_texCoord));
    vec3 rgb;
    vec3 grey = vec3(dot(c.rgb, vec3(0.2125, 0.7154, 0.0721)));
    rgb = mix(grey, c.rgb, saturation * 2.0);
    float alpha = c.a * opacity;
    gl_FragColor = vec4(clamp(rgb, 0.0, 1.0) * alpha, alpha);
}
