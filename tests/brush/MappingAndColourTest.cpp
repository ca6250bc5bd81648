/*
 * Checks the parts that brush strokes are computed from: the lookup of settings and inputs by key,
 * the curves that map inputs to a setting's value, the conversions between colour models, and the
 * random draws. Curves and colours run through tables of cases, each labelled so that a failure
 * names its row. The random tests depend on the C library's single shared generator, so they call
 * srand again before every draw with an exact expected value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "brush/BrushRandom.h"
#include "brush/BrushSettings.h"
#include "brush/ColorConversions.h"
#include "brush/Mapping.h"

namespace {

TEST(BrushSettingsTable, KeysAreFoundWithoutRegardToCaseAndIdsFollowTheTable) {
  EXPECT_EQ(FindBrushSetting("opaque"), 0);
  EXPECT_EQ(FindBrushSetting("OPAQUE_Multiply"), 1);
  EXPECT_EQ(FindBrushSetting("radius_logarithmic"), 3);
  EXPECT_EQ(FindBrushSetting("color_h"), 19);
  EXPECT_EQ(FindBrushSetting("eraser"), 29);
  EXPECT_EQ(FindBrushSetting("direction_filter"), 37);
  EXPECT_EQ(FindBrushSetting("no_such_setting"), -1);
  EXPECT_EQ(FindBrushInput("Pressure"), 0);
  EXPECT_EQ(FindBrushInput("custom"), 6);
  EXPECT_EQ(FindBrushInput("tilt"), -1);
  // strlen leaves out the NUL, so a buffer for any key needs BRUSH_KEY_MAX + 1 bytes.
  for (const auto& s : BrushSettingsParam) EXPECT_LE(static_cast<int>(strlen(s.key)), BRUSH_KEY_MAX);
}

TEST(Mapping, EvaluatesCurvesWithExtrapolationAndFlatSegments) {
  // The expected values are the curve's part alone; the base value of 0.5 is added in the check.
  // In "three segments", 0.75 lies halfway between (0.5, 1) and (1, 0), giving 0.5. Beyond either
  // end the nearest segment is extended, and a segment of zero width yields its left y instead of
  // a division by zero.
  struct Case {
    const char* what;
    std::vector<std::pair<float, float>> points;
    float input, expected;
  } cases[] = {
      {"inside", {{0, 0}, {1, 1}}, 0.25f, 0.25f},
      {"above the last point", {{0, 0}, {1, 1}}, 2.0f, 2.0f},
      {"below the first point", {{0, 0}, {1, 1}}, -1.0f, -1.0f},
      {"vertical first segment uses its left y", {{0, 0}, {0, 1}, {1, 1}}, 0.0f, 0.0f},
      {"three segments", {{0, 0}, {0.5f, 1}, {1, 0}}, 0.75f, 0.5f},
  };
  for (const Case& c : cases) {
    Mapping m(BRUSH_INPUTS_COUNT);
    m.base_value = 0.5f;
    // The number of points comes first, because set_point only accepts an index below it.
    m.set_n(INPUT_PRESSURE, static_cast<int>(c.points.size()));
    for (size_t i = 0; i < c.points.size(); ++i)
      m.set_point(INPUT_PRESSURE, static_cast<int>(i), c.points[i].first, c.points[i].second);
    // The other inputs are 9 but have no curve, so they must add nothing to the result.
    float data[BRUSH_INPUTS_COUNT] = {c.input, 9, 9, 9, 9, 9, 9};
    EXPECT_FLOAT_EQ(m.calculate(data), 0.5f + c.expected) << c.what;
  }
}

TEST(Mapping, CountsUsedInputsAndIgnoresPointsOfRemovedCurves) {
  Mapping m(BRUSH_INPUTS_COUNT);
  m.base_value = 0.5f;
  float data[BRUSH_INPUTS_COUNT] = {1, 1, 1, 1, 1, 1, 1};
  EXPECT_FLOAT_EQ(m.calculate(data), 0.5f);
  m.set_n(INPUT_SPEED1, 2);
  m.set_point(INPUT_SPEED1, 0, 0, 0);
  m.set_point(INPUT_SPEED1, 1, 1, 3);
  // An input counts as used once it has points, even before their values are set.
  m.set_n(INPUT_RANDOM, 2);
  EXPECT_EQ(m.inputs_used, 2);
  m.set_n(INPUT_RANDOM, 0);
  // Removing a curve that is already gone must not lower the count a second time.
  m.set_n(INPUT_RANDOM, 0);
  EXPECT_EQ(m.inputs_used, 1);
  // The remaining curve runs from (0, 0) to (1, 3), so input 1 gives 3, plus the base 0.5.
  EXPECT_FLOAT_EQ(m.calculate(data), 3.5f);
  m.set_n(INPUT_SPEED1, 0);
  EXPECT_FLOAT_EQ(m.calculate(data), 0.5f);
}

TEST(Mapping, CurveValidityMatchesTheMappingInvariants) {
  // Nine ordered values, so the refusal of n = 9 is due to the limit of 8 points and not to their
  // order.
  const float xs[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8}, ys[9] = {};
  const float unordered[2] = {1, 0};
  // Every ordering comparison with NaN is false, so a check that only looks for decreasing x would
  // let it through.
  const float notANumber[2] = {0, NAN};
  EXPECT_TRUE(Mapping::is_valid_curve(xs, ys, 2));
  EXPECT_TRUE(Mapping::is_valid_curve(xs, ys, 8));
  EXPECT_FALSE(Mapping::is_valid_curve(xs, ys, 1));
  EXPECT_FALSE(Mapping::is_valid_curve(xs, ys, 9));
  EXPECT_FALSE(Mapping::is_valid_curve(unordered, ys, 2));
  EXPECT_FALSE(Mapping::is_valid_curve(notANumber, ys, 2));
  EXPECT_FALSE(Mapping::is_valid_curve(xs, notANumber, 2));
}

TEST(MappingDeathTest, BrokenPreconditionsStopNamingTheCheck) {
  Mapping m(BRUSH_INPUTS_COUNT);
  // EXPECT_DEATH runs the call in a child process and matches its stderr, so m keeps no points
  // here and index 0 is already out of range in the last check.
  EXPECT_DEATH(m.set_n(0, 1), "n != 1");
  EXPECT_DEATH(m.set_n(0, 9), "n >= 0 && n <= 8");
  EXPECT_DEATH(m.set_point(0, 0, 0, 0), "index < p->n");
}

// Three components of whichever colour model a case uses: red, green, blue or hue, saturation and
// value or lightness.
struct Rgb {
  float a, b, c;
};

void expectNear(Rgb got, Rgb want, const char* what) {
  EXPECT_NEAR(got.a, want.a, 1e-5) << what;
  EXPECT_NEAR(got.b, want.b, 1e-5) << what;
  EXPECT_NEAR(got.c, want.c, 1e-5) << what;
}

TEST(ColourConversions, TablesWithClamps) {
  struct Case {
    const char* what;
    void (*convert)(float*, float*, float*);
    Rgb in, out;
  } cases[] = {
      {"rgb->hsv red", rgb_to_hsv_float, {1, 0, 0}, {0, 1, 1}},
      {"rgb->hsv green", rgb_to_hsv_float, {0, 1, 0}, {1.0f / 3, 1, 1}},
      {"rgb->hsv blue", rgb_to_hsv_float, {0, 0, 1}, {2.0f / 3, 1, 1}},
      {"rgb->hsv magenta wraps", rgb_to_hsv_float, {1, 0, 0.5f}, {11.0f / 12, 1, 1}},
      {"rgb->hsv grey", rgb_to_hsv_float, {0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}},
      {"rgb->hsv clamps above 1", rgb_to_hsv_float, {2, -1, 0}, {0, 1, 1}},
      {"hsv->rgb hue 1.25 is 0.25", hsv_to_rgb_float, {1.25f, 1, 1}, {0.5f, 1, 0}},
      {"hsv->rgb negative saturation is grey", hsv_to_rgb_float, {0.3f, -0.5f, 0.7f}, {0.7f, 0.7f, 0.7f}},
      {"hsv->rgb value clamps", hsv_to_rgb_float, {0, 1, 1.5f}, {1, 0, 0}},
      {"hsv->rgb hue not a number", hsv_to_rgb_float, {NAN, 1, 1}, {1, 0, 0}},
      {"rgb->hsl blue", rgb_to_hsl_float, {0, 0, 1}, {2.0f / 3, 1, 0.5f}},
      {"rgb->hsl light", rgb_to_hsl_float, {1, 0.5f, 0.5f}, {0, 1, 0.75f}},
      {"hsl->rgb blue", hsl_to_rgb_float, {2.0f / 3, 1, 0.5f}, {0, 0, 1}},
      {"hsl->rgb light red", hsl_to_rgb_float, {0, 1, 0.75f}, {1, 0.5f, 0.5f}},
      {"hsl->rgb grey", hsl_to_rgb_float, {0.4f, 0, 0.3f}, {0.3f, 0.3f, 0.3f}},
  };
  for (const Case& c : cases) {
    // The converters write in place, so they get a copy of the input.
    Rgb v = c.in;
    c.convert(&v.a, &v.b, &v.c);
    expectNear(v, c.out, c.what);
  }
}

TEST(BrushRandom, DrawsByValueFromTheSharedGenerator) {
  // The C library's sequence after srand(1) starts 1804289383, 846930886, 1681692777, 1714636915; each
  // 32-bit draw takes one byte from each, trunc(rand / 2147483647 * 255), the first call giving the lowest.
  GRand* rng = g_rand_new();
  std::srand(1);
  EXPECT_EQ(g_rand_int(rng), 0xCBC764D6u);  // bytes 214, 100, 199, 203
  std::srand(1);
  EXPECT_DOUBLE_EQ(g_rand_double(rng), 1804289383 / 2147483647.0);
  // Four 15-bit fields of two such draws, summed, times 5.28596089837e-5, minus 3.46410161514.
  std::srand(1);
  EXPECT_NEAR(rand_gauss(rng), 0.52584739f, 1e-6);
  g_rand_set_seed(rng, 99);  // has no effect on the shared sequence
  std::srand(1);
  EXPECT_EQ(g_rand_int(rng), 0xCBC764D6u);
  g_rand_free(rng);
}

TEST(BrushRandom, DrawsStayInTheirRanges) {
  GRand* rng = g_rand_new();
  for (int i = 0; i < 2000; ++i) {
    float g = rand_gauss(rng);
    // Four 15-bit fields sum to at most 4 * 32767 = 131068; scaled and shifted, that spans -3.4641
    // to 3.4641.
    ASSERT_GE(g, -3.4642f);
    ASSERT_LE(g, 3.4642f);
    double d = g_rand_double(rng);
    ASSERT_GE(d, 0.0);
    // The upper bound is included, since rand may return the very value it is divided by.
    ASSERT_LE(d, 1.0);
  }
  g_rand_free(rng);
  g_rand_free(nullptr);
}

}  // namespace
