#pragma once
// Brush files: text lines of a setting key and a base value, optionally followed by input curves, e.g.
//   radius_logarithmic 2.0
//   opaque_multiply 0.0|pressure (0 0), (1 1)
// Keys are compared without regard to case. Lines that name no known setting are ignored; a curve that is
// malformed (one point, more than eight, x out of order, a point without two numbers, an unknown input, or
// following an unknown setting) is skipped with a warning and the rest of the file still loads.

#include <cstddef>

class Brush;

// Longest line a brush file may hold, without its line end.
constexpr int BRUSH_LINE_MAX = 1023;

// Parses the brush file at path into the brush: 0; -1 when the file cannot be opened or holds a line longer
// than BRUSH_LINE_MAX (the cause is logged).
int LoadBrushSetting(const char* path, Brush* brush);

// Parses the text of a package entry: every complete line (ended by a line feed, a carriage return before it
// removed) that is longer than one character. Text after the last line feed is ignored. 0, or -1 on a line
// longer than BRUSH_LINE_MAX.
int ParseBrushText(const char* text, Brush* brush);

// One line: the setting part, then every curve after a vertical bar.
void ParseBrushLine(const char* line, Brush* brush);

// The setting id of "key value" after setting it; -1 without a blank, -2 for an unknown key, -3 for a value
// that is not a finite number.
int SetBaseValue(const char* line, Brush* brush);

// "input (x y), (x y) ..." as the curve of that input for setting id: 0; -1 without a blank after the input
// key, -2 for an unknown input, -3 for a malformed curve.
int SetInputPara(const char* text, int id, Brush* brush);

// Copies the text up to the next separator (blanks and separators before it skipped, at most capacity - 1
// characters kept) into destination; returns the position after that separator, or null when there is none.
const char* MyStrToK(char* destination, size_t capacity, const char* source, char separator);

// Copies the text up to the next line feed (a carriage return just before it removed) into line; returns the
// position after the line feed, or null when there is no further line feed or (with *tooLong set) when the
// line does not fit.
const char* GetNextLineData(const char* position, char* line, int capacity, bool* tooLong);
