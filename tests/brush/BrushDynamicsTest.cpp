/*
 * Feeds points to a Brush and compares the dabs that reach a RecordingSurface, the brush's states
 * and its return values with numbers worked out by hand. The BrushDynamics tests drive stroke_to,
 * where each call moves the brush straight to a point; the StrokeSmoothing tests drive stroketo
 * and endstroke, which queue points and may hold one back to draw it as a curve. Strokes open with
 * a step of 6 seconds, which counts as a pause: it puts the brush at the point without painting,
 * so that what follows starts from a known state. Small helpers set up brushes whose dab count can
 * be worked out from distance or from time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "brush/Brush.h"
#include "tests/brush/RecordingSurface.h"

namespace {

// A plain round brush: radius 10, two dabs per radius, fully opaque.
void makePlain(Brush& brush) {
  brush.set_base_value(BRUSH_OPAQUE, 1.0f);
  brush.set_base_value(BRUSH_OPAQUE_MULTIPLY, 1.0f);
  // The radius is set as its natural logarithm, so log(10) gives 10 pixels.
  brush.set_base_value(BRUSH_RADIUS_LOGARITHMIC, std::log(10.0f));
  brush.set_base_value(BRUSH_HARDNESS, 1.0f);
  // Two dabs per radius of 10 put one dab every 5 pixels; the dab counts in the tests using this
  // brush rest on that spacing.
  brush.set_base_value(BRUSH_DABS_PER_ACTUAL_RADIUS, 2.0f);
}

TEST(BrushDynamics, SpacingPlacesDabsByDistanceAndCarriesTheFraction) {
  Brush brush;
  makePlain(brush);
  RecordingSurface surface;
  brush.stroke_to(&surface, 0, 0, 1, 6.0);  // a pause: placed there without a dab
  ASSERT_TRUE(surface.dabs.empty());

  // 10 pixels at one dab per 5 are exactly two dabs, at 5 and 10, with no fraction of a dab left
  // over.
  brush.stroke_to(&surface, 10, 0, 1, 0.05);
  ASSERT_EQ(surface.dabs.size(), 2u);
  EXPECT_NEAR(surface.dabs[0].x, 5.0f, 1e-4);
  EXPECT_NEAR(surface.dabs[1].x, 10.0f, 1e-4);
  EXPECT_NEAR(brush.state(STATE_DIST), 0.0f, 1e-5);

  // 7.5 pixels are 1.5 dabs: the third lands at x 15, and the remaining 0.5 stays in STATE_DIST to
  // count towards the next one.
  brush.stroke_to(&surface, 17.5f, 0, 1, 0.05);
  EXPECT_EQ(surface.dabs.size(), 3u);
  EXPECT_NEAR(brush.state(STATE_DIST), 0.5f, 1e-5);
  EXPECT_FLOAT_EQ(surface.dabs.back().radius, 10.0f);
  EXPECT_FLOAT_EQ(surface.dabs.back().opaque, 1.0f);
}

TEST(BrushDynamics, PauseOverFiveSecondsResetsToTheTargetWithoutADab) {
  Brush brush;
  makePlain(brush);
  RecordingSurface surface;
  brush.stroke_to(&surface, 0, 0, 1, 6.0);
  brush.stroke_to(&surface, 30, 0, 1, 0.1);
  // The counts are taken before the pause, so that its effect shows as a difference: no new dab,
  // one new colour sample.
  size_t before = surface.dabs.size();
  int samples = surface.colourSamples;
  // The pause also answers true, the hint that the stroke may be split here. Had the move been
  // painted, its hundreds of pixels would have added many dabs.
  EXPECT_TRUE(brush.stroke_to(&surface, 500, 400, 0.5f, 6.0));
  EXPECT_EQ(surface.dabs.size(), before);
  EXPECT_EQ(surface.colourSamples, samples + 1);  // the smudge colour is taken from the canvas there
  EXPECT_FLOAT_EQ(brush.state(STATE_X), 500);
  EXPECT_FLOAT_EQ(brush.state(STATE_ACTUAL_Y), 400);
  EXPECT_FLOAT_EQ(brush.state(STATE_PRESSURE), 0.5f);
  // A reset puts the stroke progress at 1, not 0; the tests of stroke progress below count on
  // starting from there.
  EXPECT_FLOAT_EQ(brush.state(STATE_STROKE), 1.0f);
  EXPECT_FLOAT_EQ(brush.state(STATE_DIST), 0.0f);
  EXPECT_FLOAT_EQ(brush.state(STATE_SMUDGE_GA), 1.0f);
}

TEST(BrushDynamics, BrushesMissingSpacingOrOpacityPaintNothing) {
  RecordingSurface surface;
  // No dab spacing is set here, neither by distance nor by time, so 100 pixels of movement make no
  // dab due.
  Brush noSpacing;
  noSpacing.set_base_value(BRUSH_OPAQUE, 1.0f);
  noSpacing.set_base_value(BRUSH_OPAQUE_MULTIPLY, 1.0f);
  noSpacing.stroke_to(&surface, 0, 0, 1, 6.0);
  noSpacing.stroke_to(&surface, 100, 0, 1, 0.1);
  EXPECT_TRUE(surface.dabs.empty());

  Brush noMultiply;
  makePlain(noMultiply);
  noMultiply.set_base_value(BRUSH_OPAQUE_MULTIPLY, 0.0f);
  noMultiply.stroke_to(&surface, 0, 0, 1, 6.0);
  noMultiply.stroke_to(&surface, 20, 0, 1, 0.1);
  // Zero opacity does not stop the dabs from reaching the surface. Without this check the loop
  // below would pass on an empty list.
  ASSERT_FALSE(surface.dabs.empty());
  for (const RecordedDab& d : surface.dabs) EXPECT_EQ(d.opaque, 0.0f);
}

// Opacity follows pressure (opaque_multiply 0 + pressure), so a dab's opacity shows the pressure it ran at.
void makePressureDriven(Brush& brush) {
  // The plain brush comes first, as it sets the opacity multiplier to 1; the base of 0 that
  // follows leaves the multiplier to the pressure alone.
  makePlain(brush);
  brush.set_base_value(BRUSH_OPAQUE_MULTIPLY, 0.0f);
  // The number of points is set before the points themselves, which are then given as index, x and
  // y: (0, 0) and (1, 1).
  brush.set_mapping_n(BRUSH_OPAQUE_MULTIPLY, INPUT_PRESSURE, 2);
  brush.set_mapping_point(BRUSH_OPAQUE_MULTIPLY, INPUT_PRESSURE, 0, 0, 0);
  brush.set_mapping_point(BRUSH_OPAQUE_MULTIPLY, INPUT_PRESSURE, 1, 1, 1);
}

TEST(BrushDynamics, LongPauseWithPressureMovesThereWithoutPressureFirst) {
  // Only a step longer than 0.1 s that starts from pressure 0 moves without pressure first; then every dab of
  // the move is drawn at pressure 0 and the pressure arrives at the target, where no further dab is due.
  struct Case {
    const char* what;
    float startPressure;
    double dtime;
    bool movesWithoutPressure;
  } cases[] = {
      {"long step from pressure 0", 0.0f, 0.5, true},
      {"step of exactly 0.1 s", 0.0f, 0.1, false},
      {"long step from some pressure", 0.5f, 0.5, false},
  };
  for (const Case& c : cases) {
    Brush brush;
    makePressureDriven(brush);
    RecordingSurface surface;
    // The pause carries the start pressure, so the measured step begins at exactly that pressure
    // and its length alone decides between the cases.
    brush.stroke_to(&surface, 0, 0, c.startPressure, 6.0);
    brush.stroke_to(&surface, 20, 0, 0.8f, c.dtime);
    EXPECT_FLOAT_EQ(brush.state(STATE_X), 20) << c.what;
    // The pressure reaches its target in every case; the cases differ only in the pressure the
    // dabs on the way were drawn at.
    EXPECT_NEAR(brush.state(STATE_PRESSURE), 0.8f, 1e-6) << c.what;
    ASSERT_EQ(surface.dabs.size(), 4u) << c.what;  // 20 pixels at two dabs per radius of 10
    for (const RecordedDab& d : surface.dabs) {
      // In the other cases the pressure rises along the way. From 0.5 to 0.8, say, every dab must
      // be above 0.495; the one percent leaves room for rounding at the start.
      if (c.movesWithoutPressure)
        EXPECT_EQ(d.opaque, 0.0f) << c.what;
      else
        EXPECT_GT(d.opaque, c.startPressure * 0.99f) << c.what;
    }
  }
}

TEST(BrushDynamics, InsaneInputIsDroppedWithoutAnyChangeOfState) {
  struct Case {
    const char* what;
    float x, y, pressure;
  } cases[] = {
      {"x at 1e8", 1e8f, 0, 1},        {"y below -1e8", 0, -2e8f, 1},  {"x beyond 1e10", 3e10f, 0, 1},
      {"x not a number", NAN, 0, 1},   {"y infinite", 0, INFINITY, 1}, {"pressure not a number", 5, 5, NAN},
      {"pressure infinite", 5, 5, INFINITY},
  };
  for (const Case& c : cases) {
    // Both entry points must drop bad input: stroke_to directly, and stroketo with its queue of
    // points.
    for (bool smoothed : {false, true}) {
      Brush brush;
      makePlain(brush);
      RecordingSurface surface;
      auto stroke = [&](float x, float y, float pressure, double dtime) {
        return smoothed ? brush.stroketo(&surface, x, y, pressure, dtime)
                        : brush.stroke_to(&surface, x, y, pressure, dtime);
      };
      stroke(1000, 1000, 1, 6.0);
      // Only 4 pixels, which is 0.8 of a dab: the fraction is pending when the bad point arrives,
      // so a state that was wrongly advanced or cleared would show.
      stroke(1004, 1000, 1, 0.02);
      const size_t dabs = surface.dabs.size();
      const int samples = surface.colourSamples;
      // The queue and all states are copied just before the bad points, since these must leave no
      // trace in them.
      const std::vector<STROKE_TRACK_POINT> queue = brush.queue();
      float states[STATE_COUNT];
      for (int i = 0; i < STATE_COUNT; ++i) states[i] = brush.state(i);

      // The warning goes to standard output. Googletest allows one capture at a time, so this one
      // has to be fetched before the next round of the loop starts another.
      testing::internal::CaptureStdout();
      EXPECT_FALSE(stroke(c.x, c.y, c.pressure, 0.02)) << c.what;
      // The same bad point a second time, to show that the warning is not repeated within a
      // stroke; the search from index 1 below skips the warning found at 0.
      stroke(c.x, c.y, c.pressure, 0.02);
      const std::string printed = testing::internal::GetCapturedStdout();
      EXPECT_EQ(printed.find("Warning: ignoring brush::stroke_to with insane inputs"), 0u) << c.what;
      EXPECT_EQ(printed.find("Warning", 1), std::string::npos) << c.what << ": warned twice in one stroke";

      EXPECT_EQ(surface.dabs.size(), dabs) << c.what;
      EXPECT_EQ(surface.colourSamples, samples) << c.what;
      // Compared for exact equality, not nearness: a dropped point may not even recompute a state.
      for (int i = 0; i < STATE_COUNT; ++i) EXPECT_EQ(brush.state(i), states[i]) << c.what << " state " << i;
      ASSERT_EQ(brush.queue().size(), queue.size()) << c.what;

      // The stroke goes on from the last sane point: every later dab lies on the segment between the two.
      stroke(1008, 1000, 1, 0.02);
      // The step to 1008 brings the distance to 8 pixels, or 1.6 dabs, so a dab falls due at about
      // 1005. This check also keeps the loop below from passing on nothing.
      ASSERT_GT(surface.dabs.size(), dabs) << c.what;
      for (size_t i = dabs; i < surface.dabs.size(); ++i) {
        EXPECT_GE(surface.dabs[i].x, 1004.0f - 0.01f) << c.what;
        EXPECT_LE(surface.dabs[i].x, 1008.0f + 0.01f) << c.what;
        EXPECT_FLOAT_EQ(surface.dabs[i].y, 1000.0f) << c.what;
      }
    }
  }
}

TEST(BrushDynamics, DroppedFirstPointOfAStrokeKeepsItsPauseAndWarnsAgain) {
  Brush brush;
  makePlain(brush);
  RecordingSurface surface;
  testing::internal::CaptureStdout();
  brush.stroketo(&surface, 0, 0, 1, 6.0);
  brush.stroketo(&surface, 2e8f, 0, 1, 0.02);
  brush.stroketo(&surface, 4, 0, 1, 0.02);
  brush.endstroke(&surface);
  const size_t dabs = surface.dabs.size();
  // The next stroke's first point is insane and carried the pause: the next sane point starts afresh there
  // instead of joining the two strokes.
  brush.stroketo(&surface, NAN, 500, 1, 5.1);
  // This step lasts only 0.02 s, but the 5.1 s of the dropped point before it still count, which
  // takes it over the five seconds of a pause.
  brush.stroketo(&surface, 500, 500, 1, 0.02);
  const std::string printed = testing::internal::GetCapturedStdout();
  // Joining the strokes would have painted about 704 pixels from (4, 0) to (500, 500), some 140
  // dabs.
  EXPECT_EQ(surface.dabs.size(), dabs);
  EXPECT_FLOAT_EQ(brush.state(STATE_X), 500.0f);
  EXPECT_FLOAT_EQ(brush.state(STATE_STROKE), 1.0f);
  const size_t first = printed.find("Warning");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(printed.find("Warning", first + 1), std::string::npos) << "each stroke warns once";
}

TEST(BrushDynamics, FullSmudgeOnTransparentCanvasOnlyErases) {
  Brush brush;
  makePlain(brush);
  // Full smudge takes the dab's colour and alpha wholly from the sampled canvas, nothing from the
  // brush's own colour.
  brush.set_base_value(BRUSH_SMUDGE, 1.0f);
  brush.set_base_value(BRUSH_SMUDGE_LENGTH, 1.0f);  // keep the sampled smudge colour
  RecordingSurface surface;
  brush.stroke_to(&surface, 0, 0, 1, 6.0);
  brush.stroke_to(&surface, 10, 0, 1, 0.1);
  ASSERT_FALSE(surface.dabs.empty());
  const RecordedDab& d = surface.dabs.back();
  // The alpha is (1 - 1) + 1 * 0 = 0. With no alpha there is no colour to recover by dividing, and
  // the dab carries red 1 and green 0 instead.
  EXPECT_FLOAT_EQ(d.alpha, 0.0f);
  EXPECT_FLOAT_EQ(d.r, 1.0f);
  EXPECT_FLOAT_EQ(d.g, 0.0f);
}

TEST(BrushDynamics, StrokeProgressWrapsOrHoldsByHoldTime) {
  // Hold time 10 (wrap 11 > 10.9) sets the progress back to 1 when it passes the wrap; hold time 1 wraps it to
  // the remainder modulo 2.
  struct Case {
    float holdtime, wrap;
    bool droppedToOne;
  } cases[] = {{10.0f, 11.0f, true}, {1.0f, 2.0f, false}};
  for (const Case& c : cases) {
    Brush brush;
    makePlain(brush);
    // Progress grows by the distance in radii times e to the minus this value: 3 pixels add 0.3 *
    // e, about 0.815.
    brush.set_base_value(BRUSH_STROKE_DURATION_LOGARITHMIC, -1.0f);  // progress grows fast
    brush.set_base_value(BRUSH_STROKE_HOLDTIME, c.holdtime);
    RecordingSurface surface;
    brush.stroke_to(&surface, 0, 0, 1, 6.0);
    // A negative value means that no drop has been seen yet; progress itself never goes below 0.
    float previous = brush.state(STATE_STROKE), dropped = -1.0f;
    // From 1 in steps of 0.815, a wrap of 2 is passed on the second call and a wrap of 11 on the
    // thirteenth. The limit of 200 only ends the loop if progress never drops.
    for (int i = 1; i <= 200 && dropped < 0.0f; ++i) {
      brush.stroke_to(&surface, i * 3.0f, 0, 1, 0.01);
      float progress = brush.state(STATE_STROKE);
      ASSERT_LE(progress, c.wrap) << c.holdtime;
      ASSERT_GE(progress, 0.0f);
      if (progress < previous) dropped = progress;
      previous = progress;
    }
    ASSERT_GE(dropped, 0.0f) << c.holdtime;
    if (c.droppedToOne)
      EXPECT_FLOAT_EQ(dropped, 1.0f);
    else
      EXPECT_LT(dropped, 1.0f);
  }
}

// Maps a setting to one input linearly (base 0, curve (0, 0)-(1, 1), extrapolated), so that the setting's value
// at a dab is the input's value there.
void followInput(Brush& brush, int setting, int input) {
  // The curve adds to the base value, so the base has to be 0 for the setting to equal the input.
  // Being extrapolated, it also carries values outside 0 to 1, such as a direction of 53.13.
  brush.set_base_value(setting, 0.0f);
  brush.set_mapping_n(setting, input, 2);
  brush.set_mapping_point(setting, input, 0, 0, 0);
  brush.set_mapping_point(setting, input, 1, 1, 1);
}

TEST(BrushDynamics, DabsAndStatesFollowTheRulesExactly) {
  // Every case: the plain brush (radius 10, two dabs per radius), changed by `setup`, placed at the origin with
  // pressure 1 by a pause (which also runs one settling step of 0.0001 s there), then `run` strokes and measures.
  // Moving 5 pixels in 0.05 s gives exactly one dab, at the target, with a step of 0.05 s; moving 10 pixels
  // gives two dabs of 0.025 s each. Expected values are worked out by hand from the rules they name.
  // Random draws come from the process-wide generator, seeded just before the measured stroke (seed 2 of the C
  // library); the order is: the random input of each step (one draw), then per dab the two offset
  // jitters and the radius jitter (eight draws each), and before all of them the two tracking-noise values.
  struct Case {
    const char* what;
    // Runs before the opening pause, so canvas colours set here are what the pause samples.
    std::function<void(Brush&, RecordingSurface&)> setup;
    std::function<std::vector<float>(Brush&, RecordingSurface&)> run;
    // Matched by index with the values that `run` returns, so both lists must keep the same order
    // and length.
    std::vector<float> expected;
  };
  auto stroke5 = [](Brush& b, RecordingSurface& s) { b.stroke_to(&s, 5, 0, 1, 0.05); };
  // With no dab at all the failure is recorded and a blank dab returned, so the remaining checks
  // run without reading an empty list.
  auto firstDab = [](const RecordingSurface& s) {
    EXPECT_FALSE(s.dabs.empty());
    return s.dabs.empty() ? RecordedDab{} : s.dabs.front();
  };
  const Case cases[] = {
      {"opacity linearisation: d = 1 + 0.9 * (2 * 2 - 1) = 3.7, 1 - 0.5^(1 / 3.7)",
       [](Brush& b, RecordingSurface&) {
         b.set_base_value(BRUSH_OPAQUE, 0.5f);
         // Two dabs per radius put 2 * 2 = 4 dabs over a pixel, and 0.9 of the way from 1 to 4 is
         // 3.7. That many dabs of 0.1708 together cover 1 - 0.8292^3.7 = 0.5, the opacity asked
         // for.
         b.set_base_value(BRUSH_OPAQUE_LINEARIZE, 0.9f);
       },
       [&](Brush& b, RecordingSurface& s) {
         stroke5(b, s);
         return std::vector<float>{firstDab(s).opaque};
       },
       {0.17083580f}},
      {"offset by speed: T = e^(100 ln 1.1 * 0.01) - 1 = 0.1, 5 + 10 * (1 - e^-0.5) * 0.1 * 10",
       [](Brush& b, RecordingSurface&) {
         // The stroke runs 5 pixels in 0.05 s, which is 10 radii a second. The filter, with T =
         // 0.1, has followed 1 - e^(-0.05 / 0.1) = 0.393 of that, so the dab is pushed 3.93 pixels
         // beyond its place at 5.
         b.set_base_value(BRUSH_OFFSET_BY_SPEED, 1.0f);
         b.set_base_value(BRUSH_OFFSET_BY_SPEED_SLOWNESS, 100.0f * std::log(1.1f));
       },
       [&](Brush& b, RecordingSurface& s) {
         stroke5(b, s);
         return std::vector<float>{firstDab(s).x, firstDab(s).y};
       },
       {8.9346934f, 0.0f}},
      {"offset by speed without slowness: T is raised to 0.002, so the filter follows at once",
       [](Brush& b, RecordingSurface&) { b.set_base_value(BRUSH_OFFSET_BY_SPEED, 1.0f); },
       [&](Brush& b, RecordingSurface& s) {
         // With T = 0.002 the exponent is -25, so the full speed counts: 5 + 10 * 0.1 * 10 = 15.
         stroke5(b, s);
         return std::vector<float>{firstDab(s).x};
       },
       {15.0f}},
      {"offset and radius by random: x, y, radius and the opacity (10 / radius)^2 of a larger dab",
       [](Brush& b, RecordingSurface&) {
         b.set_base_value(BRUSH_OFFSET_BY_RANDOM, 0.5f);
         // The radius comes out as 12.004, so the opacity is lowered to (10 / 12.004)^2 = 0.694.
         b.set_base_value(BRUSH_RADIUS_BY_RANDOM, 0.3f);
       },
       [&](Brush& b, RecordingSurface& s) {
         std::srand(2);
         stroke5(b, s);
         const RecordedDab d = firstDab(s);
         return std::vector<float>{d.x, d.y, d.radius, d.opaque};
       },
       {0.0208891f, 9.0923813f, 12.004336f, 0.6939429f}},
      {"radius by random: a smaller dab keeps its opacity",
       [](Brush& b, RecordingSurface&) { b.set_base_value(BRUSH_RADIUS_BY_RANDOM, 0.3f); },
       [&](Brush& b, RecordingSurface& s) {
         // The seed is that of the case before, yet the radius differs: with no random offset set,
         // the offset jitters take no draws, and the radius gets earlier ones.
         std::srand(2);
         stroke5(b, s);
         return std::vector<float>{firstDab(s).radius, firstDab(s).opaque};
       },
       {7.4174731f, 1.0f}},
      {"tracking noise moves the target by 0.5 * 10 * gauss in each axis",
       [](Brush& b, RecordingSurface&) { b.set_base_value(BRUSH_TRACKING_NOISE, 0.5f); },
       [](Brush& b, RecordingSurface& s) {
         std::srand(2);
         b.stroke_to(&s, 10, 0, 1, 0.05);
         // The position is read from the state, not from a dab, because the noise moves the target
         // of the step itself.
         return std::vector<float>{b.state(STATE_X), b.state(STATE_Y)};
       },
       {8.4321840f, -1.9764208f}},
      {"HSV shifts: (0.1, 0.5, 0.5) + (0.2, 0.3, -0.1) = (0.3, 0.8, 0.4) in RGB",
       [](Brush& b, RecordingSurface&) {
         // The shifted colour has value 0.4 and saturation 0.8, so its smallest channel is 0.4 *
         // 0.2 = 0.08. Hue 0.3 lies between yellow and green, which makes green the largest and
         // red 0.4 * (1 - 0.8 * 0.8) = 0.144.
         b.set_base_value(BRUSH_COLOR_H, 0.1f);
         b.set_base_value(BRUSH_COLOR_S, 0.5f);
         b.set_base_value(BRUSH_COLOR_V, 0.5f);
         b.set_base_value(BRUSH_CHANGE_COLOR_H, 0.2f);
         b.set_base_value(BRUSH_CHANGE_COLOR_HSV_S, 0.3f);
         b.set_base_value(BRUSH_CHANGE_COLOR_V, -0.1f);
       },
       [&](Brush& b, RecordingSurface& s) {
         stroke5(b, s);
         return std::vector<float>{firstDab(s).r, firstDab(s).g, firstDab(s).b};
       },
       {0.144f, 0.4f, 0.08f}},
      {"HSL shifts: red is HSL (0, 1, 0.5); + (l 0.1, s -0.2) = (0, 0.8, 0.6) in RGB",
       [](Brush& b, RecordingSurface&) {
         b.set_base_value(BRUSH_COLOR_S, 1.0f);
         b.set_base_value(BRUSH_COLOR_V, 1.0f);
         // At lightness 0.6 and saturation 0.8 the channels span 0.8 * 0.8 = 0.64 around 0.6,
         // hence 0.92 and 0.28.
         b.set_base_value(BRUSH_CHANGE_COLOR_L, 0.1f);
         b.set_base_value(BRUSH_CHANGE_COLOR_HSL_S, -0.2f);
       },
       [&](Brush& b, RecordingSurface& s) {
         stroke5(b, s);
         return std::vector<float>{firstDab(s).r, firstDab(s).g, firstDab(s).b};
       },
       {0.92f, 0.28f, 0.28f}},
      {"an eraser of 0.25 drives alpha towards 0.75",
       [](Brush& b, RecordingSurface&) { b.set_base_value(BRUSH_ERASER, 0.25f); },
       [&](Brush& b, RecordingSurface& s) {
         stroke5(b, s);
         return std::vector<float>{firstDab(s).alpha};
       },
       {0.75f}},
      {"smudge 0.5 of (0.2, 0.4, 0.6) at alpha 0.5 into black, then smudge length 0.25 takes a new sample",
       [](Brush& b, RecordingSurface& s) {
         b.set_base_value(BRUSH_SMUDGE, 0.5f);
         b.set_base_value(BRUSH_SMUDGE_LENGTH, 0.25f);
         // This sample is the one the opening pause takes; the next one replaces it on the canvas
         // before the dab.
         const float sample[4] = {0.2f, 0.4f, 0.6f, 0.5f};
         std::copy(sample, sample + 4, s.sample);
       },
       [&](Brush& b, RecordingSurface& s) {
         // Red, for example: the dab shows 0.5 * 0.2 / 0.75 from the old smudge, while the state
         // moves on to 0.25 * 0.2 + 0.75 * 0.6 = 0.5. The dab is thus coloured before the new
         // sample is mixed in.
         const float sample[4] = {0.6f, 0.2f, 0.4f, 1.0f};  // what the canvas holds under the dab
         std::copy(sample, sample + 4, s.sample);
         stroke5(b, s);
         const RecordedDab d = firstDab(s);
         // Colour (0.5 * old smudge) / (0.5 + 0.5 * 0.5); smudge 0.25 * old + 0.75 * new sample * its alpha.
         return std::vector<float>{d.r,
                                   d.g,
                                   d.b,
                                   d.alpha,
                                   b.state(STATE_SMUDGE_RA),
                                   b.state(STATE_SMUDGE_GA),
                                   b.state(STATE_SMUDGE_BA),
                                   b.state(STATE_SMUDGE_A),
                                   static_cast<float>(s.colourSamples)};
       },
       {0.1f / 0.75f, 0.2f / 0.75f, 0.3f / 0.75f, 0.75f, 0.5f, 0.25f, 0.45f, 0.875f, 2}},
      {"speed input at the second dab: slow speed 20 * (1 - e^(-0.025 / 0.04)), gamma e^4",
       [](Brush& b, RecordingSurface&) {
         b.set_base_value(BRUSH_SPEED1_GAMMA, 4.0f);
         b.set_base_value(BRUSH_SPEED1_SLOWNESS, 0.04f);
         followInput(b, BRUSH_HARDNESS, INPUT_SPEED1);
       },
       [](Brush& b, RecordingSurface& s) {
         // A dab reads its inputs before its own step counts towards the speed: the first still
         // sees speed 0, the second the slow speed after one step of 0.025 s, about 9.29.
         b.stroke_to(&s, 10, 0, 1, 0.05);
         return std::vector<float>{s.dabs.at(0).hardness, s.dabs.at(1).hardness};
       },
       {-0.39809184f, -0.16322659f}},
      {"direction input: the first dab's step (3, 4) points at 53.13 degrees",
       [](Brush& b, RecordingSurface&) { followInput(b, BRUSH_HARDNESS, INPUT_DIRECTION); },
       [](Brush& b, RecordingSurface& s) {
         // Ten pixels, so two dabs with steps of (3, 4). The first has no earlier step to take a
         // direction from and reads 0.
         b.stroke_to(&s, 6, 8, 1, 0.05);
         return std::vector<float>{s.dabs.at(0).hardness, s.dabs.at(1).hardness};
       },
       {0.0f, 53.130102f}},
      {"custom input 0.8 with slowness 0.1: one step reaches 0.8 * (1 - e^-1)",
       [](Brush& b, RecordingSurface&) {
         b.set_base_value(BRUSH_CUSTOM_INPUT, 0.8f);
         // The filter moves on by a fixed amount per step, not by elapsed time: over the 0.05 s of
         // this stroke the exponent would be -0.5, not -1.
         b.set_base_value(BRUSH_CUSTOM_INPUT_SLOWNESS, 0.1f);
         followInput(b, BRUSH_HARDNESS, INPUT_CUSTOM);
       },
       [&](Brush& b, RecordingSurface& s) {
         stroke5(b, s);
         return std::vector<float>{firstDab(s).hardness};
       },
       {0.50569645f}},
      {"stroke threshold 0.5 passed at 0.6: the stroke starts, progress from 0 by 0.5 * e^-ln2",
       [](Brush& b, RecordingSurface&) {
         b.set_base_value(BRUSH_STROKE_THRESHOLD, 0.5f);
         b.set_base_value(BRUSH_STROKE_DURATION_LOGARITHMIC, std::log(2.0f));
         b.set_base_value(BRUSH_STROKE_HOLDTIME, 1.0f);
       },
       [](Brush& b, RecordingSurface& s) {
         // A second pause replaces the one at pressure 1, which would already lie above the
         // threshold, so that the stroke starts from pressure 0.6.
         b.stroke_to(&s, 0, 0, 0.6f, 6.0);
         b.stroke_to(&s, 5, 0, 0.6f, 0.05);
         return std::vector<float>{b.state(STATE_STROKE_STARTED), b.state(STATE_STROKE)};
       },
       {1.0f, 0.25f}},
      {"stroke threshold 0.5 not passed at 0.5: progress goes on from 1",
       [](Brush& b, RecordingSurface&) {
         b.set_base_value(BRUSH_STROKE_THRESHOLD, 0.5f);
         b.set_base_value(BRUSH_STROKE_DURATION_LOGARITHMIC, std::log(2.0f));
         b.set_base_value(BRUSH_STROKE_HOLDTIME, 1.0f);
       },
       [](Brush& b, RecordingSurface& s) {
         // A pressure equal to the threshold does not start a stroke. Progress then goes on from
         // the 1 that the pause left: 1 + 0.5 * 0.5 = 1.25.
         b.stroke_to(&s, 0, 0, 0.5f, 6.0);
         b.stroke_to(&s, 5, 0, 0.5f, 0.05);
         return std::vector<float>{b.state(STATE_STROKE_STARTED), b.state(STATE_STROKE)};
       },
       {0.0f, 1.25f}},
      {"stroke threshold 0.5: 0.46 keeps the stroke going, 0.45 (not above 0.9 of it) ends it",
       [](Brush& b, RecordingSurface&) { b.set_base_value(BRUSH_STROKE_THRESHOLD, 0.5f); },
       [](Brush& b, RecordingSurface& s) {
         b.stroke_to(&s, 0, 0, 0.6f, 6.0);
         std::vector<float> started;
         for (float pressure : {0.6f, 0.46f, 0.45f}) {
           // After the first call the brush stays at (5, 0). No dab is due any more, but the
           // states still follow the pressure.
           b.stroke_to(&s, 5, 0, pressure, 0.05);
           started.push_back(b.state(STATE_STROKE_STARTED));
         }
         return started;
       },
       {1.0f, 1.0f, 0.0f}},
      {"slow tracking 1 over 0.005 s follows 1 - e^(-100 * 0.005 / 1) of the way",
       [](Brush& b, RecordingSurface&) { b.set_base_value(BRUSH_SLOW_TRACKING, 1.0f); },
       [](Brush& b, RecordingSurface& s) {
         b.stroke_to(&s, 10, 0, 1, 0.005);
         return std::vector<float>{b.state(STATE_X)};
       },
       {3.9346934f}},
      {"slow tracking per dab 1 places the dab 1 - e^-1 of the way",
       [](Brush& b, RecordingSurface&) { b.set_base_value(BRUSH_SLOW_TRACKING_PER_DAB, 1.0f); },
       [&](Brush& b, RecordingSurface& s) {
         stroke5(b, s);
         return std::vector<float>{firstDab(s).x};
       },
       {3.1606028f}},
      {"elliptical spacing: 11 pixels across a dab of ratio 2 at 90 degrees count as 22",
       [](Brush& b, RecordingSurface&) {
         b.set_base_value(BRUSH_ELLIPTICAL_DAB_RATIO, 2.0f);
         b.set_base_value(BRUSH_ELLIPTICAL_DAB_ANGLE, 90.0f);
       },
       [](Brush& b, RecordingSurface& s) {
         // 22 pixels at one dab per 5 are 4.4 dabs: four drawn, 0.4 carried over.
         b.stroke_to(&s, 11, 0, 1, 0.05);
         return std::vector<float>{static_cast<float>(s.dabs.size()), b.state(STATE_DIST), s.dabs.at(0).ratio,
                                   s.dabs.at(0).angle};
       },
       {4.0f, 0.4f, 2.0f, 90.0f}},
      {"elliptical spacing: along the long axis (angle 0) they count as 11",
       [](Brush& b, RecordingSurface&) { b.set_base_value(BRUSH_ELLIPTICAL_DAB_RATIO, 2.0f); },
       [](Brush& b, RecordingSurface& s) {
         // 11 pixels are 2.2 dabs: two drawn, 0.2 carried over.
         b.stroke_to(&s, 11, 0, 1, 0.05);
         return std::vector<float>{static_cast<float>(s.dabs.size()), b.state(STATE_DIST)};
       },
       {2.0f, 0.2f}},
  };
  for (const Case& c : cases) {
    Brush brush;
    makePlain(brush);
    RecordingSurface surface;
    // The setup comes before the pause and the measurement after it; changing that order would
    // change the smudge sample and the settling step.
    c.setup(brush, surface);
    testing::internal::CaptureStdout();  // the smudge update prints its values
    brush.stroke_to(&surface, 0, 0, 1, 6.0);
    const std::vector<float> got = c.run(brush, surface);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    // The tolerance is relative for large values and absolute for small ones: about 0.001 for
    // 53.13, but 0.00002 for anything up to 1.
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], c.expected[i], 2e-5f * std::max(1.0f, std::fabs(c.expected[i]))) << c.what << " [" << i << "]";
  }
}

TEST(BrushDynamics, StrokeSplitHintFollowsPaintingAndIdlingTime) {
  // Painting: true once the painting time exceeds 4 + 3 * pressure (one second of painting per call).
  // Idling (dabs of no opacity): true once the idling time exceeds 1 s (0.3 s per call).
  struct Case {
    const char* what;
    float opaque, pressure;
    double dtime;
    // The number of the call, counted from 1, that first returns true. At pressure 1 the limit is
    // 4 + 3 = 7 s: the seventh call only reaches it, the eighth exceeds it.
    int firstSplit;
  } cases[] = {
      {"painting at pressure 1: after more than 7 s", 1, 1.0f, 1.0, 8},
      {"painting at pressure 0.5: after more than 5.5 s", 1, 0.5f, 1.0, 6},
      {"idling: after more than 1 s", 0, 1.0f, 0.3, 4},
  };
  for (const Case& c : cases) {
    Brush brush;
    makePlain(brush);
    brush.set_base_value(BRUSH_OPAQUE, c.opaque);
    RecordingSurface surface;
    // The answer of this call is ignored, since a pause returns true by itself.
    brush.stroke_to(&surface, 0, 0, c.pressure, 6.0);
    int firstSplit = 0;
    for (int k = 1; k <= 10 && firstSplit == 0; ++k)
      if (brush.stroke_to(&surface, 5.0f * k, 0, c.pressure, c.dtime)) firstSplit = k;
    // Each call moves 5 pixels and so makes one dab. Idling dabs of zero opacity are recorded as
    // well, so the count equals the number of calls in every case.
    EXPECT_EQ(surface.dabs.size(), static_cast<size_t>(firstSplit)) << c.what;
    EXPECT_EQ(firstSplit, c.firstSplit) << c.what;
  }
}

TEST(BrushDynamics, NonFiniteBaseValuesAreRefused) {
  Brush brush;
  brush.set_base_value(BRUSH_OPAQUE, 0.5f);
  brush.set_base_value(BRUSH_OPAQUE, NAN);
  brush.set_base_value(BRUSH_OPAQUE, INFINITY);
  // Neither bad value replaced the 0.5 set before them.
  EXPECT_FLOAT_EQ(brush.get_base_value(BRUSH_OPAQUE), 0.5f);
}

// One dab per stroke_to call: 10 dabs a second, and every call below lasts 0.1 s. (The first point, a pause
// with pressure, leaves 0.0001 s of time behind, so dabs land a hair before their targets.)
void makeOneDabPerCall(Brush& brush) {
  brush.set_base_value(BRUSH_OPAQUE, 1.0f);
  brush.set_base_value(BRUSH_OPAQUE_MULTIPLY, 1.0f);
  brush.set_base_value(BRUSH_HARDNESS, 1.0f);
  // Spacing by distance is left unset, so the number of dabs depends on time alone and tells how
  // many 0.1 s steps the smoothing made, however far they went.
  brush.set_base_value(BRUSH_DABS_PER_SECOND, 10.0f);
}

TEST(StrokeSmoothing, FarPointIsDrawnAsCurveSamplesWhenTheNextPointArrives) {
  Brush brush;
  makeOneDabPerCall(brush);
  RecordingSurface surface;
  brush.stroketo(&surface, -20, 0, 1, 6.0);
  brush.stroketo(&surface, -10, 0, 1, 0.1);
  brush.stroketo(&surface, 0, 0, 1, 0.1);
  ASSERT_EQ(surface.dabs.size(), 2u);  // the first three points are painted at once (the first is a pause)

  // Lasting 0.4 s so that each of the four curve samples gets 0.1 s and with it exactly one dab.
  brush.stroketo(&surface, 30, 0, 1, 0.4);  // far: waits
  EXPECT_EQ(surface.dabs.size(), 2u);
  // A `done` of 0 marks a queued point that has not been painted yet.
  EXPECT_EQ(brush.queue().back().done, 0);

  brush.stroketo(&surface, 31, 0, 1, 0.1);  // near: the curve to (30, 0) is drawn, then this point
  // 30 pixels give (int)(30 / 10 + 1) = 4 samples, each stroked with 0.4 / 4 s.
  ASSERT_EQ(surface.dabs.size(), 2u + 4u + 1u);
  // The samples must move forward steadily between (0, 0) and (30, 0). Even the last stays below
  // 30, since dabs land a hair early.
  float previous = 0.0f;
  for (int k = 0; k < 4; ++k) {
    float x = surface.dabs[2 + k].x;
    EXPECT_GT(x, previous);
    EXPECT_LT(x, 30.0f);
    previous = x;
  }
  EXPECT_NEAR(surface.dabs.back().x, 31.0f, 0.05f);
  // Five points were given and four are left: the oldest has gone, and four are what
  // GetControlPoint takes to shape one segment.
  EXPECT_EQ(brush.queue().size(), 4u);
}

TEST(StrokeSmoothing, EndOfStrokeAndPausePaintAPendingPointStraight) {
  for (bool byPause : {false, true}) {
    Brush brush;
    makeOneDabPerCall(brush);
    RecordingSurface surface;
    brush.stroketo(&surface, 0, 0, 1, 6.0);
    brush.stroketo(&surface, 5, 0, 1, 0.1);
    brush.stroketo(&surface, 10, 0, 1, 0.1);
    brush.stroketo(&surface, 100, 0, 1, 0.1);  // far: pending
    size_t before = surface.dabs.size();
    // Either ending paints the waiting point as one straight step of 0.1 s, hence one dab and no
    // curve samples. The pause then paints nothing at its own point.
    if (byPause)
      brush.stroketo(&surface, 500, 500, 1, 5.1);
    else
      brush.endstroke(&surface);
    ASSERT_EQ(surface.dabs.size(), before + 1) << byPause;
    // The 0.0001 s left over from the first point is worth 0.09 pixels at 90 pixels in 0.1 s,
    // which is why the tolerance is 0.1.
    EXPECT_NEAR(surface.dabs.back().x, 100.0f, 0.1f);
    // A pause opens a new stroke, with its own point as the only one queued; the end of a stroke
    // leaves the queue empty.
    EXPECT_EQ(brush.queue().size(), byPause ? 1u : 0u);
  }
}

TEST(StrokeSmoothing, CurveSamplesLieOnTheBezierAndEndExactlyAtItsEnd) {
  std::vector<DPOINT> points;
  // The last argument counts the points between the ends: 2 give t = 1/3 and 2/3, and the end
  // point follows. The start is not among the results.
  curve4(points, 0, 0, 10, 0, 20, 0, 30, 0, 2);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_NEAR(points[0].x, 10.0, 1e-9);
  EXPECT_NEAR(points[1].x, 20.0, 1e-9);
  // The end must be the given point itself, without rounding from the curve formula, so that the
  // next segment joins on exactly.
  EXPECT_DOUBLE_EQ(points[2].x, 30.0);

  points.clear();
  curve4(points, 0, 0, 0, 30, 30, 30, 30, 0, 3);  // t = 0.5 of this arch is (15, 22.5)
  ASSERT_EQ(points.size(), 4u);
  // With 3 inner points t runs 0.25, 0.5, 0.75, so index 1 is the middle: x = (3 * 30 + 30) / 8 =
  // 15 and y = (3 * 30 + 3 * 30) / 8 = 22.5.
  EXPECT_NEAR(points[1].x, 15.0, 1e-9);
  EXPECT_NEAR(points[1].y, 22.5, 1e-9);

  double c1x, c1y, c2x, c2y;
  GetControlPoint(0, 0, 10, 0, 20, 0, 30, 0, &c1x, &c1y, &c2x, &c2y);  // collinear, evenly spaced
  // The control points belong to the middle segment, from 10 to 20, and each lies 4 pixels in from
  // its end of it.
  EXPECT_NEAR(c1x, 14.0, 1e-9);
  EXPECT_NEAR(c2x, 16.0, 1e-9);
  EXPECT_NEAR(c1y, 0.0, 1e-9);
}

}  // namespace
