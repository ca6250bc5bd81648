#pragma once
// A surface that only records the dabs a brush asks for; colour samples return a set colour.

#include <vector>

#include "brush/Surface.h"

struct RecordedDab {
  float x, y, radius, r, g, b, opaque, hardness, alpha, ratio, angle;
};

class RecordingSurface final : public Surface {
 public:
  bool draw_dab(float x, float y, float radius, float r, float g, float b, float opaque, float hardness,
                float alpha, float ratio, float angle) override {
    dabs.push_back({x, y, radius, r, g, b, opaque, hardness, alpha, ratio, angle});
    return opaque > 0.0f;
  }
  void get_color(float, float, float, float* r, float* g, float* b, float* a) override {
    *r = sample[0];
    *g = sample[1];
    *b = sample[2];
    *a = sample[3];
    ++colourSamples;
  }
  std::vector<RecordedDab> dabs;
  int colourSamples = 0;
  float sample[4] = {0, 1, 0, 0};  // what a transparent canvas gives
};
