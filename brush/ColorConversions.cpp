/*
 * Converts a colour in place: the three pointers go in holding one model's components and come
 * back holding the other's. Components are clamped to 0..1, except that an incoming hue is wrapped
 * by dropping its whole part. Greys come out with hue and saturation 0, so a round trip through
 * them loses the hue.
 */
#include "brush/ColorConversions.h"

#include <algorithm>
#include <cmath>

namespace {
// The order of arguments matters: max(0.0f, v) yields 0 when v is not a number, whereas max(v,
// 0.0f) would keep it and the result would be 1.
float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// One channel's course round the circle: up from n1 to n2 in the first sextant, level for two,
// down in the fourth, then n1.
double hsl_value(double n1, double n2, double hue) {
  if (hue > 6.0)
    hue -= 6.0;
  else if (hue < 0.0)
    hue += 6.0;
  if (hue < 1.0) return n1 + (n2 - n1) * hue;
  if (hue < 3.0) return n2;
  if (hue < 4.0) return n1 + (n2 - n1) * (4.0 - hue);
  return n1;
}

// The hue in sextants (-1 up to 5, red at 0) of a colour whose largest channel is max and whose channel spread
// delta is not zero.
template <typename T>
T hue_sextant(T r, T g, T b, T max, T delta) {
  if (r == max) return (g - b) / delta;
  if (g == max) return T(2) + (b - r) / delta;
  return T(4) + (r - g) / delta;
}
}  // namespace

float hypotf_brush(float x, float y) { return std::sqrt(x * x + y * y); }

void rgb_to_hsv_float(float* r_, float* g_, float* b_) {
  float r = clamp01(*r_), g = clamp01(*g_), b = clamp01(*b_);
  float max = std::max(r, std::max(g, b));
  float min = std::min(r, std::min(g, b));
  float v = max, delta = max - min, h = 0.0f, s = 0.0f;
  // Also keeps black from dividing by a max of 0.
  if (delta > 0.0001f) {
    s = delta / max;
    h = hue_sextant(r, g, b, max, delta);
    if (h < 0.0f) h += 6.0f;
    h /= 6.0f;
  }
  *r_ = h;
  *g_ = s;
  *b_ = v;
}

void hsv_to_rgb_float(float* h_, float* s_, float* v_) {
  // A hue that is not a number has no place on the circle: read it as red rather than index past the sextants.
  float h = std::isfinite(*h_) ? *h_ - std::floor(*h_) : 0.0f;
  float s = clamp01(*s_), v = clamp01(*v_);
  float r, g, b;
  if (s == 0.0f) {
    r = g = b = v;
  } else {
    // A tiny negative hue such as -1e-9 wraps to exactly 1.0f by rounding, which would otherwise
    // give sextant 6.
    double hue = (h == 1.0f) ? 0.0 : h;
    hue *= 6.0;
    int i = static_cast<int>(hue);
    float f = static_cast<float>(hue - i);
    float w = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    switch (i) {
      case 0: r = v; g = t; b = w; break;
      case 1: r = q; g = v; b = w; break;
      case 2: r = w; g = v; b = t; break;
      case 3: r = w; g = q; b = v; break;
      case 4: r = t; g = w; b = v; break;
      default: r = v; g = w; b = q; break;
    }
  }
  *h_ = r;
  *s_ = g;
  *v_ = b;
}

void rgb_to_hsl_float(float* r_, float* g_, float* b_) {
  double r = clamp01(*r_), g = clamp01(*g_), b = clamp01(*b_);
  double max = std::max(r, std::max(g, b));
  double min = std::min(r, std::min(g, b));
  double h = 0.0, s = 0.0, l = (max + min) / 2.0;
  if (max != min) {
    s = (l <= 0.5) ? (max - min) / (max + min) : (max - min) / (2.0 - max - min);
    double delta = max - min;
    h = hue_sextant(r, g, b, max, delta) / 6.0;
    if (h < 0.0) h += 1.0;
  }
  *r_ = static_cast<float>(h);
  *g_ = static_cast<float>(s);
  *b_ = static_cast<float>(l);
}

void hsl_to_rgb_float(float* h_, float* s_, float* l_) {
  double h = std::isfinite(*h_) ? *h_ - std::floor(*h_) : 0.0;
  double s = clamp01(*s_), l = clamp01(*l_);
  double r, g, b;
  if (s == 0.0) {
    r = g = b = l;
  } else {
    // m2 and m1 are the largest and smallest channel, with l midway. Pure red (h 0, s 1, l 0.5)
    // gives 1 and 0; the shifted hues 2, 0 and -2 then give 1, 0, 0.
    double m2 = (l <= 0.5) ? l * (1.0 + s) : l + s - l * s;
    double m1 = 2.0 * l - m2;
    r = hsl_value(m1, m2, h * 6.0 + 2.0);
    g = hsl_value(m1, m2, h * 6.0);
    b = hsl_value(m1, m2, h * 6.0 - 2.0);
  }
  *h_ = static_cast<float>(r);
  *s_ = static_cast<float>(g);
  *l_ = static_cast<float>(b);
}
