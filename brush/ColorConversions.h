#pragma once
// In-place colour conversions of the brush colour; all components 0..1 (hue as a fraction of the circle).

float hypotf_brush(float x, float y);  // sqrt(x*x + y*y) in float arithmetic

void rgb_to_hsv_float(float* r_, float* g_, float* b_);
void hsv_to_rgb_float(float* h_, float* s_, float* v_);
void rgb_to_hsl_float(float* r_, float* g_, float* b_);
void hsl_to_rgb_float(float* h_, float* s_, float* l_);
