/*
 * Holds the constant tables of settings and inputs and the two searches that turn a key from a
 * brush file into a row number. That number is what the brush-file reader works with: SetBaseValue
 * and SetInputPara hand it to the brush, and messages use it to look up the setting's key again.
 * The tables are tied to BrushSettingId and BrushInputId by position alone, and no check here
 * compares them, so a row that is added, removed or moved needs the same change in the enum and,
 * if the number of rows changes, in the count.
 */
#include "brush/BrushSettings.h"

#include <strings.h>

// Values are matched to fields by position: key, name, constant, minimum, default, maximum, help;
// two swapped floats would still compile. Fewer rows than BRUSH_SETTINGS_COUNT would leave null
// keys at the end for FindBrushSetting to compare. A key may have at most BRUSH_KEY_MAX
// characters, or the reader refuses it before the search; the longest here,
// stroke_duration_logarithmic, has 27. As an example, radius_logarithmic runs from -2 to 5 with
// default 2, which as a natural logarithm means about 0.14 to 148 pixels and 7.4 by default.
const BrushSettingInfo BrushSettingsParam[BRUSH_SETTINGS_COUNT] = {
    {"opaque", "opaque", 0, 0.0f, 1.0f, 2.0f, "opacity of each dab: 0 transparent, 1 fully visible"},
    {"opaque_multiply", "opaque multiply", 0, 0.0f, 0.0f, 2.0f, "factor on opaque, typically driven by pressure"},
    {"opaque_linearize", "opaque linearize", 1, 0.0f, 0.9f, 2.0f,
     "corrects the non-linearity of overlapping dabs"},
    {"radius_logarithmic", "radius", 0, -2.0f, 2.0f, 5.0f, "natural logarithm of the basic radius in pixels"},
    {"hardness", "hardness", 0, 0.0f, 0.8f, 1.0f, "hardness of the dab's edge; 0 draws nothing"},
    {"dabs_per_basic_radius", "dabs per basic radius", 1, 0.0f, 0.0f, 6.0f,
     "dabs per distance of one basic radius"},
    {"dabs_per_actual_radius", "dabs per actual radius", 1, 0.0f, 2.0f, 6.0f,
     "dabs per distance of one radius actually drawn"},
    {"dabs_per_second", "dabs per second", 1, 0.0f, 0.0f, 80.0f, "dabs per second regardless of movement"},
    {"radius_by_random", "radius by random", 0, 0.0f, 0.0f, 1.5f,
     "random change of the radius per dab, with opacity correction"},
    {"speed1_slowness", "fine speed filter", 0, 0.0f, 0.04f, 0.2f, "time constant of the fine speed input"},
    {"speed2_slowness", "gross speed filter", 0, 0.0f, 0.8f, 3.0f, "time constant of the gross speed input"},
    {"speed1_gamma", "fine speed gamma", 1, -8.0f, 4.0f, 8.0f,
     "response of the fine speed input to extreme speeds"},
    {"speed2_gamma", "gross speed gamma", 1, -8.0f, 4.0f, 8.0f, "the same for the gross speed input"},
    {"offset_by_random", "jitter", 0, 0.0f, 0.0f, 2.0f,
     "random offset of each dab in basic radii; negative values give none"},
    {"offset_by_speed", "offset by speed", 0, -3.0f, 0.0f, 3.0f,
     "offset along (positive) or against (negative) the motion"},
    {"offset_by_speed_slowness", "offset by speed filter", 0, 0.0f, 1.0f, 15.0f,
     "how slowly that offset returns to zero"},
    {"slow_tracking", "slow position tracking", 1, 0.0f, 0.0f, 10.0f,
     "slows the brush's following of the pointer (removes jitter)"},
    {"slow_tracking_per_dab", "slow tracking per dab", 0, 0.0f, 0.0f, 10.0f,
     "the same per dab rather than per time"},
    {"tracking_noise", "tracking noise", 1, 0.0f, 0.0f, 12.0f, "random displacement of the pointer"},
    {"color_h", "color hue", 1, 0.0f, 0.0f, 1.0f, "hue of the brush colour"},
    {"color_s", "color saturation", 1, -0.5f, 0.0f, 1.5f, "saturation of the brush colour"},
    {"color_v", "color value", 1, -0.5f, 0.0f, 1.5f, "value (brightness) of the brush colour"},
    {"change_color_h", "change color hue", 0, -2.0f, 0.0f, 2.0f, "hue shift per dab"},
    {"change_color_l", "change color lightness (HSL)", 0, -2.0f, 0.0f, 2.0f, "lightness shift in the HSL model"},
    {"change_color_hsl_s", "change color satur. (HSL)", 0, -2.0f, 0.0f, 2.0f,
     "saturation shift in the HSL model"},
    {"change_color_v", "change color value (HSV)", 0, -2.0f, 0.0f, 2.0f,
     "value shift in the HSV model (applied before HSL)"},
    {"change_color_hsv_s", "change color satur. (HSV)", 0, -2.0f, 0.0f, 2.0f,
     "saturation shift in the HSV model (applied before HSL)"},
    {"smudge", "smudge", 0, 0.0f, 0.0f, 1.0f, "share of the smudge colour in the dab colour"},
    {"smudge_length", "smudge length", 0, 0.0f, 0.5f, 1.0f,
     "how slowly the smudge colour follows the canvas (1 never)"},
    {"eraser", "eraser", 0, 0.0f, 0.0f, 1.0f, "how much the dab erases (1 a full eraser)"},
    {"stroke_threshold", "stroke threshold", 1, 0.0f, 0.0f, 0.5f, "pressure needed to start the stroke input"},
    {"stroke_duration_logarithmic", "stroke duration", 0, -1.0f, 4.0f, 7.0f,
     "logarithm of the distance over which the stroke input reaches 1"},
    {"stroke_holdtime", "stroke hold time", 0, 0.0f, 0.0f, 10.0f,
     "how long the stroke input stays at 1; 9.9 and above means for ever"},
    {"custom_input", "custom input", 0, -5.0f, 0.0f, 5.0f, "target value of the custom input"},
    {"custom_input_slowness", "custom input filter", 0, 0.0f, 0.0f, 10.0f,
     "how slowly the custom input follows its target (per dab)"},
    {"elliptical_dab_ratio", "elliptical dab: ratio", 0, 1.0f, 1.0f, 10.0f, "aspect ratio of the dabs; at least 1"},
    {"elliptical_dab_angle", "elliptical dab: angle", 0, 0.0f, 90.0f, 180.0f, "tilt of elliptical dabs in degrees"},
    {"direction_filter", "direction filter", 0, 0.0f, 2.0f, 10.0f, "smoothing of the direction input"},
};

// Here the name follows the numbers, unlike in the table above: hard minimum, soft minimum,
// normal, soft maximum, hard maximum. BRUSH_INPUT_NO_LIMIT is a marker and not a bound; read as a
// hard maximum it would lie far below the soft one, so test for it first. The input speed1, for
// instance, has a soft range of 0 to 4 and no hard limits.
const BrushInputInfo InputParam[BRUSH_INPUTS_COUNT] = {
    {"pressure", 0.0f, 0.0f, 0.4f, 1.0f, 1.0f, "Pressure", "pen pressure 0...1"},
    {"speed1", BRUSH_INPUT_NO_LIMIT, 0.0f, 0.5f, 4.0f, BRUSH_INPUT_NO_LIMIT, "Fine speed", "quickly changing speed"},
    {"speed2", BRUSH_INPUT_NO_LIMIT, 0.0f, 0.5f, 4.0f, BRUSH_INPUT_NO_LIMIT, "Gross speed", "slowly changing speed"},
    {"random", 0.0f, 0.0f, 0.5f, 1.0f, 1.0f, "Random", "uniform noise, new at each evaluation"},
    {"stroke", 0.0f, 0.0f, 0.5f, 1.0f, 1.0f, "Stroke", "stroke progress from 0 to 1"},
    {"direction", 0.0f, 0.0f, 0.0f, 180.0f, 180.0f, "Direction", "direction of motion in degrees, 0...180"},
    {"custom", BRUSH_INPUT_NO_LIMIT, -2.0f, 0.0f, 2.0f, BRUSH_INPUT_NO_LIMIT, "Custom", "the custom input"},
};

// Compares whole keys in table order, so "Opaque" gives 0 and does not match opaque_multiply,
// which gives 1.
int FindBrushSetting(const char* key) {
  for (int i = 0; i < BRUSH_SETTINGS_COUNT; ++i)
    if (strcasecmp(key, BrushSettingsParam[i].key) == 0) return i;
  return -1;
}

// A separate name space from the settings: "custom" is input 6, while "custom_input" is a setting
// and gives -1 here.
int FindBrushInput(const char* key) {
  for (int i = 0; i < BRUSH_INPUTS_COUNT; ++i)
    if (strcasecmp(key, InputParam[i].key) == 0) return i;
  return -1;
}
