#pragma once
// The background blur's per-pixel rule in the shader's own float arithmetic, step by step, so that the CPU
// reference and the fast CPU blur make the same decisions as the shader (which radius, whether the photo is
// kept, where each sample falls). ThreeInputBlurFilter.h describes the rule as a whole.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace gpufilter {
namespace blurrule {

// The brightness the radius grows with: 0.3 R + 0.6 G + 0.1 B of the photo's bytes, in 0 to 1.
inline float brightnessOf(uint8_t red, uint8_t green, uint8_t blue) {
  const float pr = red / 255.0f, pg = green / 255.0f, pb = blue / 255.0f;
  return 0.3f * pr + 0.6f * pg + 0.1f * pb;
}

// A pixel this bright gets a larger radius than its byte's.
inline bool widensRadius(float brightness) { return brightness > 200.0f / 256.0f; }

// The disc's radius in texels for a radius byte and the photo's red, green and blue bytes: a byte v is
// v x 256 / 255 texels, more for a pixel brighter than 200/256.
inline float radiusOf(uint8_t radiusByte, uint8_t red, uint8_t green, uint8_t blue) {
  float r = (radiusByte / 255.0f) * 256.0f;
  const float b = brightnessOf(red, green, blue);
  if (widensRadius(b)) r = r + (b - 200.0f / 256.0f) * 256.0f * r / 100.0f;
  return r;
}

// A matte this opaque keeps the photo's pixel as it is.
inline bool keepsPhoto(uint8_t matteAlpha) { return matteAlpha / 255.0f > 0.999f; }

// How a pixel's disc is walked: up to a radius of 6 the rule's single loop over (2r + 1)^2 points with
// fractional r; beyond it a whole-numbered grid of half-width c spread to the full radius by step. c is at
// least 1: a picture of a side over 8832 texels would have none, and a step of r / 0.
struct DiscWalk {
  float r = 0;       // the walk's radius: the disc's own, or c when spread
  float step = 1.0f;
  bool spread = false;
};

// tw, th: the texel's width and height in texture coordinates (1 / width, 1 / height).
inline DiscWalk discWalkOf(float r, float tw, float th) {
  DiscWalk walk;
  walk.r = r;
  if (r > 6.0f) {
    const float longerSideTexel = tw > th ? th : tw;
    const float c = std::clamp(std::floor(longerSideTexel * 1472.0f * 6.0f), 1.0f, 120.0f);
    walk.step = r / c;
    walk.r = c;
    walk.spread = true;
  }
  return walk;
}

// Calls sample(dx, dy) for every point of the disc that the rule counts, in the rule's order; a sample lies
// dx x step texels across and dy x step texels down from the pixel.
template <class Sample>
void forEachDiscSample(const DiscWalk& walk, Sample&& sample) {
  if (walk.spread) {
    // r is the whole number c here: the rule's single walk over n^2 points is these rows and columns.
    const int c = int(walk.r);
    for (int dy = -c; dy <= c; ++dy) {
      for (int dx = -c; dx <= c; ++dx) {
        if (dx * dx + dy * dy <= c * c) sample(float(dx), float(dy));
      }
    }
    return;
  }
  const float r = walk.r;
  const float n = 2.0f * r + 1.0f;
  for (int i = 0; float(i) < n * n; ++i) {
    const float oy = std::floor(float(i) / n);
    const float dx = float(i) - oy * n - r;
    const float dy = oy - r;
    if (dx * dx + dy * dy <= r * r) sample(dx, dy);
  }
}

// The texture coordinate of the centre of texel i along an axis of texels `texel` wide.
inline float centreOf(int i, float texel) { return (float(i) + 0.5f) * texel; }

// The texel (not clamped) that a sample d x step texels away from the centre coordinate falls in, NEAREST.
inline int sampleTexel(float centre, float texel, float d, float step, int size) {
  return int(std::floor((centre + texel * d * step) * float(size)));
}

// The same, clamped to the edge as the GPU samples.
inline int clampedSampleTexel(float centre, float texel, float d, float step, int size) {
  return std::clamp(sampleTexel(centre, texel, d, step, size), 0, size - 1);
}

}  // namespace blurrule
}  // namespace gpufilter
