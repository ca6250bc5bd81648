/*
 * Table tests for the colour conversions between RGB and HSV and for the union of two rectangles.
 * Hues are in degrees, the other components run from 0 to 1. Two results stand for a missing hue,
 * -1 for black and NaN for other greys, and the way back to RGB has to accept both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/gui/CCControlUtils.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ControlUtils, RgbToHsv) {
    // In the magenta row the hue starts as (0 - 1) / 1 = -1 sixth of the circle, or -60 degrees,
    // and adding 360 gives 300.
    const struct {
        RGBA rgb;
        HSV hsv;
    } cases[] = {
        {{1, 0, 0, 1}, {0, 1, 1}},
        {{0, 1, 0, 1}, {120, 1, 1}},
        {{0, 0, 1, 1}, {240, 1, 1}},
        {{1, 0, 1, 1}, {300, 1, 1}},  // the negative hue wraps round
        {{0.5, 0.25, 0.25, 1}, {0, 0.5, 0.5}},
        {{0, 0, 0, 1}, {-1, 0, 0}},
    };
    for (const auto& c : cases) {
        const HSV hsv = CCControlUtils::HSVfromRGB(c.rgb);
        EXPECT_NEAR(hsv.h, c.hsv.h, 1e-9) << c.rgb.r << " " << c.rgb.g << " " << c.rgb.b;
        EXPECT_NEAR(hsv.s, c.hsv.s, 1e-9);
        EXPECT_NEAR(hsv.v, c.hsv.v, 1e-9);
    }
    // Grey stands outside the table because NaN compares unequal to everything, so EXPECT_NEAR
    // could not match it.
    const HSV grey = CCControlUtils::HSVfromRGB({0.4, 0.4, 0.4, 1});
    EXPECT_TRUE(std::isnan(grey.h)) << "a grey has no hue";
    EXPECT_EQ(grey.s, 0);
    EXPECT_NEAR(grey.v, 0.4, 1e-12);
}

TEST(ControlUtils, HsvToRgb) {
    // A hue of 30 lies halfway between red at 0 and yellow at 60, so green is at 0.5. 360 gives
    // the same red as 0.
    const struct {
        HSV hsv;
        RGBA rgb;
    } cases[] = {
        {{0, 1, 1}, {1, 0, 0, 1}},
        {{360, 1, 1}, {1, 0, 0, 1}},
        {{120, 1, 1}, {0, 1, 0, 1}},
        {{240, 1, 0.5}, {0, 0, 0.5, 1}},
        {{300, 1, 1}, {1, 0, 1, 1}},
        {{30, 1, 1}, {1, 0.5, 0, 1}},
        // Without saturation every hue is the grey of v (a real hue used to give black).
        {{120, 0, 0.6}, {0.6, 0.6, 0.6, 1}},
        {{-1, 0, 0.6}, {0.6, 0.6, 0.6, 1}},
        {{kNaN, 0, 0.6}, {0.6, 0.6, 0.6, 1}},
        // A hue that is not a number reads as 0.
        {{kNaN, 1, 1}, {1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        const RGBA rgb = CCControlUtils::RGBfromHSV(c.hsv);
        EXPECT_NEAR(rgb.r, c.rgb.r, 1e-9) << c.hsv.h << " " << c.hsv.s << " " << c.hsv.v;
        EXPECT_NEAR(rgb.g, c.rgb.g, 1e-9);
        EXPECT_NEAR(rgb.b, c.rgb.b, 1e-9);
        EXPECT_EQ(rgb.a, 1.0);
    }
}

TEST(ControlUtils, RectUnionSpansBoth) {
    const CCRect u = CCControlUtils::CCRectUnion(CCRect(0, 0, 10, 10), CCRect(20, 5, 10, 10));
    // The far corner is the larger of each edge: 20 + 10 = 30 across and 5 + 10 = 15 up.
    EXPECT_TRUE(u.equals(CCRect(0, 0, 30, 15)));
    // The second rectangle lies within the first, so the union is the first unchanged, negative
    // origin included.
    const CCRect inside = CCControlUtils::CCRectUnion(CCRect(-5, -5, 20, 20), CCRect(0, 0, 1, 1));
    EXPECT_TRUE(inside.equals(CCRect(-5, -5, 20, 20)));
}

}  // namespace
