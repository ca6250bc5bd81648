#pragma once
// What a brush draws on: single dabs, and the average colour under a disc (for smudging).

class Surface {
 public:
  // Centre in surface pixels, radius in pixels, colour 0..1 (not premultiplied), opaque and hardness 0..1,
  // color_a the alpha the dab drives the pixels towards (1 paints, 0 erases), aspect ratio >= 1, angle in
  // degrees. False when nothing was drawn because opacity, radius or hardness rule the dab out.
  virtual bool draw_dab(float x, float y, float radius, float color_r, float color_g, float color_b, float opaque,
                        float hardness, float color_a, float aspect_ratio, float angle) = 0;
  // Average colour and alpha under a disc, un-premultiplied, each 0..1.
  virtual void get_color(float x, float y, float radius, float* color_r, float* color_g, float* color_b,
                         float* color_a) = 0;

 protected:
  ~Surface() = default;
};
