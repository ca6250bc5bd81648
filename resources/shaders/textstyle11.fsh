// Text style 11: the glyph coloured with "u_color" in relief: edges facing the upper left are lit, edges facing
// the lower right shaded, one pixel deep.
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
uniform vec4 u_color;

void main()
{
    vec2 pixel = vec2(abs(dFdx(v_texCoord.x)), abs(dFdy(v_texCoord.y)));
    float coverage = texture2D(CC_Texture0, v_texCoord).a;
    float upperLeft = texture2D(CC_Texture0, v_texCoord + vec2(-pixel.x, pixel.y)).a;
    float lowerRight = texture2D(CC_Texture0, v_texCoord + vec2(pixel.x, -pixel.y)).a;
    float relief = lowerRight - upperLeft;
    vec3 shaded = clamp(u_color.rgb + vec3(0.35 * relief), 0.0, 1.0);
    float alpha = u_color.a * coverage;
    gl_FragColor = vec4(shaded * alpha, alpha);
}
