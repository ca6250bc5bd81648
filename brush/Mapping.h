#pragma once
// One brush setting: a base value plus, per input, an optional piecewise-linear curve whose value is added.

constexpr int MAPPING_MAX_POINTS = 8;

class Mapping {
 public:
  explicit Mapping(int inputs);
  ~Mapping();
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;

  // n is 0 (no curve) or 2..8; points are set after the count, with non-decreasing x.
  void set_n(int input, int n);
  void set_point(int input, int index, float x, float y);
  int get_n(int input) const;
  // The base value plus every curve evaluated at its input (data holds one value per input).
  float calculate(const float* data) const;

  // Whether these points form a curve that set_n / set_point accept.
  static bool is_valid_curve(const float* xs, const float* ys, int n);

  float base_value = 0.0f;
  int inputs_used = 0;

 private:
  struct ControlPoints {
    float xvalues[MAPPING_MAX_POINTS];
    float yvalues[MAPPING_MAX_POINTS];
    int n;
  };
  int inputs;
  ControlPoints* pointsList;
};
