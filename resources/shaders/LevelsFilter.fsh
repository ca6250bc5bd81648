// Levels: input range "min".."max" with mid-tone "mid", mapped onto "minOutput".."maxOutput".
// Texels are premultiplied: the adjustment works on straight colour, and "opacity" scales the result.
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
uniform float opacity;
uniform vec3 min;
uniform vec3 mid;
uniform vec3 max;
uniform vec3 minOutput;
uniform vec3 maxOutput;
vec4 straight(vec4 texel)
{
    return texel.a > 0.0 ? vec4(texel.rgb / texel.a, texel.a) : vec4(0.0);
}

void main()
{
    vec4 c = straight(texture2D(CC_Texture0, v_texCoord));
    vec3 rgb;
    // The names hide GLSL's own min and max here: only clamp, log, pow and mix are used.
    vec3 range = clamp(max - min, vec3(0.001), vec3(1.0));
    vec3 level = clamp((c.rgb - min) / range, 0.0, 1.0);
    vec3 midLevel = clamp((mid - min) / range, vec3(0.001), vec3(0.999));
    level = pow(level, log(vec3(0.5)) / log(midLevel));
    rgb = mix(minOutput, maxOutput, level);
    float alpha = c.a * opacity;
    gl_FragColor = vec4(clamp(rgb, 0.0, 1.0) * alpha, alpha);
}
