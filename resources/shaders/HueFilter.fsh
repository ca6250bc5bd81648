// Hue: the hue turned by "hueAdjust" radians (a rotation of the YIQ chroma plane).
// Texels are premultiplied: the adjustment works on straight colour, and "opacity" scales the result.
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
uniform float opacity;
uniform float hueAdjust;
vec4 straight(vec4 texel)
{
    return texel.a > 0.0 ? vec4(texel.rgb / texel.a, texel.a) : vec4(0.0);
}

void main()
{
    vec4 c = straight(texture2D(CC_Texture0, v_texCoord));
    vec3 rgb;
    float y = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    float i = dot(c.rgb, vec3(0.595716, -0.274453, -0.321263));
    float q = dot(c.rgb, vec3(0.211456, -0.522591, 0.311135));
    float turnedI = i * cos(hueAdjust) - q * sin(hueAdjust);
    float turnedQ = i * sin(hueAdjust) + q * cos(hueAdjust);
    rgb = vec3(y + 0.9563 * turnedI + 0.6210 * turnedQ,
               y - 0.2721 * turnedI - 0.6474 * turnedQ,
               y - 1.1070 * turnedI + 1.7046 * turnedQ);
    float alpha = c.a * opacity;
    gl_FragColor = vec4(clamp(rgb, 0.0, 1.0) * alpha, alpha);
}
