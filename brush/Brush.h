#pragma once
// A brush: 38 settings with input curves, an evolving state, and the dab scheduling that turns pointer
// positions into dabs on a Surface. stroketo() is the smoothing front end (Bezier segments between far
// points); stroke_to() moves the brush along a straight line and draws the dabs due.

#include <vector>

#include "brush/BrushRandom.h"
#include "brush/BrushSettings.h"
#include "brush/Mapping.h"
#include "brush/Surface.h"

enum BrushStateId {
  STATE_X,
  STATE_Y,
  STATE_PRESSURE,
  STATE_DIST,
  STATE_ACTUAL_RADIUS,
  STATE_SMUDGE_RA,
  STATE_SMUDGE_GA,
  STATE_SMUDGE_BA,
  STATE_SMUDGE_A,
  STATE_ACTUAL_X,
  STATE_ACTUAL_Y,
  STATE_NORM_DX_SLOW,
  STATE_NORM_DY_SLOW,
  STATE_NORM_SPEED1_SLOW,
  STATE_NORM_SPEED2_SLOW,
  STATE_STROKE,
  STATE_STROKE_STARTED,
  STATE_CUSTOM_INPUT,
  STATE_RNG_SEED,
  STATE_ACTUAL_ELLIPTICAL_DAB_RATIO,
  STATE_ACTUAL_ELLIPTICAL_DAB_ANGLE,
  STATE_DIRECTION_DX,
  STATE_DIRECTION_DY,
  STATE_COUNT
};

struct STROKE_TRACK_POINT {
  float x, y;
  float pressure;
  double dtime;
  int done;
};

struct DPOINT {
  double x, y;
};

constexpr int BRUSH_NAME_CAPACITY = 512;
// A gap of more than this many seconds between two points starts the brush afresh: a new stroke.
constexpr double BRUSH_PAUSE_SECONDS = 5.0;

class Brush {
 public:
  Brush();
  ~Brush();
  Brush(const Brush&) = delete;
  Brush& operator=(const Brush&) = delete;

  // Setting access by id (0..37). A base value that is not a finite number is refused with a warning.
  void set_base_value(int id, float value);
  float get_base_value(int id) const;
  void set_mapping_n(int id, int input, int n);
  void set_mapping_point(int id, int input, int index, float x, float y);
  int get_mapping_n(int id, int input) const;
  void settings_base_values_have_changed();

  // One input point through the smoothing queue; endstroke paints a point still waiting and empties the queue.
  bool stroketo(Surface* surface, float x, float y, float pressure, double dtime);
  void endstroke(Surface* surface);

  // Moves the brush straight to (x, y) over dtime seconds, drawing the dabs due. The result is a stroke-split
  // hint.
  bool stroke_to(Surface* surface, float x, float y, float pressure, double dtime);
  float count_dabs_to(float x, float y, float pressure, float dt);
  void update_states_and_setting_values(float step_dx, float step_dy, float step_dpressure, float step_dtime);
  bool prepare_and_draw_dab(Surface* surface);

  void set_name(const char* name);
  const char* name() const { return m_name; }
  float state(int i) const { return states[i]; }
  void set_state(int i, float value) { states[i] = value; }
  float setting_value(int id) const { return settings_value[id]; }
  const std::vector<STROKE_TRACK_POINT>& queue() const { return m_OldPoint; }

 private:
  // True for a point that is not finite or lies beyond any canvas: the caller drops it, so the stroke goes on
  // from the last sane point. Warns once per stroke. For a sane point it adds the time of the points dropped
  // since the last sane one to *dtime.
  bool drop_insane_input(float x, float y, float pressure, double* dtime);
  float base(int id) const { return settings[id]->base_value; }
  float base_radius() const;

  double painting_time = 0.0;
  double idling_time = 0.0;
  bool dab_limit_logged = false;  // the dab bound of one motion event is reported once per brush
  char m_name[BRUSH_NAME_CAPACITY] = {};
  float states[STATE_COUNT] = {};
  GRand* rng;
  Mapping* settings[BRUSH_SETTINGS_COUNT];
  float settings_value[BRUSH_SETTINGS_COUNT] = {};
  float speed_mapping_gamma[2] = {}, speed_mapping_m[2] = {}, speed_mapping_q[2] = {};
  std::vector<STROKE_TRACK_POINT> m_OldPoint;
  bool insane_input_reported = false;
  double dropped_time = 0.0;
};

// Control points of the Bezier between p1 and p2 from its neighbours p0 and p3 (smoothing factor 0.8).
void GetControlPoint(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3,
                     double* c1x, double* c1y, double* c2x, double* c2y);
// Appends n samples of the cubic from (x1, y1) to (x4, y4) at t = k / (n + 1), then the end point itself.
void curve4(std::vector<DPOINT>& points, double x1, double y1, double x2, double y2, double x3, double y3, double x4,
            double y4, int n);
