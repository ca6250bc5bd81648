/*
 * Evaluates a brush setting as a base value plus the piecewise-linear curves of those inputs that
 * have one. Set a curve's point count first, then its points in ascending index; calculate reads
 * them afterwards.
 */
#include "brush/Mapping.h"

#include <cmath>

#include "brush/BrushAssert.h"

// The trailing () zeroes the array, so no input starts with a curve.
Mapping::Mapping(int inputs_) : inputs(inputs_), pointsList(new ControlPoints[inputs_]()) {}

Mapping::~Mapping() { delete[] pointsList; }

void Mapping::set_n(int input, int n) {
  DW_ASSERT(input >= 0 && input < inputs);
  DW_ASSERT(n >= 0 && n <= 8);
  // calculate reads points 0 and 1 of any curve, so one point is not enough.
  DW_ASSERT(n != 1);
  ControlPoints* p = pointsList + input;
  if (n != 0 && p->n == 0) inputs_used++;
  if (n == 0 && p->n != 0) inputs_used--;
  DW_ASSERT(inputs_used >= 0);
  DW_ASSERT(inputs_used <= inputs);
  p->n = n;
}

void Mapping::set_point(int input, int index, float x, float y) {
  DW_ASSERT(input >= 0 && input < inputs);
  DW_ASSERT(index >= 0 && index < 8);
  ControlPoints* p = pointsList + input;
  DW_ASSERT(index < p->n);
  if (index > 0) DW_ASSERT(x >= p->xvalues[index - 1]);
  p->xvalues[index] = x;
  p->yvalues[index] = y;
}

int Mapping::get_n(int input) const {
  DW_ASSERT(input >= 0 && input < inputs);
  return pointsList[input].n;
}

float Mapping::calculate(const float* data) const {
  float result = base_value;
  if (inputs_used == 0) return result;
  for (int j = 0; j < inputs; ++j) {
    const ControlPoints* p = pointsList + j;
    if (p->n == 0) continue;
    float x = data[j];
    float x0 = p->xvalues[0], y0 = p->yvalues[0];
    float x1 = p->xvalues[1], y1 = p->yvalues[1];
    // Stops at the last segment, so outside values extrapolate: points (0,0) and (1,2) give 4 at x
    // = 2.
    for (int i = 2; i < p->n && x > x1; ++i) {
      x0 = x1;
      y0 = y1;
      x1 = p->xvalues[i];
      y1 = p->yvalues[i];
    }
    float y;
    // Two points may share an x; this avoids dividing by zero.
    if (x0 == x1)
      y = y0;
    else
      y = (y1 * (x - x0) + y0 * (x1 - x)) / (x1 - x0);
    result += y;
  }
  return result;
}

bool Mapping::is_valid_curve(const float* xs, const float* ys, int n) {
  if (n < 2 || n > MAPPING_MAX_POINTS) return false;
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) return false;
    if (i > 0 && xs[i] < xs[i - 1]) return false;
  }
  return true;
}
