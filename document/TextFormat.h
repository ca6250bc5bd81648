#pragma once
// The drawing format of a text layer: colours (red in bits 0-7, green 8-15, blue 16-23), the layout mode,
// the four control points of the cubic Bezier text path in document coordinates, the edge and the style.

struct DRAWING_TEXT_FORMAT {
  unsigned int FontColor;
  unsigned int EdgeColor;
  int TxtMode;  // 0 along the path, 1 wrapped
  float Spacing;
  float BPx0, BPy0, BPx1, BPy1, BPx2, BPy2, BPx3, BPy3;
  int bEdge;
  int bEFilled;
  float EScale;
  float EWidth;
  int Align;  // 0 left, 1 centre, 2 right
  int LineW;
  float LineS;
  int TextStyleIndex;  // 0 plain, 11 relief
};
