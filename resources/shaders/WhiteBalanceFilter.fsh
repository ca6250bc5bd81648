// White balance: "temperature" in kelvin (5000 neutral; lower warms the picture), "tint" towards magenta (positive) or green.
// Texels are premultiplied: the adjustment works on straight colour, and "opacity" scales the result.
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
uniform float opacity;
uniform float temperature;
uniform float tint;
vec4 straight(vec4 texel)
{
    return texel.a > 0.0 ? vec4(texel.rgb / texel.a, texel.a) : vec4(0.0);
}

void main()
{
    vec4 c = straight(texture2D(CC_Texture0, v_texCoord));
    vec3 rgb;
    float warm = (5000.0 - temperature) / 4000.0;
    rgb = c.rgb * vec3(1.0 + 0.2 * warm, 1.0 - 0.2 * tint, 1.0 - 0.2 * warm);
    float alpha = c.a * opacity;
    gl_FragColor = vec4(clamp(rgb, 0.0, 1.0) * alpha, alpha);
}
