// Text style 0: the glyph's coverage coloured with "u_color", premultiplied.
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
uniform vec4 u_color;

void main()
{
    float coverage = texture2D(CC_Texture0, v_texCoord).a;
    float alpha = u_color.a * coverage;
    gl_FragColor = vec4(u_color.rgb * alpha, alpha);
}
