#pragma once
// Value types that cross the document library: rectangles and points of the flat interface, the row of the
// layer table, and the keys by which cells are addressed (cell coordinates are pixel / 64, rounded down).

#include <cmath>
#include <cstddef>

struct DW_RECT {
  int left;
  int top;
  int width;
  int height;
};

// The document's view rectangle, in canvas units. Fractional: at a large zoom a canvas unit spans many display
// pixels, and a view held to whole units could only move in steps that large. Doubles, so that whole values
// anywhere on the canvas (up to +-2^30) stay exact.
struct DW_VIEW_RECT {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;

  DW_VIEW_RECT() = default;
  DW_VIEW_RECT(double l, double t, double w, double h) : left(l), top(t), width(w), height(h) {}
  DW_VIEW_RECT(const DW_RECT& r) : left(r.left), top(r.top), width(r.width), height(r.height) {}  // NOLINT: exact

  // The nearest whole rectangle: the same rectangle for one given in whole units.
  DW_RECT Whole() const {
    return DW_RECT{static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)),
                   static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height))};
  }
  // The smallest whole rectangle that holds this one: every cell it touches.
  DW_RECT Enclosing() const {
    const double l = std::floor(left), t = std::floor(top);
    return DW_RECT{static_cast<int>(l), static_cast<int>(t), static_cast<int>(std::ceil(left + width) - l),
                   static_cast<int>(std::ceil(top + height) - t)};
  }
};

struct qvpoint {
  float x;
  float y;
};

// One row of the Layer table, fields in column order.
struct qv_layer_info {
  int layerID;
  int layerType;  // 0 paint, 1 text, 2 image, 3 selection
  double dOrder;
  int bVisible;
  int nOffsetX;
  int nOffsetY;
  int nAlpha;
  int nMethod;
  int bActive;
  int bDelete;
  int nLeft;
  int nTop;
  int nWidth;
  int nHeight;
};

enum { QV_LAYER_PAINT = 0, QV_LAYER_TEXT = 1, QV_LAYER_IMAGE = 2, QV_LAYER_SELECTION = 3 };

// The largest stroke id (and event index) a document may hold: far beyond a lifetime of painting, and far
// enough below the int range that every step and comparison on stroke ids stays exact.
constexpr int kMaxStrokeID = 1 << 30;

// The selection mask layer's fixed id; ordinary layer ids stay below it.
constexpr int kSelectionMaskLayerID = 99999;

// A cell: 64 x 64 pixels of premultiplied RGBA, rows top first.
constexpr int kCellSide = 64;
constexpr std::size_t kCellBytes = kCellSide * kCellSide * 4;
static_assert(kCellBytes == 16384, "a cell is 16,384 bytes");

// The cells the canvas can address: x and y from kMinCellIndex to kMaxCellIndex, so every pixel lies within
// +-2^30 and a rectangle around any of them, with its width and its far edge, fits in an int. A document with
// cells beyond is refused at open.
constexpr int kMinCellIndex = -(1 << 24) + 1;
constexpr int kMaxCellIndex = (1 << 24) - 1;

// Cell index of a pixel coordinate: floor division by 64, also for negative coordinates.
inline int CellIndexOfPixel(int pixel) { return pixel >= 0 ? pixel / kCellSide : -((-pixel + kCellSide - 1) / kCellSide); }

// A cell position, ordered by y, then x.
struct STROKE_POSXY {
  int x;
  int y;
};

struct stroke_posxy_cmp {
  bool operator()(const STROKE_POSXY& a, const STROKE_POSXY& b) const {
    if (a.y != b.y) return a.y < b.y;
    return a.x < b.x;
  }
};

// A cell picture's key: stroke id and position, ordered by stroke, then y, then x.
struct STROKE_POS {
  int nStroke;
  int x;
  int y;
};

struct stroke_cmp {
  bool operator()(const STROKE_POS& a, const STROKE_POS& b) const {
    if (a.nStroke != b.nStroke) return a.nStroke < b.nStroke;
    if (a.y != b.y) return a.y < b.y;
    return a.x < b.x;
  }
};

// One cell read for display: a cell (status 0) or a marker (-1 start, -2 end, coordinates 999999).
struct CELL_ITEM {
  int status;
  int x;
  int y;
  unsigned char pixels[kCellBytes];
};
