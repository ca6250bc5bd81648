#pragma once
// The vocabulary of brushes: the 38 settings and the 7 inputs. Brush files name them by key (without regard to
// case); the position in the table is the setting id of the flat interface and the input's index in the input
// vector. Only the key column is applied by the engine; the rest documents each entry.

constexpr int BRUSH_SETTINGS_COUNT = 38;
constexpr int BRUSH_INPUTS_COUNT = 7;
// Longest key the brush-file reader looks up; longer names cannot be a known key.
constexpr int BRUSH_KEY_MAX = 29;
// Hard input limit meaning "no limit".
constexpr float BRUSH_INPUT_NO_LIMIT = -12345.543f;

struct BrushSettingInfo {
  const char* key;
  const char* name;
  int constant;
  float minimum, defaultValue, maximum;
  const char* help;
};

struct BrushInputInfo {
  const char* key;
  float hardMinimum, softMinimum, normal, softMaximum, hardMaximum;
  const char* name;
  const char* help;
};

extern const BrushSettingInfo BrushSettingsParam[BRUSH_SETTINGS_COUNT];
extern const BrushInputInfo InputParam[BRUSH_INPUTS_COUNT];

// Index of the setting or input with this key (case ignored), or -1.
int FindBrushSetting(const char* key);
int FindBrushInput(const char* key);

enum BrushSettingId {
  BRUSH_OPAQUE,
  BRUSH_OPAQUE_MULTIPLY,
  BRUSH_OPAQUE_LINEARIZE,
  BRUSH_RADIUS_LOGARITHMIC,
  BRUSH_HARDNESS,
  BRUSH_DABS_PER_BASIC_RADIUS,
  BRUSH_DABS_PER_ACTUAL_RADIUS,
  BRUSH_DABS_PER_SECOND,
  BRUSH_RADIUS_BY_RANDOM,
  BRUSH_SPEED1_SLOWNESS,
  BRUSH_SPEED2_SLOWNESS,
  BRUSH_SPEED1_GAMMA,
  BRUSH_SPEED2_GAMMA,
  BRUSH_OFFSET_BY_RANDOM,
  BRUSH_OFFSET_BY_SPEED,
  BRUSH_OFFSET_BY_SPEED_SLOWNESS,
  BRUSH_SLOW_TRACKING,
  BRUSH_SLOW_TRACKING_PER_DAB,
  BRUSH_TRACKING_NOISE,
  BRUSH_COLOR_H,
  BRUSH_COLOR_S,
  BRUSH_COLOR_V,
  BRUSH_CHANGE_COLOR_H,
  BRUSH_CHANGE_COLOR_L,
  BRUSH_CHANGE_COLOR_HSL_S,
  BRUSH_CHANGE_COLOR_V,
  BRUSH_CHANGE_COLOR_HSV_S,
  BRUSH_SMUDGE,
  BRUSH_SMUDGE_LENGTH,
  BRUSH_ERASER,
  BRUSH_STROKE_THRESHOLD,
  BRUSH_STROKE_DURATION_LOGARITHMIC,
  BRUSH_STROKE_HOLDTIME,
  BRUSH_CUSTOM_INPUT,
  BRUSH_CUSTOM_INPUT_SLOWNESS,
  BRUSH_ELLIPTICAL_DAB_RATIO,
  BRUSH_ELLIPTICAL_DAB_ANGLE,
  BRUSH_DIRECTION_FILTER,
};

enum BrushInputId {
  INPUT_PRESSURE,
  INPUT_SPEED1,
  INPUT_SPEED2,
  INPUT_RANDOM,
  INPUT_STROKE,
  INPUT_DIRECTION,
  INPUT_CUSTOM,
};
