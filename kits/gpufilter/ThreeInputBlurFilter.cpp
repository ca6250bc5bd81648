#include "kits/gpufilter/ThreeInputBlurFilter.h"

namespace gpufilter {

// Integral n is counted in integers, so that i / n lands on whole rows exactly; the float form is the same
// enumeration for the fractional n of small radii.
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
  if (r > 6.0) {
    float c = texelWidth > texelHeight ? floor(texelHeight * 1472.0 * 6.0) : floor(texelWidth * 1472.0 * 6.0);
    stepSize = r / c;
    r = c;
  }
  float n = 2.0 * r + 1.0;
  float nn = n * n;
  int whole = int(n);
  bool integral = float(whole) == n;
  vec3 sum = vec3(0.0);
  float total = 0.0;
  for (int i = 0; float(i) < nn; ++i) {
    float oy = integral ? float(i / whole) : floor(float(i) / n);
    float ox = float(i) - oy * n;
    float dx = ox - r;
    float dy = oy - r;
    if (dx * dx + dy * dy <= r * r) {
      vec2 q = p + vec2(texelWidth * dx * stepSize, texelHeight * dy * stepSize);
      float g = 1.0 - texture2D(inputImageTexture3, q).a;
      sum += g * texture2D(inputImageTexture, q).rgb;
      total += g;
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
