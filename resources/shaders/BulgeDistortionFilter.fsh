// Bulge: the picture swells out from its centre within "radius", by "scale"; "aspectRatio" is height / width.
varying vec2 v_texCoord;
uniform sampler2D CC_Texture0;
uniform float opacity;
uniform float aspectRatio;
uniform float radius;
uniform float scale;

void main()
{
    vec2 centre = vec2(0.5);
    vec2 offset = v_texCoord - centre;
    vec2 round = vec2(offset.x, offset.y * aspectRatio);
    float dist = length(round);
    vec2 coord = v_texCoord;
    if (dist < radius && radius > 0.0) {
        float pull = 1.0 - 0.5 * scale * (radius - dist) / radius;
        coord = centre + offset * pull * pull;
    }
    gl_FragColor = texture2D(CC_Texture0, coord) * opacity;
}
