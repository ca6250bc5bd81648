#pragma once
// The disc that every pixel of one radius byte samples, as offsets from the pixel: texel rows, each a list of
// runs of adjacent texel columns. The rule places a sample by rounding a float texture coordinate, so an
// offset is the same for every pixel along an axis unless a sample falls within rounding error of a texel's
// edge; such a byte gets no shared disc and its pixels walk their own.

#include "kits/gpufilter/BlurRule.h"

#include <cstdint>
#include <vector>

namespace gpufilter {

// One axis of the photo: its texel centres as the rule computes them.
struct TexelAxis {
  TexelAxis(int size, float texel);
  int size;
  float texel;
  std::vector<float> centres;
};

struct SharedDisc {
  // Texel columns from .. to - 1 of the pixel's column, each counted `times`.
  struct Run {
    int from, to;
    uint32_t times;
  };
  // The row dy below the pixel (above when negative) and its runs.
  struct Row {
    int dy;
    int firstRun, runCount;
  };
  std::vector<Row> rows;
  std::vector<Run> runs;

  // The disc of pixels whose radius is r texels (as blurrule::radiusOf gives it), with every offset at most
  // `reach` texels. False, with the disc left empty, when some offset depends on the pixel's position or
  // reaches further.
  bool build(float r, const TexelAxis& across, const TexelAxis& down, int reach);
};

}  // namespace gpufilter
