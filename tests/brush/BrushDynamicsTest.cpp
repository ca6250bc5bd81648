#include <gtest/gtest.h>

#include <cmath>

#include "brush/Brush.h"
#include "tests/brush/RecordingSurface.h"

namespace {

// A plain round brush: radius 10, two dabs per radius, fully opaque.
void makePlain(Brush& brush) {
  brush.set_base_value(BRUSH_OPAQUE, 1.0f);
  brush.set_base_value(BRUSH_OPAQUE_MULTIPLY, 1.0f);
  brush.set_base_value(BRUSH_RADIUS_LOGARITHMIC, std::log(10.0f));
  brush.set_base_value(BRUSH_HARDNESS, 1.0f);
  brush.set_base_value(BRUSH_DABS_PER_ACTUAL_RADIUS, 2.0f);
}

TEST(BrushDynamics, SpacingPlacesDabsByDistanceAndCarriesTheFraction) {
  Brush brush;
  makePlain(brush);
  RecordingSurface surface;
  brush.stroke_to(&surface, 0, 0, 1, 6.0);  // a pause: placed there without a dab
  ASSERT_TRUE(surface.dabs.empty());

  brush.stroke_to(&surface, 10, 0, 1, 0.05);
  ASSERT_EQ(surface.dabs.size(), 2u);
  EXPECT_NEAR(surface.dabs[0].x, 5.0f, 1e-4);
  EXPECT_NEAR(surface.dabs[1].x, 10.0f, 1e-4);
  EXPECT_NEAR(brush.state(STATE_DIST), 0.0f, 1e-5);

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
  size_t before = surface.dabs.size();
  int samples = surface.colourSamples;
  EXPECT_TRUE(brush.stroke_to(&surface, 500, 400, 0.5f, 6.0));
  EXPECT_EQ(surface.dabs.size(), before);
  EXPECT_EQ(surface.colourSamples, samples + 1);  // the smudge colour is taken from the canvas there
  EXPECT_FLOAT_EQ(brush.state(STATE_X), 500);
  EXPECT_FLOAT_EQ(brush.state(STATE_ACTUAL_Y), 400);
  EXPECT_FLOAT_EQ(brush.state(STATE_PRESSURE), 0.5f);
  EXPECT_FLOAT_EQ(brush.state(STATE_STROKE), 1.0f);
  EXPECT_FLOAT_EQ(brush.state(STATE_DIST), 0.0f);
  EXPECT_FLOAT_EQ(brush.state(STATE_SMUDGE_GA), 1.0f);
}

TEST(BrushDynamics, BrushesMissingSpacingOrOpacityPaintNothing) {
  RecordingSurface surface;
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
  ASSERT_FALSE(surface.dabs.empty());
  for (const RecordedDab& d : surface.dabs) EXPECT_EQ(d.opaque, 0.0f);
}

TEST(BrushDynamics, LongPauseWithPressureMovesThereWithoutPressureFirst) {
  Brush brush;
  makePlain(brush);
  RecordingSurface surface;
  brush.stroke_to(&surface, 0, 0, 0, 6.0);
  brush.stroke_to(&surface, 20, 0, 0.8f, 0.5);
  // The move itself ran at pressure 0; only the last 0.0001 s applied the pressure, at the target.
  EXPECT_FLOAT_EQ(brush.state(STATE_X), 20);
  EXPECT_NEAR(brush.state(STATE_PRESSURE), 0.8f, 1e-6);
  EXPECT_FALSE(surface.dabs.empty());
}

TEST(BrushDynamics, InsaneInputIsReplacedByTheOriginWithoutStopping) {
  struct Case {
    const char* what;
    float x, y, pressure;
  } cases[] = {
      {"x at 1e8", 1e8f, 0, 1},        {"y below -1e8", 0, -2e8f, 1},  {"x beyond 1e10", 3e10f, 0, 1},
      {"x not a number", NAN, 0, 1},   {"y infinite", 0, INFINITY, 1}, {"pressure not a number", 5, 5, NAN},
  };
  for (const Case& c : cases) {
    Brush brush;
    makePlain(brush);
    RecordingSurface surface;
    brush.stroke_to(&surface, 40, 0, 1, 6.0);
    brush.stroke_to(&surface, c.x, c.y, c.pressure, 0.1);
    EXPECT_FLOAT_EQ(brush.state(STATE_X), 0.0f) << c.what;
    EXPECT_FLOAT_EQ(brush.state(STATE_Y), 0.0f) << c.what;
    for (const RecordedDab& d : surface.dabs) {
      EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y)) << c.what;
      EXPECT_LE(std::fabs(d.x), 40.0f) << c.what;
    }
    // Through the smoothing front end too, with a time that is not a number.
    brush.stroketo(&surface, c.x, c.y, c.pressure, NAN);
    brush.stroketo(&surface, 1, 1, 1, 0.01);
    for (const STROKE_TRACK_POINT& p : brush.queue()) {
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.dtime));
    }
  }
}

TEST(BrushDynamics, FullSmudgeOnTransparentCanvasOnlyErases) {
  Brush brush;
  makePlain(brush);
  brush.set_base_value(BRUSH_SMUDGE, 1.0f);
  brush.set_base_value(BRUSH_SMUDGE_LENGTH, 1.0f);  // keep the sampled smudge colour
  RecordingSurface surface;
  brush.stroke_to(&surface, 0, 0, 1, 6.0);
  brush.stroke_to(&surface, 10, 0, 1, 0.1);
  ASSERT_FALSE(surface.dabs.empty());
  const RecordedDab& d = surface.dabs.back();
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
    brush.set_base_value(BRUSH_STROKE_DURATION_LOGARITHMIC, -1.0f);  // progress grows fast
    brush.set_base_value(BRUSH_STROKE_HOLDTIME, c.holdtime);
    RecordingSurface surface;
    brush.stroke_to(&surface, 0, 0, 1, 6.0);
    float previous = brush.state(STATE_STROKE), dropped = -1.0f;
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

TEST(BrushDynamics, NonFiniteBaseValuesAreRefused) {
  Brush brush;
  brush.set_base_value(BRUSH_OPAQUE, 0.5f);
  brush.set_base_value(BRUSH_OPAQUE, NAN);
  brush.set_base_value(BRUSH_OPAQUE, INFINITY);
  EXPECT_FLOAT_EQ(brush.get_base_value(BRUSH_OPAQUE), 0.5f);
}

// One dab per stroke_to call: 10 dabs a second, and every call below lasts 0.1 s. (The first point, a pause
// with pressure, leaves 0.0001 s of time behind, so dabs land a hair before their targets.)
void makeOneDabPerCall(Brush& brush) {
  brush.set_base_value(BRUSH_OPAQUE, 1.0f);
  brush.set_base_value(BRUSH_OPAQUE_MULTIPLY, 1.0f);
  brush.set_base_value(BRUSH_HARDNESS, 1.0f);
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

  brush.stroketo(&surface, 30, 0, 1, 0.4);  // far: waits
  EXPECT_EQ(surface.dabs.size(), 2u);
  EXPECT_EQ(brush.queue().back().done, 0);

  brush.stroketo(&surface, 31, 0, 1, 0.1);  // near: the curve to (30, 0) is drawn, then this point
  // 30 pixels give (int)(30 / 10 + 1) = 4 samples, each stroked with 0.4 / 4 s.
  ASSERT_EQ(surface.dabs.size(), 2u + 4u + 1u);
  float previous = 0.0f;
  for (int k = 0; k < 4; ++k) {
    float x = surface.dabs[2 + k].x;
    EXPECT_GT(x, previous);
    EXPECT_LT(x, 30.0f);
    previous = x;
  }
  EXPECT_NEAR(surface.dabs.back().x, 31.0f, 0.05f);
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
    if (byPause)
      brush.stroketo(&surface, 500, 500, 1, 5.1);
    else
      brush.endstroke(&surface);
    ASSERT_EQ(surface.dabs.size(), before + 1) << byPause;
    EXPECT_NEAR(surface.dabs.back().x, 100.0f, 0.1f);
    EXPECT_EQ(brush.queue().size(), byPause ? 1u : 0u);
  }
}

TEST(StrokeSmoothing, CurveSamplesLieOnTheBezierAndEndExactlyAtItsEnd) {
  std::vector<DPOINT> points;
  curve4(points, 0, 0, 10, 0, 20, 0, 30, 0, 2);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_NEAR(points[0].x, 10.0, 1e-9);
  EXPECT_NEAR(points[1].x, 20.0, 1e-9);
  EXPECT_DOUBLE_EQ(points[2].x, 30.0);

  points.clear();
  curve4(points, 0, 0, 0, 30, 30, 30, 30, 0, 3);  // t = 0.5 of this arch is (15, 22.5)
  ASSERT_EQ(points.size(), 4u);
  EXPECT_NEAR(points[1].x, 15.0, 1e-9);
  EXPECT_NEAR(points[1].y, 22.5, 1e-9);

  double c1x, c1y, c2x, c2y;
  GetControlPoint(0, 0, 10, 0, 20, 0, 30, 0, &c1x, &c1y, &c2x, &c2y);  // collinear, evenly spaced
  EXPECT_NEAR(c1x, 14.0, 1e-9);
  EXPECT_NEAR(c2x, 16.0, 1e-9);
  EXPECT_NEAR(c1y, 0.0, 1e-9);
}

}  // namespace
