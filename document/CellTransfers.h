#pragma once
// Block transfers between a paint layer's cells and the outside: importing an RGBA image (bottom row first)
// into the cells, copying a rectangle of the cells out, filling cells or a rectangle with one colour, and
// mapping every pixel of the layer through an affine transform. They work on the layer's cell cache and
// database only; drawing a changed cell is handed back to the layer through `draw`.
//
// Locking: every write to lent cell memory and every read of a whole cell happens under the layer's pixel
// lock (the refresh thread and the plug-in worker copy cells under it too). Lock order: pixel lock, cell cache
// mutex, database.

#include <functional>
#include <mutex>

#include "document/AffineTransform.h"
#include "document/CellBufferCache.h"
#include "document/Database.h"
#include "document/DocumentTypes.h"

// What the transfers need of a layer.
struct LayerCellAccess {
  CCellBufferCache* cache;
  std::mutex* pixelMutex;
  CDatabase* database;
  int layerID;
  bool record;       // changed cells are stored under `stroke` only while set
  int stroke;        // the layer's stroke id when the operation starts
};

// Draws one changed cell (top row first) on the main thread; blend false replaces what is there.
typedef std::function<void(int cellX, int cellY, unsigned char* pixels, bool blend)> CellDrawer;

// The cells that an area of pixels touches: columns left .. left + width - 1, rows likewise (empty when the
// area has no pixel).
DW_RECT CellSpanOfArea(int x, int y, int width, int height);

int ImportImageIntoCells(const LayerCellAccess& layer, const unsigned char* image, int width, int height, int x,
                         int y, const CellDrawer& draw);
// Copies the pixels of rect out, bottom row first, with a row stride of rect.width * 4 bytes. Pixels under
// cells without data are not written. Safe off the main thread.
int CopyCellsOut(const LayerCellAccess& layer, DW_RECT rect, unsigned char* out);
// Fills whole cells with the colour 0xRRGGBBAA (bytes written as they are); the cells are not stored.
int FillCellsWithColor(const LayerCellAccess& layer, int cellX, int cellY, unsigned int colour, int across,
                       int down, const CellDrawer& draw);
int FillRectWithColor(const LayerCellAccess& layer, DW_RECT rect, unsigned int colour, const CellDrawer& draw);

// The cells a refresh or a transform covers for a document rectangle, with a margin of cells around it: the
// layer's offset is taken off first, then left = (L - 63) / 64, width = (w + 65) / 64 + 1 (rows likewise), in
// float, rounded toward zero.
DW_RECT ConvertRectToCellRect(const DW_RECT& rect, int offsetX, int offsetY);

// The bounding rectangle of `in` mapped through t, widened by half a pixel on each side.
int GetTransformedRect(const DW_RECT& in, DW_RECT& out, const QVAffineTransform& t);
bool CellHasData(int cellX, int cellY, const QVAffineTransform& inverse, const CELL_STROKE_MAP& cells);
// The source pixel under (x, y) of the target, through the cache; false when no cell with data holds it.
bool GetData(CCellBufferCache* cache, int x, int y, const CELL_STROKE_MAP& cells, const QVAffineTransform& inverse,
             unsigned int& pixel);

// Largest side, in pixels, of a transformed layer; larger results are refused.
constexpr int kMaxTransformedSide = 1 << 20;

// Maps the layer's pixels (content `bounds` in document pixels, placed at the layer offset) through t into
// document coordinates and stores the result under layer.stroke. -1 and nothing changed when the transform
// is singular, not finite, makes the layer wider or taller than kMaxTransformedSide, or moves it beyond the
// cells the canvas can address.
int TransformCells(const LayerCellAccess& layer, DW_RECT bounds, int offsetX, int offsetY, const QVAffineTransform& t,
                   const CellDrawer& draw);
