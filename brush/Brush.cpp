/*
 * Turns pointer motion events into dabs on a Surface. stroke_to filters and smooths an event and
 * cuts it into steps one dab apart. For each step update_states_and_setting_values must run before
 * prepare_and_draw_dab, which reads the settings and states it leaves. The states array carries
 * position, smoothed speeds, the unfinished part of a dab, smudge colour and random seed from one
 * event to the next. Settings are read in two ways: base() gives the fixed value, settings_value
 * the one computed from the inputs of the current step.
 */
#include "brush/Brush.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "brush/BrushAssert.h"
#include "brush/BrushLog.h"
#include "brush/ColorConversions.h"

namespace {
// The lower bound is above zero because count_dabs_to divides by radii clamped to this range.
constexpr float kMinRadius = 0.2f;
constexpr float kMaxRadius = 800.0f;
// Positions at or beyond this size (and anything not a finite number) are insane input.
constexpr float kInsaneCoordinate = 1e8f;
// Dabs one motion event may make. A brush file is outside input: a dab density like 1e30 per radius is finite
// but would keep the loop below busy for ever; far more than any sane brush makes in one event.
constexpr int kMaxDabsPerEvent = 10000;

// NaN comes out as lo, since std::max keeps its first argument when the comparison fails.
float clampf(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }

// The share of an old value left after t with time constant T; callers move a state by 1 - decay
// of the way to its new value. With T 0.5 and t 0.1 it is exp(-0.2), about 0.82, so the state
// moves 18%. A T of 0.001 or less means no smoothing and avoids a division by zero.
float decay(float T, float t) { return T > 0.001f ? std::exp(-t / T) : 0.0f; }

// Converting a float outside the unsigned range is undefined in C++, so both ends are caught
// first; NaN fails the comparison with zero and gives 0.
unsigned int seedOf(float value) {
  // The stored seed comes from a 32-bit draw; as a float it may round up past the unsigned range.
  if (!(value > 0.0f)) return 0;
  // As a float this literal is 2^32 itself; the next float below it, 4294967040, still fits.
  if (value >= 4294967295.0f) return 0xFFFFFFFFu;
  return static_cast<unsigned int>(value);
}
}  // namespace

// The speed curves are worked out from the mappings, so these must exist first.
Brush::Brush() : rng(g_rand_new()) {
  for (auto& mapping : settings) mapping = new Mapping(BRUSH_INPUTS_COUNT);
  settings_base_values_have_changed();
}

Brush::~Brush() {
  for (auto& mapping : settings) delete mapping;
  g_rand_free(rng);
}

// A refused value leaves the old one in place. An accepted one recomputes the speed curves, which
// depend on the two gamma settings.
void Brush::set_base_value(int id, float value) {
  DW_ASSERT(id >= 0 && id < BRUSH_SETTINGS_COUNT);
  if (!std::isfinite(value)) {
    DW_Log("refusing a value that is not a finite number for setting %s", BrushSettingsParam[id].key);
    return;
  }
  settings[id]->base_value = value;
  settings_base_values_have_changed();
}

float Brush::get_base_value(int id) const {
  DW_ASSERT(id >= 0 && id < BRUSH_SETTINGS_COUNT);
  return settings[id]->base_value;
}

// Needs no settings_base_values_have_changed: the speed curves use base values, not mapping
// points.
void Brush::set_mapping_n(int id, int input, int n) {
  DW_ASSERT(id >= 0 && id < BRUSH_SETTINGS_COUNT);
  settings[id]->set_n(input, n);
}

void Brush::set_mapping_point(int id, int input, int index, float x, float y) {
  DW_ASSERT(id >= 0 && id < BRUSH_SETTINGS_COUNT);
  settings[id]->set_point(input, index, x, y);
}

int Brush::get_mapping_n(int id, int input) const {
  DW_ASSERT(id >= 0 && id < BRUSH_SETTINGS_COUNT);
  return settings[id]->get_n(input);
}

// A null name becomes an empty one, and a name too long for m_name is cut, still terminated.
void Brush::set_name(const char* name) { std::snprintf(m_name, sizeof m_name, "%s", name ? name : ""); }

// Prepares the curve log(gamma + speed) * m + q that turns a smoothed speed into a brush input.
// gamma is an exponential, hence positive, which keeps the logarithm defined at speed 0.
void Brush::settings_base_values_have_changed() {
  for (int i = 0; i < 2; ++i) {
    float gamma = std::exp(settings[i == 0 ? BRUSH_SPEED1_GAMMA : BRUSH_SPEED2_GAMMA]->base_value);
    speed_mapping_gamma[i] = gamma;
    // m and q make the curve pass through 0.5 at speed 45 with a slope of 0.015 there. For a base
    // value of 4, gamma is 54.6, m 1.494 and q -6.374, so speed 0 gives about -0.40.
    float m = 0.015f * (45.0f + gamma);
    speed_mapping_m[i] = m;
    speed_mapping_q[i] = 0.5f - m * std::log(45.0f + gamma);
  }
}

// The setting is a natural logarithm: 0 means a radius of 1, 2.3 one of about 10. The result is
// not clamped.
float Brush::base_radius() const { return std::exp(base(BRUSH_RADIUS_LOGARITHMIC)); }

// How many dabs, as a fraction, are due between the current position and (x, y) within dt: the sum
// of two distance terms and a time term. With an actual radius of 10, a distance of 30 and 2 dabs
// per actual radius, the first term is 6.
float Brush::count_dabs_to(float x, float y, float /*pressure*/, float dt) {
  // The reset after a long pause leaves 0 here; clamping that to kMinRadius would make the first
  // count far too high for a large brush.
  if (states[STATE_ACTUAL_RADIUS] == 0.0f) states[STATE_ACTUAL_RADIUS] = base_radius();
  states[STATE_ACTUAL_RADIUS] = clampf(states[STATE_ACTUAL_RADIUS], kMinRadius, kMaxRadius);
  const float r_base = clampf(base_radius(), kMinRadius, kMaxRadius);

  const float dx = x - states[STATE_X];
  const float dy = y - states[STATE_Y];
  float dist;
  if (states[STATE_ACTUAL_ELLIPTICAL_DAB_RATIO] > 1.0f) {
    // Turns the motion into the ellipse's own axes and stretches the part across it, so that dabs
    // lie closer where they are thin. At angle 0 and ratio 2, moving 5 in y counts as 10, moving 5
    // in x as 5.
    const float angle_rad = states[STATE_ACTUAL_ELLIPTICAL_DAB_ANGLE] / 360.0f * 2.0f * static_cast<float>(M_PI);
    const float cs = std::cos(angle_rad), sn = std::sin(angle_rad);
    const float yyr = (dy * cs - dx * sn) * states[STATE_ACTUAL_ELLIPTICAL_DAB_RATIO];
    const float xxr = dy * sn + dx * cs;
    dist = std::sqrt(yyr * yyr + xxr * xxr);
  } else {
    dist = hypotf_brush(dx, dy);
  }
  return dist / states[STATE_ACTUAL_RADIUS] * base(BRUSH_DABS_PER_ACTUAL_RADIUS) +
         dist / r_base * base(BRUSH_DABS_PER_BASIC_RADIUS) + dt * base(BRUSH_DABS_PER_SECOND);
}

// Returns true when the event is to be ignored. For a sane event it may lengthen *dtime: after
// dropped events of 0.3 and 0.2 s, one of 0.1 s arrives as 0.6 s.
bool Brush::drop_insane_input(float x, float y, float pressure, double* dtime) {
  // A pause long enough to start a new stroke re-arms the warning, even when that first point is insane.
  if (*dtime > BRUSH_PAUSE_SECONDS) insane_input_reported = false;
  if (std::isfinite(x) && std::isfinite(y) && std::isfinite(pressure) && std::fabs(x) < kInsaneCoordinate &&
      std::fabs(y) < kInsaneCoordinate) {
    // The next sane point comes after the time of the dropped ones too, so a dropped first point of a stroke
    // still leaves its pause, and the brush does not join two strokes.
    if (dropped_time > 0.0) {
      *dtime = std::isfinite(*dtime) ? *dtime + dropped_time : dropped_time;
      dropped_time = 0.0;
    }
    return false;
  }
  // Only finite, positive times are added, so a bad time cannot spoil the sum or take from it.
  if (std::isfinite(*dtime) && *dtime > 0.0) dropped_time += *dtime;
  if (!insane_input_reported) {
    std::printf("Warning: ignoring brush::stroke_to with insane inputs (x = %f, y = %f)\n", x, y);
    insane_input_reported = true;
  }
  return true;
}

// Handles one motion event, dtime being the seconds since the last. Returns true after a long
// pause, or when the painting and idling times pass the limits at the end.
bool Brush::stroke_to(Surface* surface, float x, float y, float pressure, double dtime) {
  // Dropped without a dab or any change of state: carrying it on as (0, 0) would draw a line to the origin.
  if (drop_insane_input(x, y, pressure, &dtime)) return false;
  pressure = clampf(pressure, 0.0f, 1.0f);
  if (!std::isfinite(dtime)) dtime = 0.0;
  if (dtime < 0) std::printf("Time jumped backwards by dtime=%f seconds!\n", dtime);
  // Keeps time moving forward for the smoothing, the dab count and the totals below.
  if (dtime <= 0) dtime = 0.0001;

  // For a press after 0.5 s, the inner call takes 0.4999 s without pressure and this one the last
  // 0.0001 s. The inner call cannot recurse again, as its pressure is 0.
  if (dtime > 0.1 && pressure != 0.0f && states[STATE_PRESSURE] == 0.0f) {
    // Move there without pressure first, so that the pressure does not ramp up across a long pause.
    stroke_to(surface, x, y, 0.0f, dtime - 0.0001);
    dtime = 0.0001;
  }

  // Seeding from the states makes the random numbers of an event follow from them alone; the next
  // seed is stored at the end of the event.
  g_rand_set_seed(rng, seedOf(states[STATE_RNG_SEED]));

  const float radius0 = base_radius();
  if (base(BRUSH_TRACKING_NOISE) != 0.0f) {
    const float g1 = rand_gauss(rng);
    const float g2 = rand_gauss(rng);
    x += g1 * base(BRUSH_TRACKING_NOISE) * radius0;
    y += g2 * base(BRUSH_TRACKING_NOISE) * radius0;
  }
  {
    const float slow = base(BRUSH_SLOW_TRACKING);
    // The position goes only this part of the way to the pointer. With slow tracking 10 and 0.1 s,
    // fac is 1 - exp(-1), about 0.63; with 0 it is 1 and there is no lag.
    const float fac = 1.0f - (slow > 0.001f ? std::exp(-100.0f * static_cast<float>(dtime) / slow) : 0.0f);
    x = states[STATE_X] + (x - states[STATE_X]) * fac;
    y = states[STATE_Y] + (y - states[STATE_Y]) * fac;
  }

  // The part of a dab left over from the last event, so spacing runs on evenly across events.
  float dist_moved = states[STATE_DIST];
  float dist_todo = count_dabs_to(x, y, pressure, static_cast<float>(dtime));

  // The reset also clears the dab fraction, the radius and the seed, so the next event draws its
  // random numbers from seed 0.
  if (dtime > BRUSH_PAUSE_SECONDS) {
    // A long pause starts afresh where the pointer is now, without a dab.
    for (float& s : states) s = 0.0f;
    states[STATE_X] = x;
    states[STATE_Y] = y;
    states[STATE_PRESSURE] = pressure;
    states[STATE_ACTUAL_X] = x;
    states[STATE_ACTUAL_Y] = y;
    // The stroke input stands at its top until pressure passes the threshold, which sets it back
    // to 0.
    states[STATE_STROKE] = 1.0f;
    float r = 0, g = 0, b = 0, a = 0;
    // Without this the smudge states would stay at zero, and the first smudging dab would mix in
    // full transparency.
    surface->get_color(std::trunc(x + 0.5f), std::trunc(y + 0.5f),
                       radius0 * (1.0f + 2.0f * base(BRUSH_OFFSET_BY_RANDOM)), &r, &g, &b, &a);
    states[STATE_SMUDGE_RA] = r;
    states[STATE_SMUDGE_GA] = g;
    states[STATE_SMUDGE_BA] = b;
    states[STATE_SMUDGE_A] = a;
    return true;
  }

  // UNKNOWN: no dab was due; NO: dabs were due but none painted; YES: at least one did.
  enum { UNKNOWN, YES, NO } painted = UNKNOWN;
  double dtime_left = dtime;
  // A count that overflowed to infinity would never shrink; such a step draws nothing.
  int dabs = 0;
  while (std::isfinite(dist_todo) && dist_moved + dist_todo >= 1.0f) {
    if (dabs++ == kMaxDabsPerEvent) {
      if (!dab_limit_logged) {
        DW_Log("brush: more than %d dabs for one motion event (insane brush settings); the rest is skipped",
               kMaxDabsPerEvent);
        dab_limit_logged = true;
      }
      dist_todo = INFINITY;  // the event ends where it is, as for a count that overflowed
      break;
    }
    // The part of the remaining way up to the next dab. With 0.25 moved and 2 to do it is 0.75 / 2
    // = 0.375; 1.25 is then left, the next step is 1 / 1.25 = 0.8, and the last 0.25 waits in
    // STATE_DIST.
    float frac;
    if (dist_moved > 0.0f) {
      frac = (1.0f - dist_moved) / dist_todo;
      dist_moved = 0.0f;
    } else {
      frac = 1.0f / dist_todo;
    }
    const float step_dx = frac * (x - states[STATE_X]);
    const float step_dy = frac * (y - states[STATE_Y]);
    const float step_dpressure = frac * (pressure - states[STATE_PRESSURE]);
    const double step_dtime = frac * dtime_left;
    update_states_and_setting_values(step_dx, step_dy, step_dpressure, static_cast<float>(step_dtime));
    if (prepare_and_draw_dab(surface))
      painted = YES;
    else if (painted == UNKNOWN)
      painted = NO;
    dtime_left -= step_dtime;
    // Counted afresh, because the step may have changed the actual radius and the dab's shape.
    dist_todo = count_dabs_to(x, y, pressure, static_cast<float>(dtime_left));
  }

  // Goes the rest of the way without a dab. The pressure change is kept first, since the update
  // overwrites the state and the return value below needs it.
  const float last_dpressure = pressure - states[STATE_PRESSURE];
  update_states_and_setting_values(x - states[STATE_X], y - states[STATE_Y], last_dpressure,
                                   static_cast<float>(dtime_left));
  states[STATE_DIST] = std::isfinite(dist_todo) ? dist_moved + dist_todo : 0.0f;
  states[STATE_RNG_SEED] = static_cast<float>(g_rand_int(rng));

  // With no dab due, the event counts as whatever the brush was doing before: idling, or painting.
  if (painted == UNKNOWN) painted = (idling_time > 0 || painting_time == 0) ? NO : YES;
  if (painted == YES) {
    painting_time += dtime;
    idling_time = 0;
    // At pressure 0.5 this takes more than 5.5 s of painting, and it holds back while pressure
    // falls.
    return painting_time > 4 + 3 * pressure && last_dpressure >= 0;
  }
  idling_time += dtime;
  // Before anything was painted, one second of idling is enough; afterwards the limit is on both
  // times together, 2.2 s at pressure 0.2.
  if (painting_time == 0) return idling_time > 1.0;
  return painting_time + idling_time > 1.2 + 5 * pressure;
}

// Moves the states on by one step and computes every setting for it. The inputs are built before
// the filters below run, so settings see speed, direction and custom input as smoothed up to the
// previous step, while the filters already use the new settings.
void Brush::update_states_and_setting_values(float step_dx, float step_dy, float step_dpressure,
                                             float step_dtime) {
  if (step_dtime < 0.0f) {
    std::puts("Time is running backwards!");
    step_dtime = 0.001f;
  } else if (step_dtime == 0.0f) {
    step_dtime = 0.001f;
  }
  states[STATE_X] += step_dx;
  states[STATE_Y] += step_dy;
  states[STATE_PRESSURE] += step_dpressure;
  states[STATE_PRESSURE] = clampf(states[STATE_PRESSURE], 0.0f, 1.0f);
  const float pressure = states[STATE_PRESSURE];

  // Starting and ending have different limits, so pressure wavering around the threshold does not
  // restart the stroke. With 0.5 it starts above 0.5001 and ends at 0.4501 or less.
  if (states[STATE_STROKE_STARTED] == 0.0f) {
    if (pressure > base(BRUSH_STROKE_THRESHOLD) + 0.0001f) {
      states[STATE_STROKE_STARTED] = 1.0f;
      states[STATE_STROKE] = 0.0f;
    }
  } else if (pressure <= base(BRUSH_STROKE_THRESHOLD) * 0.9f + 0.0001f) {
    states[STATE_STROKE_STARTED] = 0.0f;
  }

  const float radius0 = base_radius();
  // Speeds are in base radii per second: 30 pixels in 0.01 s with radius 10 give 300, and
  // norm_dist is then 3 radii.
  const float norm_dx = step_dx / step_dtime / radius0;
  const float norm_dy = step_dy / step_dtime / radius0;
  const float norm_speed = std::sqrt(norm_dx * norm_dx + norm_dy * norm_dy);
  const float norm_dist = norm_speed * step_dtime;

  float inputs[BRUSH_INPUTS_COUNT];
  inputs[INPUT_PRESSURE] = pressure;
  inputs[INPUT_SPEED1] =
      std::log(speed_mapping_gamma[0] + states[STATE_NORM_SPEED1_SLOW]) * speed_mapping_m[0] + speed_mapping_q[0];
  inputs[INPUT_SPEED2] =
      std::log(speed_mapping_gamma[1] + states[STATE_NORM_SPEED2_SLOW]) * speed_mapping_m[1] + speed_mapping_q[1];
  inputs[INPUT_RANDOM] = static_cast<float>(g_rand_double(rng));
  inputs[INPUT_STROKE] = std::min(states[STATE_STROKE], 1.0f);
  // Folds the angle into 0 to 180 degrees, as a line has no sense of forward or back: 90 and -90
  // degrees become 270 and 90, and both end as 90.
  inputs[INPUT_DIRECTION] = std::fmod(
      std::atan2(states[STATE_DIRECTION_DY], states[STATE_DIRECTION_DX]) / (2.0f * static_cast<float>(M_PI)) * 360.0f +
          180.0f,
      180.0f);
  inputs[INPUT_CUSTOM] = states[STATE_CUSTOM_INPUT];

  for (int i = 0; i < BRUSH_SETTINGS_COUNT; ++i) settings_value[i] = settings[i]->calculate(inputs);

  {
    // The time here is one step, not seconds, so the lag does not depend on how fast the pointer
    // moves.
    const float fac = 1.0f - decay(settings_value[BRUSH_SLOW_TRACKING_PER_DAB], 1.0f);
    states[STATE_ACTUAL_X] += (states[STATE_X] - states[STATE_ACTUAL_X]) * fac;
    states[STATE_ACTUAL_Y] += (states[STATE_Y] - states[STATE_ACTUAL_Y]) * fac;
  }
  {
    float fac = 1.0f - decay(settings_value[BRUSH_SPEED1_SLOWNESS], step_dtime);
    states[STATE_NORM_SPEED1_SLOW] += (norm_speed - states[STATE_NORM_SPEED1_SLOW]) * fac;
    fac = 1.0f - decay(settings_value[BRUSH_SPEED2_SLOWNESS], step_dtime);
    states[STATE_NORM_SPEED2_SLOW] += (norm_speed - states[STATE_NORM_SPEED2_SLOW]) * fac;
  }
  {
    float T = std::exp(settings_value[BRUSH_OFFSET_BY_SPEED_SLOWNESS] * 0.01f) - 1.0f;
    // Stays above the 0.001 below which decay stops smoothing.
    if (T < 0.002f) T = 0.002f;
    const float fac = 1.0f - decay(T, step_dtime);
    states[STATE_NORM_DX_SLOW] += (norm_dx - states[STATE_NORM_DX_SLOW]) * fac;
    states[STATE_NORM_DY_SLOW] += (norm_dy - states[STATE_NORM_DY_SLOW]) * fac;
  }
  {
    float dx = step_dx / radius0;
    float dy = step_dy / radius0;
    // The direction is smoothed over distance in base radii instead of time.
    const float step_in_dabtime = hypotf_brush(dx, dy);
    const float fac = 1.0f - decay(std::exp(settings_value[BRUSH_DIRECTION_FILTER] * 0.5f) - 1.0f, step_in_dabtime);
    const float ddx = states[STATE_DIRECTION_DX], ddy = states[STATE_DIRECTION_DY];
    // Flips the step if its opposite is nearer to the stored direction. With (1, 0) stored, a step
    // of (-1, 0) is taken as (1, 0); otherwise scribbling back and forth would cancel out.
    if ((ddx - dx) * (ddx - dx) + (ddy - dy) * (ddy - dy) > (ddx + dx) * (ddx + dx) + (ddy + dy) * (ddy + dy)) {
      dx = -dx;
      dy = -dy;
    }
    states[STATE_DIRECTION_DX] += (dx - states[STATE_DIRECTION_DX]) * fac;
    states[STATE_DIRECTION_DY] += (dy - states[STATE_DIRECTION_DY]) * fac;
  }
  {
    // Each step counts as 0.1, whatever its real duration.
    const float fac = 1.0f - decay(settings_value[BRUSH_CUSTOM_INPUT_SLOWNESS], 0.1f);
    states[STATE_CUSTOM_INPUT] += (settings_value[BRUSH_CUSTOM_INPUT] - states[STATE_CUSTOM_INPUT]) * fac;
  }
  {
    // The stroke state grows by 1 for every exp(duration) base radii moved, about 55 for a setting
    // of 4.
    const float frequency = std::exp(-settings_value[BRUSH_STROKE_DURATION_LOGARITHMIC]);
    states[STATE_STROKE] = std::max(0.0f, states[STATE_STROKE] + norm_dist * frequency);
    // The input is capped at 1, so between 1 and wrap it holds still, then starts over: with a
    // hold time of 0.5, a state of 1.6 becomes 0.1. A hold time above 9.9 means it does not start
    // over.
    const float wrap = 1.0f + settings_value[BRUSH_STROKE_HOLDTIME];
    if (states[STATE_STROKE] > wrap) {
      if (wrap > 9.9f + 1.0f) {
        states[STATE_STROKE] = 1.0f;
      } else {
        states[STATE_STROKE] = std::fmod(states[STATE_STROKE], wrap);
        if (states[STATE_STROKE] < 0.0f) states[STATE_STROKE] = 0.0f;
      }
    }
  }
  states[STATE_ACTUAL_RADIUS] =
      clampf(std::exp(settings_value[BRUSH_RADIUS_LOGARITHMIC]), kMinRadius, kMaxRadius);
  states[STATE_ACTUAL_ELLIPTICAL_DAB_RATIO] = settings_value[BRUSH_ELLIPTICAL_DAB_RATIO];
  states[STATE_ACTUAL_ELLIPTICAL_DAB_ANGLE] = settings_value[BRUSH_ELLIPTICAL_DAB_ANGLE];
}

// Draws one dab from the settings and states of the last update and returns the surface's answer,
// which stroke_to takes as whether anything was painted. It also updates the smudge states.
bool Brush::prepare_and_draw_dab(Surface* surface) {
  if (settings_value[BRUSH_OPAQUE] < 0.0f) settings_value[BRUSH_OPAQUE] = 0.0f;
  float opaque = clampf(settings_value[BRUSH_OPAQUE] * settings_value[BRUSH_OPAQUE_MULTIPLY], 0.0f, 1.0f);
  if (settings_value[BRUSH_OPAQUE_LINEARIZE] != 0.0f) {
    // Dabs overlapping on one pixel: a dab is two radii wide, hence the factor 2.
    float dabs_per_pixel = (base(BRUSH_DABS_PER_ACTUAL_RADIUS) + base(BRUSH_DABS_PER_BASIC_RADIUS)) * 2.0f;
    if (dabs_per_pixel < 1.0f) dabs_per_pixel = 1.0f;
    dabs_per_pixel = 1.0f + base(BRUSH_OPAQUE_LINEARIZE) * (dabs_per_pixel - 1.0f);
    // Picks the opacity that builds up to the wanted one over that many dabs: for 0.75 and 2 dabs
    // it is 1 - sqrt(0.25) = 0.5, and two of those give 0.75 again.
    opaque = 1.0f - std::pow(1.0f - opaque, 1.0f / dabs_per_pixel);
  }

  const float radius0 = base_radius();
  float x = states[STATE_ACTUAL_X];
  float y = states[STATE_ACTUAL_Y];
  if (settings_value[BRUSH_OFFSET_BY_SPEED] != 0.0f) {
    // At 10 base radii per second, a setting of 1 shifts the dab by one base radius.
    x += states[STATE_NORM_DX_SLOW] * settings_value[BRUSH_OFFSET_BY_SPEED] * 0.1f * radius0;
    y += states[STATE_NORM_DY_SLOW] * settings_value[BRUSH_OFFSET_BY_SPEED] * 0.1f * radius0;
  }
  if (settings_value[BRUSH_OFFSET_BY_RANDOM] != 0.0f) {
    const float amp = std::max(0.0f, settings_value[BRUSH_OFFSET_BY_RANDOM]);
    const float g1 = rand_gauss(rng);
    const float g2 = rand_gauss(rng);
    x += g1 * amp * radius0;
    y += g2 * amp * radius0;
  }

  float radius = states[STATE_ACTUAL_RADIUS];
  if (settings_value[BRUSH_RADIUS_BY_RANDOM] != 0.0f) {
    const float g = rand_gauss(rng);
    radius = clampf(std::exp(settings_value[BRUSH_RADIUS_LOGARITHMIC] + g * settings_value[BRUSH_RADIUS_BY_RANDOM]),
                    kMinRadius, kMaxRadius);
    // A larger dab is made fainter by the ratio of areas, a quarter of the opacity at twice the
    // radius. A smaller one is not made stronger.
    const float alpha_correction = (states[STATE_ACTUAL_RADIUS] / radius) * (states[STATE_ACTUAL_RADIUS] / radius);
    if (alpha_correction <= 1.0f) opaque *= alpha_correction;
  }

  float color_h = base(BRUSH_COLOR_H);
  float color_s = base(BRUSH_COLOR_S);
  float color_v = base(BRUSH_COLOR_V);
  float eraser_target_alpha = 1.0f;
  if (settings_value[BRUSH_SMUDGE] > 0.0f) {
    // Until they are converted back, the three colour variables hold red, green and blue.
    hsv_to_rgb_float(&color_h, &color_s, &color_v);
    const float fac = std::min(1.0f, settings_value[BRUSH_SMUDGE]);
    eraser_target_alpha = clampf((1.0f - fac) + fac * states[STATE_SMUDGE_A], 0.0f, 1.0f);
    if (eraser_target_alpha > 0.0f) {
      // The smudge colour is already multiplied by its alpha, so the mix is divided by the
      // resulting alpha. Half smudge with a fully transparent colour turns red 0.8 into 0.4 / 0.5
      // = 0.8: only the alpha halves.
      color_h = (color_h * (1.0f - fac) + fac * states[STATE_SMUDGE_RA]) / eraser_target_alpha;
      color_s = (color_s * (1.0f - fac) + fac * states[STATE_SMUDGE_GA]) / eraser_target_alpha;
      color_v = (color_v * (1.0f - fac) + fac * states[STATE_SMUDGE_BA]) / eraser_target_alpha;
    } else {
      color_h = 1.0f;
      color_s = 0.0f;
      color_v = 0.0f;
    }
    rgb_to_hsv_float(&color_h, &color_s, &color_v);
  }

  // Runs after the mix above, so a colour picked up here shows from the next dab on. A smudge
  // setting that is 0 now but has mapped inputs still samples, as it may rise later. At length 1
  // the old colour is kept.
  if (settings_value[BRUSH_SMUDGE_LENGTH] < 1.0f &&
      (std::fabs(settings_value[BRUSH_SMUDGE]) > 1e-16f || settings[BRUSH_SMUDGE]->inputs_used != 0)) {
    const float fac = std::max(0.0f, settings_value[BRUSH_SMUDGE_LENGTH]);
    const bool traced = DW_Traced();  // every dab of a smudging brush: for tracing only
    if (traced) {
      std::printf("smudge fac = %.3f, r = %.3f, g = %.3f b = %.3f a = %.3f\n", fac, states[STATE_SMUDGE_RA],
                  states[STATE_SMUDGE_GA], states[STATE_SMUDGE_BA], states[STATE_SMUDGE_A]);
    }
    const float px = std::trunc(x + 0.5f);
    const float py = std::trunc(y + 0.5f);
    float r = 0, g = 0, b = 0, a = 0;
    surface->get_color(px, py, radius, &r, &g, &b, &a);
    if (traced) {
      std::printf("color px = %d, py = %d, r = %.3f, g = %.3f b = %.3f a = %.3f\n", static_cast<int>(px),
                  static_cast<int>(py), r * 256, g * 256, b * 256, a * 256);
    }
    states[STATE_SMUDGE_A] = clampf(fac * states[STATE_SMUDGE_A] + (1.0f - fac) * a, 0.0f, 1.0f);
    // Weighted by alpha, so transparent pixels add no colour of their own.
    states[STATE_SMUDGE_RA] = fac * states[STATE_SMUDGE_RA] + (1.0f - fac) * r * a;
    states[STATE_SMUDGE_GA] = fac * states[STATE_SMUDGE_GA] + (1.0f - fac) * g * a;
    states[STATE_SMUDGE_BA] = fac * states[STATE_SMUDGE_BA] + (1.0f - fac) * b * a;
  }

  // Lowers the alpha the dab aims for: an eraser value of 0.25 leaves three quarters, 1 leaves
  // nothing.
  if (settings_value[BRUSH_ERASER] != 0.0f) eraser_target_alpha *= 1.0f - settings_value[BRUSH_ERASER];

  color_h += settings_value[BRUSH_CHANGE_COLOR_H];
  color_s += settings_value[BRUSH_CHANGE_COLOR_HSV_S];
  color_v += settings_value[BRUSH_CHANGE_COLOR_V];

  if (settings_value[BRUSH_CHANGE_COLOR_L] != 0.0f || settings_value[BRUSH_CHANGE_COLOR_HSL_S] != 0.0f) {
    hsv_to_rgb_float(&color_h, &color_s, &color_v);
    rgb_to_hsl_float(&color_h, &color_s, &color_v);
    // After the conversion color_v holds lightness, and color_s the HSL saturation.
    color_v += settings_value[BRUSH_CHANGE_COLOR_L];
    color_s += settings_value[BRUSH_CHANGE_COLOR_HSL_S];
    hsl_to_rgb_float(&color_h, &color_s, &color_v);
    rgb_to_hsv_float(&color_h, &color_s, &color_v);
  }

  const float hardness = settings_value[BRUSH_HARDNESS];
  hsv_to_rgb_float(&color_h, &color_s, &color_v);
  return surface->draw_dab(x, y, radius, color_h, color_s, color_v, opaque, hardness, eraser_target_alpha,
                           states[STATE_ACTUAL_ELLIPTICAL_DAB_RATIO], states[STATE_ACTUAL_ELLIPTICAL_DAB_ANGLE]);
}
