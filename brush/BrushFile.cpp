/*
 * Turns brush text into settings and curves on a Brush. LoadBrushSetting reads a file and
 * ParseBrushText walks a string in memory; both pass single lines to ParseBrushLine, which cuts
 * them at the bars. The first piece goes to SetBaseValue, and the id that comes back tells
 * SetInputPara which setting the following curves belong to. Lines take effect at once, so a load
 * that fails later leaves the earlier lines applied to the brush.
 */
#include "brush/BrushFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "brush/Brush.h"
#include "brush/BrushLog.h"
#include "brush/BrushSettings.h"
#include "brush/Mapping.h"
#include "kits/fileio/RegularFile.h"

namespace {
constexpr size_t kLineCapacity = BRUSH_LINE_MAX + 1;

// The limit lies just below the largest float, so the casts to float that follow cannot overflow:
// 1e39 is finite as a double yet refused.
bool isFinite(double v) { return std::isfinite(v) && std::fabs(v) <= 3.4e38; }

// "(x y)" with blanks and opening parentheses before it; the text is cut at its last closing parenthesis.
bool ParsePoint(const char* token, float* x, float* y) {
  while (*token == ' ' || *token == '(') ++token;
  char text[kLineCapacity];
  std::snprintf(text, sizeof text, "%s", token);
  if (char* close = std::strrchr(text, ')')) *close = '\0';
  char* blank = std::strchr(text, ' ');
  if (!blank) return false;
  *blank = '\0';
  double vx = std::atof(text), vy = std::atof(blank + 1);
  if (!isFinite(vx) || !isFinite(vy)) return false;
  *x = static_cast<float>(vx);
  *y = static_cast<float>(vy);
  return true;
}
}  // namespace

// The source stays unmodified. Runs of separators collapse, so "a||b" gives a and b; an empty
// piece arises only when nothing is left, as after the bar that ends "a|".
const char* MyStrToK(char* destination, size_t capacity, const char* source, char separator) {
  while (*source == ' ' || *source == separator) ++source;
  const char* end = std::strchr(source, separator);
  size_t length = end ? static_cast<size_t>(end - source) : std::strlen(source);
  if (capacity > 0) {
    size_t kept = length < capacity - 1 ? length : capacity - 1;
    std::memcpy(destination, source, kept);
    destination[kept] = '\0';
  }
  return end ? end + 1 : nullptr;
}

const char* GetNextLineData(const char* position, char* line, int capacity, bool* tooLong) {
  *tooLong = false;
  const char* feed = std::strchr(position, '\n');
  if (!feed) return nullptr;
  size_t length = static_cast<size_t>(feed - position);
  if (length > 0 && position[length - 1] == '\r') --length;
  // Tested before the copy, with >= to keep a byte for the terminator. Null also means the end of
  // the text, so callers must look at *tooLong.
  if (capacity <= 0 || length >= static_cast<size_t>(capacity)) {
    *tooLong = true;
    return nullptr;
  }
  std::memcpy(line, position, length);
  line[length] = '\0';
  return feed + 1;
}

int SetBaseValue(const char* line, Brush* brush) {
  const char* blank = std::strchr(line, ' ');
  if (!blank) return -1;
  size_t keyLength = static_cast<size_t>(blank - line);
  if (keyLength > static_cast<size_t>(BRUSH_KEY_MAX)) return -2;
  char key[BRUSH_KEY_MAX + 1];
  std::memcpy(key, line, keyLength);
  key[keyLength] = '\0';
  int id = FindBrushSetting(key);
  if (id < 0) return -2;
  double value = std::atof(blank + 1);
  if (!isFinite(value)) {
    DW_Log("brush file: the value of %s is not a finite number; line skipped", key);
    return -3;
  }
  brush->set_base_value(id, static_cast<float>(value));
  return id;
}

int SetInputPara(const char* text, int id, Brush* brush) {
  while (*text == ' ') ++text;
  const char* blank = std::strchr(text, ' ');
  if (!blank) {
    DW_Log("brush file: curve \"%.40s\" of %s has no points; skipped", text, BrushSettingsParam[id].key);
    return -1;
  }
  size_t keyLength = static_cast<size_t>(blank - text);
  // Filled only when the name fits; the message for a malformed curve may print it because input
  // >= 0 proves that it was.
  char key[BRUSH_KEY_MAX + 1];
  int input = -1;
  if (keyLength <= static_cast<size_t>(BRUSH_KEY_MAX)) {
    std::memcpy(key, text, keyLength);
    key[keyLength] = '\0';
    input = FindBrushInput(key);
  }
  if (input < 0) {
    DW_Log("brush file: unknown input \"%.*s\" in a curve of %s; skipped", static_cast<int>(keyLength < 40 ? keyLength : 40),
           text, BrushSettingsParam[id].key);
    return -2;
  }

  const char* points = blank + 1;
  // Commas plus one: "(0 0), (1 1)" gives 2. A doubled comma raises n without yielding a token, so
  // the last ParsePoint gets an empty text and the curve is refused.
  int n = 1;
  for (const char* p = points; *p; ++p)
    if (*p == ',') ++n;
  float xs[MAPPING_MAX_POINTS], ys[MAPPING_MAX_POINTS];
  bool wellFormed = n >= 2 && n <= MAPPING_MAX_POINTS;
  const char* position = points;
  for (int k = 0; wellFormed && k < n; ++k) {
    char token[kLineCapacity];
    position = MyStrToK(token, sizeof token, position ? position : "", ',');
    wellFormed = ParsePoint(token, &xs[k], &ys[k]);
  }
  // Nothing has reached the brush yet, so a refused curve leaves the mapping as it was.
  if (!wellFormed || !Mapping::is_valid_curve(xs, ys, n)) {
    DW_Log("brush file: malformed %s curve of %s (%d points); skipped", key, BrushSettingsParam[id].key, n);
    return -3;
  }
  brush->set_mapping_n(id, input, n);
  for (int k = 0; k < n; ++k) brush->set_mapping_point(id, input, k, xs[k], ys[k]);
  return 0;
}

void ParseBrushLine(const char* line, Brush* brush) {
  if (!std::strchr(line, '|')) {
    SetBaseValue(line, brush);
    return;
  }
  char piece[kLineCapacity];
  const char* position = MyStrToK(piece, sizeof piece, line, '|');
  int id = SetBaseValue(piece, brush);
  while (position) {
    position = MyStrToK(piece, sizeof piece, position, '|');
    if (piece[0] == '\0') continue;
    // A negative id also covers a base value that was refused; the loop still runs on so that each
    // orphaned curve is logged.
    if (id < 0) {
      DW_Log("brush file: curve after an unknown or refused setting in \"%.40s\"; skipped", line);
      continue;
    }
    SetInputPara(piece, id, brush);
  }
}

int ParseBrushText(const char* text, Brush* brush) {
  char line[kLineCapacity];
  bool tooLong = false;
  const char* position = text;
  int number = 0;
  while ((position = GetNextLineData(position, line, sizeof line, &tooLong)) != nullptr) {
    ++number;
    if (std::strlen(line) > 1) ParseBrushLine(line, brush);
  }
  if (tooLong) {
    // The failing line was not counted, hence the + 1.
    DW_Log("brush file: line %d is longer than %d characters", number + 1, BRUSH_LINE_MAX);
    return -1;
  }
  return 0;
}

int LoadBrushSetting(const char* path, Brush* brush) {
  FILE* file = path ? fileio::fopenRegularFile(path, "r") : nullptr;
  if (!file) {
    DW_Log("cannot open the brush file %s", path ? path : "(null)");
    return -1;
  }
  char line[kLineCapacity + 1];  // room for the line feed
  int number = 0;
  int result = 0;
  while (std::fgets(line, sizeof line, file)) {
    ++number;
    size_t length = std::strlen(line);
    bool ended = length > 0 && line[length - 1] == '\n';
    // Without a line feed this is either the last line of the file or a line that overflowed the
    // buffer. Reading one more character tells them apart; it need not be put back, as the loop
    // ends in both cases.
    if (!ended) {
      int next = std::fgetc(file);
      if (next != EOF || length > static_cast<size_t>(BRUSH_LINE_MAX)) {
        DW_Log("brush file %s: line %d is longer than %d characters", path, number, BRUSH_LINE_MAX);
        result = -1;
        break;
      }
    }
    if (ended) line[--length] = '\0';
    if (length > 0 && line[length - 1] == '\r') line[--length] = '\0';
    if (length > 0) ParseBrushLine(line, brush);
  }
  std::fclose(file);
  if (result == 0) brush->set_name(path);
  return result;
}
