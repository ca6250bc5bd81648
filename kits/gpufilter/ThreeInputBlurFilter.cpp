#include "kits/gpufilter/ThreeInputBlurFilter.h"

namespace gpufilter {

// Beyond radius 6 the disc is a whole-numbered grid of (2c + 1)^2 points, walked as rows and columns. Mesa's
// software rasteriser ends a fragment's loops after 65535 rounds in all, and a picture under 74 pixels a side
// would have c above 120 (a 1 x 1 picture 8832, 312 million samples a pixel): c is capped at 120 there, which
// keeps the disc's reach and still samples it finer than its texels; a picture over 8832 pixels a side would
// have c = 0 and divide by it, and gets c = 1. Up to radius 6, n = 2r + 1 may be
// fractional and the walk is the single loop the rule gives (at most 169 rounds).
const char* const kThreeInputBlurFragmentShaderString = R"(#version 130
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform sampler2D inputImageTexture2;
uniform sampler2D inputImageTexture3;
uniform float texelWidth;
uniform float texelHeight;

void main() {
  vec2 p = textureCoordinate;
  vec4 photo = texture2D(inputImageTexture, p);
  float r = texture2D(inputImageTexture2, p).a * 256.0;
  float b = 0.3 * photo.r + 0.6 * photo.g + 0.1 * photo.b;
  if (b > 200.0 / 256.0) r = r + (b - 200.0 / 256.0) * 256.0 * r / 100.0;
  if (texture2D(inputImageTexture3, p).a > 0.999) {
    gl_FragColor = photo;
    return;
  }
  float stepSize = 1.0;
  bool spread = r > 6.0;
  if (spread) {
    float c = texelWidth > texelHeight ? floor(texelHeight * 1472.0 * 6.0) : floor(texelWidth * 1472.0 * 6.0);
    c = clamp(c, 1.0, 120.0);
    stepSize = r / c;
    r = c;
  }
  vec3 sum = vec3(0.0);
  float total = 0.0;
  if (spread) {
    int c = int(r);
    for (int dyi = -c; dyi <= c; ++dyi) {
      for (int dxi = -c; dxi <= c; ++dxi) {
        if (dxi * dxi + dyi * dyi <= c * c) {
          vec2 q = p + vec2(texelWidth * float(dxi) * stepSize, texelHeight * float(dyi) * stepSize);
          float g = 1.0 - texture2D(inputImageTexture3, q).a;
          sum += g * texture2D(inputImageTexture, q).rgb;
          total += g;
        }
      }
    }
  } else {
    float n = 2.0 * r + 1.0;
    for (int i = 0; float(i) < n * n; ++i) {
      float oy = floor(float(i) / n);
      float dx = float(i) - oy * n - r;
      float dy = oy - r;
      if (dx * dx + dy * dy <= r * r) {
        vec2 q = p + vec2(texelWidth * dx, texelHeight * dy);
        float g = 1.0 - texture2D(inputImageTexture3, q).a;
        sum += g * texture2D(inputImageTexture, q).rgb;
        total += g;
      }
    }
  }
  gl_FragColor = vec4(total > 0.0 ? sum / total : photo.rgb, photo.a);
}
)";

ThreeInputBlurFilter::ThreeInputBlurFilter() : ThreeInputFilter(kThreeInputBlurFragmentShaderString) {
  texelWidthUniform_ = uniformLocation("texelWidth");
  texelHeightUniform_ = uniformLocation("texelHeight");
}

void ThreeInputBlurFilter::setTexelWidth(float value) {
  texelWidth_ = value;
  setFloatUniform(texelWidthUniform_, value);
}

void ThreeInputBlurFilter::setTexelHeight(float value) {
  texelHeight_ = value;
  setFloatUniform(texelHeightUniform_, value);
}

}  // namespace gpufilter
