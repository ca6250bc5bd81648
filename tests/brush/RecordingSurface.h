#pragma once
// A surface that only records the dabs a brush asks for.

#include <vector>

#include "brush/Surface.h"

struct RecordedDab {
  float x, y, radius, r, g, b, opaque, hardness, alpha;
};

class RecordingSurface final : public Surface {
 public:
  bool draw_dab(float x, float y, float radius, float r, float g, float b, float opaque, float hardness,
                float alpha, float, float) override {
    dabs.push_back({x, y, radius, r, g, b, opaque, hardness, alpha});
    return opaque > 0.0f;
  }
  void get_color(float, float, float, float* r, float* g, float* b, float* a) override {
    *r = 0;
    *g = 1;
    *b = 0;
    *a = 0;
    ++colourSamples;
  }
  std::vector<RecordedDab> dabs;
  int colourSamples = 0;
};
