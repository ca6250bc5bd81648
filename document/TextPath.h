#pragma once
// Text along a cubic Bezier path: the path is sampled in steps of 0.001, each character is measured alone with
// the font, and the characters are placed on samples by the alignment (0 from the start, 1 centred on the
// middle, 2 ending at the end, 3 none). Characters that do not fit are dropped.

#include <string>
#include <vector>

#include "document/DocumentTypes.h"

class FTFont;

// One character placed on the path: its position (canvas coordinates), the angle of the path's tangent there
// (radians) and the character.
struct CHARACTER_INFO {
  qvpoint position;
  float angle;
  std::wstring character;
};

typedef int TEXT_ALIGMENT;

// Appends the placed characters of text along the path of the four control points. An alignment above 3
// (it comes from stored formats) is placed as alignment 0. Returns 0.
int GetPathPoints(const qvpoint* points, const std::wstring& text, std::vector<CHARACTER_INFO>& characters,
                  TEXT_ALIGMENT alignment, float spacing, FTFont* font);

// The tangent angle at sample index, from the samples on either side.
float GetPointAngle(int index, const std::vector<qvpoint>& points);
